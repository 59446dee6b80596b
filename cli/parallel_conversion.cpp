// SPDX-License-Identifier: GPL-3.0-or-later
#include "parallel_conversion.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace zoriven::cli {
namespace {

constexpr unsigned kMostParts = 8;

// The offset just after the first line end in data[0, size), or 0 if it has none.
size_t AfterFirstLineEnd(const char* data, size_t size) {
  const void* const end = size > 0 ? std::memchr(data, '\n', size) : nullptr;
  return end == nullptr ? 0 : static_cast<size_t>(static_cast<const char*>(end) - data) + 1;
}

// The offset just after the last line end in data[0, size), or 0 if it has none.
size_t AfterLastLineEnd(const char* data, size_t size) {
  for (size_t i = size; i > 0; --i) {
    if (data[i - 1] == '\n') return i;
  }
  return 0;
}

}  // namespace

bool ConvertsInParts(const ConverterOptions& options) {
  return options.rules == Rules::kOfficial && options.encoding == Encoding::kUtf8 &&
         CheckOptions(options) == Status::kOk;
}

unsigned DefaultPartCount() {
  const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
  return std::min(std::max(cores, 1u), kMostParts);
}

ParallelConversion::ParallelConversion(const ConverterOptions& options, unsigned parts,
                                       size_t batchSize, size_t minPartSize)
    : batchSize_(std::max<size_t>(batchSize, 1)),
      minPartSize_(std::max<size_t>(minPartSize, 1)),
      batch_(new char[batchSize_]) {
  for (unsigned i = 0; i < std::max(parts, 1u); ++i) {
    converters_.push_back(std::make_unique<Converter>(options));
  }
}

ParallelConversion::~ParallelConversion() = default;

ParallelConversion::Result ParallelConversion::Fail(const Converter& converter) {
  error_ = converter.ErrorMessage();
  errorOffset_ = converter.ErrorOffset();
  return Result::kInvalidText;
}

ParallelConversion::Result ParallelConversion::Convert(Converter& stream, const ReadFunction& read,
                                                       const WriteFunction& write) {
  char* const batch = batch_.get();
  size_t filled = 0;       // bytes in the batch, those carried over first
  uint64_t base = 0;       // the offset of the batch's first byte in the text
  bool streaming = false;  // the stream holds the text's bytes since its last line end
  const auto put = [&](const Converter& c) { return write(c.Output(), c.OutputSize()); };
  // Feeds data[0, size) at `offset` of the text to the stream, which may start a text there.
  const auto feed = [&](const char* data, size_t size, uint64_t offset) {
    if (!streaming && offset > 0) stream.ContinueAt(offset);
    streaming = true;
    if (stream.Feed(data, size) != Status::kOk) {
      streaming = false;  // the stream gave the text up
      return Fail(stream);
    }
    if (!put(stream)) {
      stream.Reset();
      streaming = false;
      return Result::kWriteError;
    }
    return Result::kOk;
  };
  for (;;) {
    const long n = read(batch + filled, batchSize_ - filled);
    if (n < 0) {
      if (streaming) stream.Reset();
      return Result::kReadError;
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
    const bool full = filled == batchSize_;

    size_t start = 0;  // where the lines for the parts start
    if (streaming) {
      // The stream's text goes on up to the first line end, and ends there.
      const size_t end = AfterFirstLineEnd(batch, filled);
      const Result fed = feed(batch, end == 0 ? filled : end, base);
      if (fed != Result::kOk) return fed;
      if (end == 0) {
        base += filled;
        filled = 0;
        continue;
      }
      streaming = false;
      if (stream.Finish() != Status::kOk) return Fail(stream);
      if (!put(stream)) return Result::kWriteError;
      start = end;
    }

    const size_t lines = start + AfterLastLineEnd(batch + start, filled - start);
    if (lines > start) {
      const Result converted = ConvertRegion(batch + start, lines - start, base + start, write);
      if (converted != Result::kOk) return converted;
    }
    if (full && lines > 0) {
      // The rest of a line waits for the rest of the batch.
      std::memmove(batch, batch + lines, filled - lines);
      base += lines;
      filled -= lines;
      continue;
    }
    // What a short read brought, or a line longer than the buffer: into the stream at once.
    if (filled > lines) {
      const Result fed = feed(batch + lines, filled - lines, base + lines);
      if (fed != Result::kOk) return fed;
    }
    base += filled;
    filled = 0;
  }
  if (streaming) {
    streaming = false;
    if (stream.Finish() != Status::kOk) return Fail(stream);
    return put(stream) ? Result::kOk : Result::kWriteError;
  }
  // The end of the text, carried over without a line end after it.
  return filled > 0 ? ConvertRegion(batch, filled, base, write) : Result::kOk;
}

ParallelConversion::Result ParallelConversion::ConvertRegion(const char* region, size_t size,
                                                             uint64_t offset,
                                                             const WriteFunction& write) {
  // Parts of about equal size, each ending at a line end; none smaller than minPartSize_.
  const size_t parts = std::max<size_t>(std::min(converters_.size(), size / minPartSize_), 1);
  std::vector<size_t> cuts(parts + 1, size);
  cuts[0] = 0;
  for (size_t k = 1; k < parts; ++k) {
    const size_t from = std::max(cuts[k - 1], size / parts * k);
    const size_t end = AfterFirstLineEnd(region + from, size - from);
    cuts[k] = end == 0 ? size : from + end;
  }
  std::vector<Status> statuses(parts, Status::kOk);
  std::vector<std::exception_ptr> thrown(parts);
  const auto work = [&](size_t i) {
    try {
      Converter& c = *converters_[i];
      const uint64_t at = offset + cuts[i];
      if (at > 0) c.ContinueAt(at);  // the text's start keeps its byte order mark
      statuses[i] = c.Convert(region + cuts[i], cuts[i + 1] - cuts[i]);
    } catch (...) {
      thrown[i] = std::current_exception();
    }
  };
  // Part 0 on this thread, the others on threads of their own; a part whose thread cannot be
  // made is converted here after part 0.
  std::vector<std::thread> threads;
  threads.reserve(parts);  // no allocation while threads run
  std::vector<size_t> here{0};
  for (size_t i = 1; i < parts; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  }
  for (const size_t i : here) work(i);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : thrown) {
    if (e) std::rethrow_exception(e);
  }
  // The first part that failed holds the text's first error.
  for (size_t i = 0; i < parts; ++i) {
    const Converter& c = *converters_[i];
    if (statuses[i] != Status::kOk) return Fail(c);
    if (!write(c.Output(), c.OutputSize())) return Result::kWriteError;
  }
  return Result::kOk;
}

}  // namespace zoriven::cli
