// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz entry point for the command line's conversion loop: inputs go through the converter in
// pieces of input-chosen sizes, as a pipe delivers them, and two texts in a row through one
// converter, by the classic or the official rules. The output must be the whole-text conversion (a
// byte order mark kept in front), and an invalid text must be reported at the same offset however
// it was cut. UTF-8 texts by the official rules also go through the conversion in parts on
// several threads (parallel_conversion.h), with an input-chosen batch size and number of parts,
// which must give the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "classic/transliterate.h"
#include "official/official.h"
#include "parallel_conversion.h"
#include "text/unicode_edge.h"
#include "zoriven/engine/converter.h"

using namespace zoriven;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// What converting `text` as a whole gives: the output, or false and the error's offset.
struct Expected {
  bool ok;
  std::string out;
  uint64_t errorOffset;
};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

Expected Reference(RuleSet rules, bool utf8, bool official, std::string_view text) {
  if (!utf8) return {true, Transliterate(rules, text), 0};
  Expected e{true, "", 0};
  uint64_t skipped = 0;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    e.out = std::string(kUtf8Bom);
    text.remove_prefix(kUtf8Bom.size());
    skipped = kUtf8Bom.size();
  }
  if (official) {
    OfficialStream stream(DirectionOf(rules), Apostrophe::kModifier);
    if (!stream.Feed(text, e.out) || !stream.Finish(e.out)) {
      return {false, "", skipped + stream.ErrorOffset()};
    }
    return e;
  }
  Utf8Decoder decoder;
  Cp1251Text decoded;
  std::deque<char32_t> foreign;
  if (!decoder.Decode(text, decoded, foreign) || !decoder.Finish()) {
    return {false, "", skipped + decoder.ErrorOffset()};
  }
  AppendUtf8(Transliterate(ForUnicodeText(rules), decoded), foreign, e.out);
  return e;
}

// Piece sizes from a small generator seeded by the input: mostly short, now and then long.
class Sizes {
 public:
  explicit Sizes(uint32_t seed) : state_(seed | 1) {}
  size_t Next(size_t capacity) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const size_t size = (state_ & 0x300) == 0 ? state_ >> 12 : (state_ & 7) + 1;
    return size < 1 ? 1 : size > capacity ? capacity : size;
  }

 private:
  uint32_t state_;
};

// What a failed conversion reports: an error naming the same offset as its message does
// ("... at byte N").
Expected Failed(const Converter& converter, const std::string& out) {
  const std::string error = converter.ErrorMessage();
  const size_t pos = error.rfind(' ');
  Check(pos != std::string::npos &&
        std::strtoull(error.c_str() + pos + 1, nullptr, 10) == converter.ErrorOffset());
  return {false, out, converter.ErrorOffset()};
}

// Runs one text through `converter` piece by piece, as the command line does.
Expected RunLoop(Converter& converter, std::string_view text, Sizes& sizes) {
  std::string out;
  size_t at = 0;
  for (;;) {
    // As a reader's: the size asked for the last time, too, when nothing is left.
    const size_t n = std::min(sizes.Next(kPieceSize), text.size() - at);
    if (n == 0) break;
    const Status status = converter.Feed(text.data() + at, n);
    at += n;
    if (status != Status::kOk) {
      Check(status == Status::kInvalidUtf8);
      return Failed(converter, out);
    }
    out.append(converter.Output(), converter.OutputSize());
  }
  const Status status = converter.Finish();
  if (status != Status::kOk) {
    Check(status == Status::kTruncatedUtf8 || status == Status::kInvalidUtf8);
    return Failed(converter, out);
  }
  out.append(converter.Output(), converter.OutputSize());
  return {true, out, 0};
}

// Runs one text through the conversion in parts, read in pieces of `sizes`.
Expected RunInParts(cli::ParallelConversion& parallel, Converter& stream, std::string_view text,
                    Sizes& sizes) {
  std::string out;
  size_t at = 0;
  const cli::ParallelConversion::Result result = parallel.Convert(
      stream,
      [&](char* buffer, size_t capacity) {
        const size_t n = std::min(sizes.Next(capacity), text.size() - at);
        if (n > 0) std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<long>(n);
      },
      [&](const char* bytes, size_t size) {
        out.append(bytes, size);
        return true;
      });
  if (result == cli::ParallelConversion::Result::kOk) return {true, out, 0};
  Check(result == cli::ParallelConversion::Result::kInvalidText);
  const std::string& error = parallel.ErrorMessage();
  const size_t pos = error.rfind(' ');
  Check(pos != std::string::npos &&
        std::strtoull(error.c_str() + pos + 1, nullptr, 10) == parallel.ErrorOffset());
  return {false, out, parallel.ErrorOffset()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const RuleSet rules = (flags & 1) ? CyrillicToLatin : LatinToCyrillic;
  const bool utf8 = (flags & 2) == 0;
  // The official rules read Unicode only; the sizes' seed says which rules a UTF-8 text takes.
  const bool official = utf8 && (data[1] & 0x80);
  Sizes sizes(static_cast<uint32_t>(data[1]) << 8 | data[2]);
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  // Two texts, split at an input-chosen place; the first may get a byte order mark in front.
  const size_t split = rest.empty() ? 0 : (flags >> 3) * rest.size() / 31;
  std::string first(rest.substr(0, split));
  if (flags & 4) first.insert(0, kUtf8Bom);
  const std::string_view second = rest.substr(split);

  ConverterOptions options;
  options.direction =
      rules == CyrillicToLatin ? Direction::kCyrillicToLatin : Direction::kLatinToCyrillic;
  options.rules = official ? Rules::kOfficial : Rules::kClassic;
  options.encoding = utf8 ? Encoding::kUtf8 : Encoding::kCp1251;
  Converter converter(options);
  // Small batches and parts, so that short texts are cut into several of them.
  const unsigned parts = 2 + (data[1] & 0x7F) % 3;
  const size_t batch = 1 + data[2] % 64;
  std::unique_ptr<cli::ParallelConversion> parallel;
  if (official) parallel = std::make_unique<cli::ParallelConversion>(options, parts, batch, 1);
  for (const std::string_view text : {std::string_view(first), second}) {
    const Expected want = Reference(rules, utf8, official, text);
    if (parallel) {
      const Expected inParts = RunInParts(*parallel, converter, text, sizes);
      Check(inParts.ok == want.ok);
      Check(want.ok ? inParts.out == want.out : inParts.errorOffset == want.errorOffset);
    }
    const Expected got = RunLoop(converter, text, sizes);
    Check(got.ok == want.ok);
    if (want.ok) {
      Check(got.out == want.out);
    } else {
      Check(got.errorOffset == want.errorOffset);
      // What went out before the error is the start of a valid conversion: never more bytes
      // than the whole text's output would hold.
      Check(got.out.size() <= 4 * text.size());
    }
  }
  return 0;
}
