// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's conversion of large UTF-8 texts by the official rules on several cores.
//
// By the official rules a line end ends every word, so the lines of a text convert apart to the
// text's conversion, joined. The input is read into a batch buffer; the batch's complete lines
// are cut at line ends into as many parts as there are threads, each converted by a converter of
// its own (Converter::ContinueAt places its errors in the whole text), and the parts' outputs
// are written in order. The bytes that no line end closes yet are either carried to the next
// batch (after a read that filled the buffer) or fed at once to the one streaming converter
// (after a short read: what a pipe brought goes out as soon as it is converted), which goes on
// until the next line end. A line longer than the buffer is fed to the streaming converter too,
// so memory stays bounded whatever the input: the buffer and the parts' outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zoriven/engine/converter.h"

namespace zoriven::cli {

// Reads what the input has ready into buffer[0, capacity), without waiting to fill it: the
// count, 0 at the end, -1 on a read error (which the reader keeps).
using ReadFunction = std::function<long(char* buffer, size_t capacity)>;
// Writes bytes at once; false on a write error (which the writer keeps).
using WriteFunction = std::function<bool(const char* data, size_t size)>;

// The batch buffer's size: a few pieces for each thread, small enough to stay bounded.
inline constexpr size_t kBatchSize = size_t{4} << 20;
// A region of lines shorter than this per part is not worth a thread: fewer parts are made.
inline constexpr size_t kMinPartSize = kPieceSize;

// Whether a conversion with these options is converted in parts: UTF-8 by the official rules.
bool ConvertsInParts(const ConverterOptions& options);

// The threads to use: the machine's, at most 8.
unsigned DefaultPartCount();

class ParallelConversion {
 public:
  enum class Result { kOk, kReadError, kWriteError, kInvalidText };

  // `parts` threads (the calling one among them) at most; the buffer of `batchSize` bytes and
  // the smallest part's size are settable for tests.
  ParallelConversion(const ConverterOptions& options, unsigned parts, size_t batchSize = kBatchSize,
                     size_t minPartSize = kMinPartSize);
  ~ParallelConversion();
  ParallelConversion(const ParallelConversion&) = delete;
  ParallelConversion& operator=(const ParallelConversion&) = delete;

  // Converts one input as one text, `stream` (made with the same options, between texts)
  // converting the bytes no line end closes yet. On kInvalidText ErrorMessage and ErrorOffset
  // tell the first error in the text's order, as one converter would; the output written is
  // the conversion of the parts before it. Memory running out throws std::bad_alloc.
  Result Convert(Converter& stream, const ReadFunction& read, const WriteFunction& write);

  const std::string& ErrorMessage() const { return error_; }
  uint64_t ErrorOffset() const { return errorOffset_; }

 private:
  // Converts region[0, size), lines at `offset` of the text (a line end last unless it ends the
  // text), in parts, and writes them in order.
  Result ConvertRegion(const char* region, size_t size, uint64_t offset,
                       const WriteFunction& write);
  Result Fail(const Converter& converter);

  const size_t batchSize_;
  const size_t minPartSize_;
  std::vector<std::unique_ptr<Converter>> converters_;  // one for each part
  std::unique_ptr<char[]> batch_;
  std::string error_;
  uint64_t errorOffset_ = 0;
};

}  // namespace zoriven::cli
