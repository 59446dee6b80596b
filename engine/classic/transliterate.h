// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion pass: a whole Windows-1251 text through one rule set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rules.h"
#include "text/cp1251_text.h"

namespace zoriven {

// Converts a whole text. Never fails; the result is at most twice as long as the text.
Cp1251Text Transliterate(RuleSet rules, std::string_view text);

// Converts a whole text and appends the result to `out`, reusing its capacity.
void AppendTransliteration(RuleSet rules, std::string_view text, std::string& out);

// Converts a whole text to `w`, which has room for twice its size; returns the end of the output.
// For callers that convert into memory of their own, reused without being cleared.
char* TransliterateInto(RuleSet rules, std::string_view text, char* w);

// Converts one text that arrives in pieces. The output of all Feed calls and the final Finish
// is byte for byte what Transliterate gives for the whole text; memory stays bounded by the
// largest piece. A byte is converted as soon as the bytes its rule reads after it have arrived
// (at most two), so a line that ends in a line break comes out whole with it.
class StreamTransliterator {
 public:
  explicit StreamTransliterator(RuleSet rules) : rules_(rules) {}

  // Appends to `out` the conversion of every byte whose neighbours are now known.
  void Feed(std::string_view piece, std::string& out);
  // Appends the rest of the text's conversion and starts over with a new text.
  void Finish(std::string& out);

  // The same, writing to `w` instead, which has room for FeedRoom(piece.size()) bytes (Finish:
  // FeedRoom(0)); they return the end of what they wrote. For a caller that converts piece after
  // piece into memory of its own, reused without being cleared or copied.
  char* Feed(std::string_view piece, char* w);
  char* Finish(char* w);
  // At most two bytes for each byte of the piece and of the (at most two) held bytes.
  static constexpr size_t FeedRoom(size_t pieceSize) { return 2 * (pieceSize + 2); }

 private:
  char* EmitSettled(char* w);

  RuleSet rules_;
  std::string window_;    // the last converted byte (unless at the start), then held bytes
  bool hasPrev_ = false;  // whether window_ begins with an already converted byte
};

// Converts a whole UTF-8 text through the Unicode edge by the rule set of the same direction for
// Unicode text; false (and `out` unspecified) if the text is not valid UTF-8.
bool TransliterateUtf8(RuleSet rules, std::string_view utf8, std::string& out);

}  // namespace zoriven
