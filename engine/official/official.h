// SPDX-License-Identifier: GPL-3.0-or-later
// The official Uzbek Latin alphabet (1995) and its spelling rules, in both directions.
//
// Unlike the classic rule tables, which read Windows-1251 bytes, these rules read Unicode text
// and look at whole words (the start of a word, the letter before, an exception list), so a
// word is converted once it is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zoriven/engine/options.h"  // Apostrophe

namespace zoriven {

// Whether the official rules convert Cyrillic to Latin (otherwise Latin to Cyrillic).
constexpr bool IsCyrillicToLatin(Direction direction) {
  return direction == Direction::kCyrillicToLatin;
}

// Converts one UTF-8 text that arrives in pieces by the official rules. The output of all Feed
// calls and the final Finish is byte for byte the conversion of the whole text; memory stays
// bounded by the largest piece and the longest word.
class OfficialStream {
 public:
  OfficialStream(Direction direction, Apostrophe apostrophe);
  ~OfficialStream();
  OfficialStream(const OfficialStream&) = delete;
  OfficialStream& operator=(const OfficialStream&) = delete;

  // Appends the conversion of everything that no longer depends on what follows; false on
  // invalid UTF-8.
  bool Feed(std::string_view utf8, std::string& out);
  // Appends the rest and starts over with a new text; false if the text ends inside a UTF-8
  // sequence.
  bool Finish(std::string& out);

  // The same, written at `out` (moved past what was written) into space the caller made
  // beforehand: FeedRoom(utf8.size()) bytes for Feed, FinishRoom() for Finish. This spares the
  // caller that keeps its own buffer a string to fill and copy for every piece.
  size_t FeedRoom(size_t size) const;
  size_t FinishRoom() const;
  bool Feed(std::string_view utf8, char*& out);
  bool Finish(char*& out);
  // Offset from the start of the text of the invalid sequence's first byte.
  uint64_t ErrorOffset() const;

  // What the stream holds between pieces (defined with the conversion).
  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Converts a whole UTF-16 text by the official rules into `out`. Unit is char16_t, or wchar_t
// where it is 16 bits wide (Windows), so the window converts its own text without a copy.
// (Unit is taken from `out` alone, so `in` may be anything that converts to the view.)
template <class Unit>
struct Utf16Text {
  using View = std::basic_string_view<Unit>;
};
template <class Unit>
void TransliterateOfficialUtf16(Direction direction, Apostrophe apostrophe,
                                typename Utf16Text<Unit>::View in, std::basic_string<Unit>& out);

// The same for one text after another, keeping the working memory (the text's UTF-8 form, up to
// nine bytes a unit) from one to the next: the window converts its whole input at every
// keystroke, and a fresh buffer each time is an allocation and a page fault per 4 KiB.
class OfficialUtf16 {
 public:
  template <class Unit>
  void Convert(Direction direction, Apostrophe apostrophe, typename Utf16Text<Unit>::View in,
               std::basic_string<Unit>& out);

 private:
  std::unique_ptr<char[]> utf8_;
  size_t capacity_ = 0;
};

}  // namespace zoriven
