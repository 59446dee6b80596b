// SPDX-License-Identifier: GPL-3.0-or-later
// The converter: the one way a text goes through the engine, for the window, the command line,
// the C library and the web page alike.
//
// A converter is made from ConverterOptions (direction, rules, apostrophe style, encoding) and
// converts any number of texts, one after another, each either whole (Convert) or in pieces
// (Feed ... Finish). It keeps its buffers from text to text, so converting a text again and again
// (the window, at every keystroke) allocates nothing once they are large enough. One converter
// serves one thread at a time.
//
// Across this interface go only pointers with sizes, plain values and statuses, so a C interface
// mirrors it one for one (lib/include/zoriven/zoriven.h). Memory running out is the one exception
// thrown (std::bad_alloc); a converter that threw is ready for a new text after Reset.
//
// For Unicode text (UTF-8, UTF-16) the converter also:
// - keeps a byte order mark at the start of a text in front of the output, and starts the text
//   after it, so the first letter converts as the first letter: "\uFEFFер" gives "\uFEFFyer";
// - passes every character that its rules do not handle through unchanged and in place, also
//   those that Windows-1251, which the classic tables read, lacks (emoji, "Ќ"...);
// - reports invalid UTF-8 with the offset of its first byte, counted from the start of the text
//   (the byte order mark included). UTF-16 has no invalid text: an unpaired surrogate passes
//   through as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>

#include "zoriven/engine/options.h"

namespace zoriven {

// A unit of UTF-16 text: wchar_t where it is 16 bits wide (Windows, where the window's controls
// hold their text so), char16_t elsewhere.
#if WCHAR_MAX <= 0xFFFF
using Utf16Unit = wchar_t;
#else
using Utf16Unit = char16_t;
#endif

// Pieces of this size are small enough for the buffers to stay in cache: what a reader of files
// and pipes feeds at a time (zoriven --help: memory stays bounded for any input).
inline constexpr size_t kPieceSize = size_t{1} << 16;

class Converter {
 public:
  // Options that CheckOptions refuses make a converter whose every conversion fails with
  // kUnsupported.
  explicit Converter(const ConverterOptions& options);
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  const ConverterOptions& Options() const;

  // Byte texts (UTF-8, Windows-1251); kWrongEncoding for a UTF-16 converter.
  //
  // Converts the whole text[0, size) into Output(). text may be null when size is 0.
  Status Convert(const char* text, size_t size);
  // The same into the caller's out[0, capacity), the output's size in *outSize; when it does not
  // fit, kBufferTooSmall with *outSize the size needed (out may then be null with capacity 0).
  // After a failure the contents of out are unspecified.
  Status ConvertInto(const char* text, size_t size, char* out, size_t capacity, size_t* outSize);
  // Feeds the next piece of a text: Output() is then the conversion of everything that no longer
  // depends on what follows (a character waits only while its rule looks at the next one or two,
  // or, by the official rules, its word goes on). The pieces' outputs and the Finish's joined
  // are the whole text's conversion, however the text is cut. On failure the text is given up,
  // and the next Feed starts a new one.
  Status Feed(const char* piece, size_t size);

  // UTF-16 texts, sizes in units; kWrongEncoding for a converter of bytes.
  //
  // Converts the whole text[0, units) into Output16().
  Status Convert(const Utf16Unit* text, size_t units);
  // Feeds the next piece of a text, as Feed of bytes does. A surrogate pair may be cut between
  // two pieces.
  Status Feed(const Utf16Unit* piece, size_t units);

  // Ends the text fed so far: Output() (Output16()) is the rest of its conversion, and the
  // converter is ready for a new text, whatever the result.
  Status Finish();
  // Gives up the text being fed, if any: the converter is ready for a new text.
  void Reset();

  // Makes the next byte text (the next Convert, ConvertInto, or Feed after a Finish or Reset) the
  // part of a larger text from byte `offset` on, so that parts of one text can be converted
  // apart: its error offsets (ErrorOffset, ErrorMessage) count from the larger text's start, and
  // it has no byte order mark of its own (one at its start passes through as the character it
  // is there). By the official rules a line end ends every word, so the parts of a UTF-8 text
  // cut after line ends convert to the whole text's conversion, joined. Ignored by a UTF-16
  // converter and while a text is being fed.
  void ContinueAt(uint64_t offset);

  // The output of the last Convert, Feed or Finish: bytes, or UTF-16 units. Valid until the next
  // call that converts.
  const char* Output() const;
  size_t OutputSize() const;
  const Utf16Unit* Output16() const;
  size_t Output16Size() const;

  // What the last failed call found, e.g. "invalid UTF-8 at byte 12" ("" before any failure);
  // valid until the next failure.
  const char* ErrorMessage() const;
  // For kInvalidUtf8 and kTruncatedUtf8: the byte offset, from the start of the text, of the
  // sequence that is invalid or cut short.
  uint64_t ErrorOffset() const;

  struct State;  // what the converter keeps (defined with it)

 private:
  std::unique_ptr<State> state_;
};

}  // namespace zoriven
