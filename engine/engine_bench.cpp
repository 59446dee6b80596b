// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the conversion pass on realistic Uzbek text, next to memcpy of the same buffer
// in the same run. Prints each pass's speed as a fraction of memcpy's at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "classic/pass_compiled.h"
#include "classic/transliterate.h"
#include "official/official.h"
#include "sample_text.h"
#include "text/unicode_edge.h"
#include "text/utf8_blocks.h"
#include "zoriven/engine/converter.h"
#include "zoriven/zoriven.h"

namespace {

using namespace zoriven;

constexpr size_t kCorpusBytes = 8 << 20;

const std::string& Corpus(RuleSet rules) {
  static const std::string latin = UzbekLatinSample(kCorpusBytes);
  static const std::string cyrillic = UzbekCyrillicSample(kCorpusBytes);
  return rules == LatinToCyrillic ? latin : cyrillic;
}

// Latin text as it is often typed in Windows-1251: words in guillemets (0xAB, 0xBB), so that a
// byte at or above 0x80 comes every hundred bytes or so, in most blocks of 64 but not all.
const std::string& LatinWithGuillemets() {
  static const std::string text = [] {
    std::string out;
    size_t spaces = 0;
    bool open = false;
    for (char ch : Corpus(LatinToCyrillic)) {
      if (ch == ' ' && ++spaces % 16 == 0) {
        out += open ? "\xBB " : " \xAB";
        open = !open;
      } else {
        out += ch;
      }
    }
    return out;
  }();
  return text;
}

void BM_Memcpy(benchmark::State& state) {
  const std::string& in = Corpus(CyrillicToLatin);
  std::string out(in.size(), '\0');
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_Memcpy);

// The pass into memory that the caller reuses, as the command line does (a std::string would
// add its zero fill).
void BM_Transliterate(benchmark::State& state, RuleSet rules, bool guillemets = false) {
  const std::string& in = guillemets ? LatinWithGuillemets() : Corpus(rules);
  std::string out(2 * in.size(), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(TransliterateInto(rules, in, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK_CAPTURE(BM_Transliterate, CyrillicToLatin, CyrillicToLatin);
BENCHMARK_CAPTURE(BM_Transliterate, LatinToCyrillic, LatinToCyrillic);
BENCHMARK_CAPTURE(BM_Transliterate, LatinToCyrillic_Guillemets, LatinToCyrillic, true);

// The pass through each kernel the processor runs (the one above is the widest of them).
void BM_Kernel(benchmark::State& state, detail::VectorWidth kernel, RuleSet rules) {
  if (!detail::WidthSupported(kernel)) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::string& in = Corpus(rules);
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::string out(2 * in.size(), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        detail::ConvertRangeUsing(kernel, rules, s, in.size(), 0, in.size(), true, out.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK_CAPTURE(BM_Kernel, Scalar_CyrillicToLatin, detail::VectorWidth::kScalar, CyrillicToLatin);
BENCHMARK_CAPTURE(BM_Kernel, Scalar_LatinToCyrillic, detail::VectorWidth::kScalar, LatinToCyrillic);
BENCHMARK_CAPTURE(BM_Kernel, Avx2_CyrillicToLatin, detail::VectorWidth::kAvx2, CyrillicToLatin);
BENCHMARK_CAPTURE(BM_Kernel, Avx2_LatinToCyrillic, detail::VectorWidth::kAvx2, LatinToCyrillic);
BENCHMARK_CAPTURE(BM_Kernel, Avx512_CyrillicToLatin, detail::VectorWidth::kAvx512, CyrillicToLatin);
BENCHMARK_CAPTURE(BM_Kernel, Avx512_LatinToCyrillic, detail::VectorWidth::kAvx512, LatinToCyrillic);

// The UTF-8 edge of the command line alone: decoding the Cyrillic text, and encoding it back.
void BM_Utf8Decode(benchmark::State& state) {
  std::string utf8;
  std::deque<char32_t> none;
  AppendUtf8(Corpus(CyrillicToLatin), none, utf8);
  Cp1251Text text;
  std::deque<char32_t> foreign;
  for (auto _ : state) {
    Utf8Decoder decoder;
    text.clear();
    foreign.clear();
    benchmark::DoNotOptimize(decoder.Decode(utf8, text, foreign));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8Decode);

void BM_Utf8Encode(benchmark::State& state) {
  const std::string& in = Corpus(CyrillicToLatin);
  std::string out;
  std::deque<char32_t> none;
  for (auto _ : state) {
    out.clear();
    AppendUtf8(in, none, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_Utf8Encode);

// The UTF-8 edge's block kernels alone: decoding the Cyrillic text without its characters of
// three bytes and more (which the kernels leave to the careful code), and encoding it all.
void BM_Utf8DecodeKernel(benchmark::State& state, detail::VectorWidth width) {
  const detail::Utf8DecodeBlocks decode = detail::Utf8DecodeKernel(width);
  if (decode == nullptr) {
    state.SkipWithError("not on this processor");
    return;
  }
  static const std::string utf8 = [] {
    std::string all;
    std::deque<char32_t> none;
    AppendUtf8(Corpus(CyrillicToLatin), none, all);
    std::string shortOnly = " ";  // a kernel reads the byte before the first
    for (size_t i = 0; i < all.size();) {
      const auto lead = static_cast<unsigned char>(all[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      if (length <= 2) shortOnly.append(all, i, length);
      i += length;
    }
    return shortOnly;
  }();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::string out(utf8.size(), '\0');
  std::deque<char32_t> foreign;
  for (auto _ : state) {
    char* w = out.data();
    foreign.clear();
    benchmark::DoNotOptimize(decode(p, 1, utf8.size(), w, foreign));
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (utf8.size() - 1)));
}

void BM_Utf8EncodeKernel(benchmark::State& state, detail::VectorWidth width) {
  const detail::Utf8EncodeBlocks encode = detail::Utf8EncodeKernel(width);
  if (encode == nullptr) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::string& in = Corpus(CyrillicToLatin);
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::string out(4 * in.size(), '\0');
  std::deque<char32_t> foreign;
  size_t written = 0;
  for (auto _ : state) {
    char* w = out.data();
    benchmark::DoNotOptimize(encode(s, in.size(), w, foreign));
    written = static_cast<size_t>(w - out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

BENCHMARK_CAPTURE(BM_Utf8DecodeKernel, Scalar, detail::VectorWidth::kScalar);
BENCHMARK_CAPTURE(BM_Utf8DecodeKernel, Avx2, detail::VectorWidth::kAvx2);
BENCHMARK_CAPTURE(BM_Utf8DecodeKernel, Avx512, detail::VectorWidth::kAvx512);
BENCHMARK_CAPTURE(BM_Utf8EncodeKernel, Ssse3, detail::VectorWidth::kSsse3);
BENCHMARK_CAPTURE(BM_Utf8EncodeKernel, Avx2, detail::VectorWidth::kAvx2);
BENCHMARK_CAPTURE(BM_Utf8EncodeKernel, Avx512, detail::VectorWidth::kAvx512);

// The window's whole path per keystroke: UTF-16 in, convert, UTF-16 out.
void BM_Utf16RoundTrip(benchmark::State& state) {
  std::u16string in16;
  ToUtf16(Corpus(CyrillicToLatin), {}, in16);
  EdgeText edge;
  std::string out;
  std::u16string out16;
  for (auto _ : state) {
    FromUtf16(std::u16string_view(in16), edge);
    out.clear();
    AppendTransliteration(CyrillicToLatinUnicode, edge.text, out);
    ToUtf16(out, edge.foreign, out16);
    benchmark::DoNotOptimize(out16.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * edge.text.size()));
}
BENCHMARK(BM_Utf16RoundTrip);

// The official rules over UTF-8, fed in the command line's 64 KiB pieces.
void BM_Official(benchmark::State& state, RuleSet rules) {
  static const std::string cyrillicUtf8 = [] {
    std::deque<char32_t> none;
    std::string utf8;
    AppendUtf8(Corpus(CyrillicToLatin), none, utf8);
    return utf8;
  }();
  const std::string& in = rules == CyrillicToLatin ? cyrillicUtf8 : Corpus(LatinToCyrillic);
  OfficialStream stream(DirectionOf(rules), Apostrophe::kModifier);
  std::string out;
  constexpr size_t kPiece = size_t{1} << 16;
  for (auto _ : state) {
    for (size_t at = 0; at < in.size(); at += kPiece) {
      out.clear();
      stream.Feed(std::string_view(in).substr(at, kPiece), out);
      benchmark::DoNotOptimize(out.data());
    }
    out.clear();
    stream.Finish(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK_CAPTURE(BM_Official, CyrillicToLatin, CyrillicToLatin);
BENCHMARK_CAPTURE(BM_Official, LatinToCyrillic, LatinToCyrillic);

// The window's path with the official rules: UTF-16 in, Cyrillic to Latin, UTF-16 out.
void BM_OfficialUtf16(benchmark::State& state) {
  std::u16string in16;
  ToUtf16(Corpus(CyrillicToLatin), {}, in16);
  std::u16string out16;
  for (auto _ : state) {
    TransliterateOfficialUtf16(Direction::kCyrillicToLatin, Apostrophe::kModifier, in16, out16);
    benchmark::DoNotOptimize(out16.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in16.size()));
}
BENCHMARK(BM_OfficialUtf16);

// The window's request through the converter: the input box's UTF-16 text in, Cyrillic to Latin,
// by either rule set, UTF-16 out (against BM_OfficialUtf16 and BM_Utf16RoundTrip with the pass).
void BM_ConverterUtf16(benchmark::State& state, Rules rules) {
  std::u16string in16;
  ToUtf16(Corpus(CyrillicToLatin), {}, in16);
  ConverterOptions options;
  options.direction = Direction::kCyrillicToLatin;
  options.rules = rules;
  options.encoding = Encoding::kUtf16;
  Converter converter(options);
  for (auto _ : state) {
    if (converter.Convert(in16.data(), in16.size()) != Status::kOk) state.SkipWithError("failed");
    benchmark::DoNotOptimize(converter.Output16());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in16.size()));
}
BENCHMARK_CAPTURE(BM_ConverterUtf16, Classic, Rules::kClassic);
BENCHMARK_CAPTURE(BM_ConverterUtf16, Official, Rules::kOfficial);

// The C library's one-shot conversion into the caller's memory: Windows-1251 by the classic
// tables (against BM_Transliterate above) and UTF-8 by the official rules (against BM_Official).
void BM_CApi(benchmark::State& state, zoriven_direction direction, zoriven_rules rules,
             zoriven_encoding encoding) {
  static const std::string cyrillicUtf8 = [] {
    std::deque<char32_t> none;
    std::string utf8;
    AppendUtf8(Corpus(CyrillicToLatin), none, utf8);
    return utf8;
  }();
  const bool toLatin = direction == ZORIVEN_TO_LATIN;
  const std::string& in = encoding == ZORIVEN_ENCODING_UTF8 && toLatin
                              ? cyrillicUtf8
                              : Corpus(toLatin ? CyrillicToLatin : LatinToCyrillic);
  zoriven_converter* converter = nullptr;
  if (zoriven_converter_new(&converter, direction, rules, ZORIVEN_APOSTROPHE_DEFAULT, encoding) !=
      ZORIVEN_OK) {
    state.SkipWithError("cannot make the converter");
    return;
  }
  std::string out(3 * in.size(), '\0');
  for (auto _ : state) {
    size_t size = 0;
    if (zoriven_convert(converter, in.data(), in.size(), out.data(), out.size(), &size) !=
        ZORIVEN_OK) {
      state.SkipWithError(zoriven_error_message(converter));
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  zoriven_converter_free(converter);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK_CAPTURE(BM_CApi, Cp1251_CyrillicToLatin, ZORIVEN_TO_LATIN, ZORIVEN_RULES_CLASSIC,
                  ZORIVEN_ENCODING_CP1251);
BENCHMARK_CAPTURE(BM_CApi, Cp1251_LatinToCyrillic, ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_CLASSIC,
                  ZORIVEN_ENCODING_CP1251);
BENCHMARK_CAPTURE(BM_CApi, Official_CyrillicToLatin, ZORIVEN_TO_LATIN, ZORIVEN_RULES_OFFICIAL,
                  ZORIVEN_ENCODING_UTF8);
BENCHMARK_CAPTURE(BM_CApi, Official_LatinToCyrillic, ZORIVEN_TO_CYRILLIC, ZORIVEN_RULES_OFFICIAL,
                  ZORIVEN_ENCODING_UTF8);

// Keeps each run's bytes per second to compare with memcpy after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> speed;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // With --benchmark_repetitions the medians are compared; otherwise the single runs.
  const bool repeated = reporter.speed.count("BM_Memcpy_median") > 0;
  const std::string suffix = repeated ? "_median" : "";
  const double memcpySpeed = reporter.speed["BM_Memcpy" + suffix];
  std::printf("\ncorpus: %zu bytes of Uzbek text per direction\n", kCorpusBytes);
  for (const auto& [name, bytesPerSecond] : reporter.speed) {
    const bool aggregate = name.size() > suffix.size() &&
                           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (repeated && !aggregate) continue;
    std::printf("%-50s %8.0f MB/s  %6.3f of memcpy\n", name.c_str(), bytesPerSecond / 1e6,
                memcpySpeed > 0 ? bytesPerSecond / memcpySpeed : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
