// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion of a text in pieces: bytes in, bytes out, with memory bounded by the largest
// piece. The command line drives it from files and pipes, the C library from its caller's
// pieces, and the fuzz target with pieces of every size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "text/cp1251_text.h"
#include "official/official.h"
#include "classic/rules.h"
#include "classic/transliterate.h"
#include "text/unicode_edge.h"

namespace zoriven {

// The UTF-8 byte order mark that Notepad and other editors put at the start of a file.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// ConvertText reads its input in pieces of this size, so memory stays bounded for any input;
// small enough for the buffers to stay in cache.
inline constexpr size_t kTextPieceSize = size_t{1} << 16;

// Converts texts one after another. In UTF-8 mode the input goes through the Unicode edge into
// its code page (characters the code page lacks travel as stand-ins), is converted by the rule
// set for Unicode text, and goes back out; a byte order
// mark at the start of a text is copied to the output as it is and the text starts after it, so
// the first letter is converted as the first letter. In cp1251 mode bytes go through as they are.
// With the official spelling (UTF-8 only) the official rules read and write the UTF-8 themselves.
class TextConverter {
 public:
  TextConverter(RuleSet rules, bool utf8, Spelling spelling = Spelling::kClassic,
                Apostrophe apostrophe = Apostrophe::kModifier);

  // Converts everything of `piece` that no longer depends on what follows, into Output(); false
  // on invalid UTF-8, with Error() saying where (the output then holds what came before it).
  bool FeedPiece(std::string_view piece);
  // Converts the rest of the text into Output() and starts over with a new text; false if the
  // text ends inside a UTF-8 sequence. After a failed FeedPiece, call it to start over (its
  // result and output then mean nothing).
  bool FinishText();
  // The output of the last FeedPiece or FinishText, valid until the next call.
  std::string_view Output() const { return out_.View(); }

  // FeedPiece and FinishText with the output copied into `out`.
  bool Feed(std::string_view piece, std::string& out);
  bool Finish(std::string& out);

  // What went wrong, e.g. "invalid UTF-8 at byte 12" (offsets count from the start of the text).
  const std::string& Error() const { return error_; }
  // The byte offset in the text of the error, and whether the text ended inside a sequence
  // (rather than holding an invalid one).
  uint64_t ErrorOffset() const { return errorOffset_; }
  bool Truncated() const { return truncated_; }

  // Reads a whole text with `read` (up to the given number of bytes into the buffer: the count,
  // 0 at the end, -1 on a read error) and hands each converted piece to `write` (false on a
  // write error). On failure `error` says what failed, naming the input `name`.
  using Reader = std::function<long(char* buffer, size_t capacity)>;
  using Writer = std::function<bool(std::string_view data, std::string& error)>;
  bool ConvertText(const Reader& read, const Writer& write, const std::string& name,
                   std::string& error);

 private:
  // Bytes of one step of the conversion, kept from piece to piece: the memory is reused as it
  // is (never cleared, so nothing is written twice) and grows only for a larger piece.
  class Buffer {
   public:
    void Clear() { size_ = 0; }
    // Room for `extra` bytes after the content, where they may be written; the content stays.
    char* Room(size_t extra);
    // Makes the content end at `end`, inside the room of the last Room.
    void SetEnd(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
    void Append(std::string_view bytes);
    std::string_view View() const { return {data_.get(), size_}; }

   private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };

  // Records an error at `offset` of the text.
  void Fail(bool truncated, uint64_t offset);
  // Appends a piece's conversion to out_.
  bool Convert(std::string_view piece);
  // Appends converted_ to out_, in UTF-8 mode putting the stand-ins' originals back.
  void Encode();

  const bool utf8_;
  StreamTransliterator stream_;
  std::unique_ptr<OfficialStream> official_;  // with the official spelling
  Utf8Decoder decoder_;
  std::string bomHeld_;   // the text's first bytes while they may still be a byte order mark
  bool atStart_ = true;   // whether the text's first bytes are still undecided
  uint64_t skipped_ = 0;  // bytes of a byte order mark before the decoder's first byte
  std::deque<char32_t> foreign_;  // originals of the stand-ins not yet written
  Buffer cp1251_;                 // UTF-8 mode: the piece in the edge's code page
  Buffer converted_;              // UTF-8 mode: its conversion
  Buffer out_;                    // the output of the last Feed or Finish
  std::string error_;
  uint64_t errorOffset_ = 0;
  bool truncated_ = false;
};

}  // namespace zoriven
