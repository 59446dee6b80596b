// The command line's conversion of one input: pieces of bytes in, pieces of bytes out, with
// memory bounded by the largest piece. The program drives it from files and pipes; the fuzz
// target drives the same code with pieces of every size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "cp1251_text.h"
#include "rules.h"
#include "transliterate.h"
#include "unicode_edge.h"

namespace zoriven::cli {

// The UTF-8 byte order mark that Notepad and other editors put at the start of a file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Converts texts one after another. In UTF-8 mode the input goes through the Unicode edge into
// its code page (characters the code page lacks travel as stand-ins), is converted by the rule
// set for Unicode text, and goes back out; a byte order
// mark at the start of a text is copied to the output as it is and the text starts after it, so
// the first letter is converted as the first letter. In cp1251 mode bytes go through as they are.
class TextConverter {
 public:
  TextConverter(RuleSet rules, bool utf8);

  // Replaces `out` with the output of everything that no longer depends on what follows; false
  // on invalid UTF-8, with Error() saying where.
  bool Feed(std::string_view piece, std::string& out);
  // Replaces `out` with the rest of the text's output and starts over with a new text; false if
  // the text ends inside a UTF-8 sequence.
  bool Finish(std::string& out);
  // What went wrong, e.g. "invalid UTF-8 at byte 12" (offsets count from the start of the text).
  const std::string& Error() const { return error_; }

  // Reads a whole text with `read` (up to the given number of bytes into the buffer: the count,
  // 0 at the end, -1 on a read error) and hands each converted piece to `write` (false on a
  // write error). On failure `error` says what failed, naming the input `name`.
  using Reader = std::function<long(char* buffer, size_t capacity)>;
  using Writer = std::function<bool(std::string_view data, std::string& error)>;
  bool ConvertText(const Reader& read, const Writer& write, const std::string& name,
                   std::string& error);

 private:
  bool Convert(std::string_view piece, std::string& out);
  void Encode(std::string& out);

  const bool utf8_;
  StreamTransliterator stream_;
  Utf8Decoder decoder_;
  std::string bomHeld_;   // the text's first bytes while they may still be a byte order mark
  bool atStart_ = true;   // whether the text's first bytes are still undecided
  uint64_t skipped_ = 0;  // bytes of a byte order mark before the decoder's first byte
  std::deque<char32_t> foreign_;  // originals of the stand-ins not yet written
  Cp1251Text cp1251_;
  Cp1251Text converted_;
  std::string buffer_;
  std::string error_;
};

}  // namespace zoriven::cli
