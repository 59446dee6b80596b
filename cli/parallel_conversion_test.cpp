// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion in parts on several threads gives what one converter gives: the same bytes
// for every text, and for an invalid one the same error at the same offset, however the input is
// read and cut into batches and parts.
#include "parallel_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "sample_text.h"

namespace zoriven::cli {
namespace {

struct Case {
  std::string name;
  std::string text;
};

// What one converter makes of a whole text.
struct Conversion {
  Status status = Status::kOk;
  std::string out;
  uint64_t errorOffset = 0;
  std::string message;
};

Conversion OneConverter(const ConverterOptions& options, std::string_view text) {
  Converter converter(options);
  Conversion c;
  c.status = converter.Convert(text.data(), text.size());
  if (c.status == Status::kOk) {
    c.out.assign(converter.Output(), converter.OutputSize());
  } else {
    c.errorOffset = converter.ErrorOffset();
    c.message = converter.ErrorMessage();
  }
  return c;
}

// How the input arrives: as much as is asked for (a file), or in pieces of random size that
// leave the buffer short (a pipe).
enum class Reads { kFull, kShort };

// The conversion in parts of `text`; written holds what went out before any failure.
struct InParts {
  ParallelConversion::Result result;
  std::string written;
};

InParts ConvertInParts(ParallelConversion& parallel, Converter& stream, std::string_view text,
                       Reads reads, unsigned seed) {
  std::mt19937 random(seed);
  size_t at = 0;
  InParts r;
  r.result = parallel.Convert(
      stream,
      [&](char* buffer, size_t capacity) {
        size_t n = std::min(capacity, text.size() - at);
        if (reads == Reads::kShort && n > 0) {
          n = std::min(n, std::uniform_int_distribution<size_t>(1, 300)(random));
        }
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return static_cast<long>(n);
      },
      [&](const char* data, size_t size) {
        r.written.append(data, size);
        return true;
      });
  return r;
}

std::string Lines(std::string_view line, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += line;
    text += std::to_string(i);
    text += '\n';
  }
  return text;
}

// The evaluation's hand-written sentences, both columns, a line each.
std::string EvalSentences() {
  std::string text;
  FILE* file = std::fopen(ZORIVEN_EVAL_SENTENCES, "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  std::replace(text.begin(), text.end(), '\t', '\n');
  return text;
}

// The lines of text that begin in its first n bytes.
std::string Head(const std::string& text, size_t n) {
  return text.substr(0, text.find('\n', n) + 1);
}

std::vector<Case> Texts() {
  ConverterOptions toCyrillic;
  toCyrillic.direction = Direction::kLatinToCyrillic;
  toCyrillic.rules = Rules::kOfficial;
  const std::string latin = UzbekLatinSample(6000);  // CR LF line ends
  const std::string cyrillic = OneConverter(toCyrillic, latin).out;
  std::string oneLine = latin + cyrillic;
  std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
  std::string lf = latin;
  lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
  const std::string notUzbek =
      "Sayt: https://kun.uz/news?id=5 va info@gov.uz, Windows\n"
      "www.gov.uz/uz/news\nO'zbekiston g'alaba qo'shiq ma'no d'Artanyan O'Neil\n"
      "Oʻzbekiston gʻalaba maʼno\n\nжурнал: http://example.com/путь?q=1\n"
      "e-mail: ali.valiyev@mail.ru\n";
  return {
      {"eval sentences", EvalSentences()},
      {"Latin sample, CR LF", latin},
      {"Latin sample, LF", lf},
      {"Cyrillic sample", cyrillic},
      {"addresses and apostrophes", notUzbek + notUzbek + Head(lf, 900) + notUzbek},
      {"byte order mark", "\xEF\xBB\xBF" + Head(cyrillic, 2000)},
      {"U+FEFF starting lines",
       "\xEF\xBB\xBF\xD0\xB5\n\xEF\xBB\xBF\xD0\xB5\xD1\x80\n\xEF\xBB\xBFyer\n\xEF\xBB\xBF"},
      {"no line end at all", oneLine},
      {"very long lines", oneLine + "\n" + Head(cyrillic, 300) + "\n" + oneLine},
      {"short lines", Lines("ер ", 300) + Lines("\n", 5) + Lines("yer", 200)},
      {"line ends only", std::string(700, '\n')},
      {"empty", ""},
      {"one line end", "\n"},
      {"ends without a line end", Head(cyrillic, 1500) + "ер"},
  };
}

std::vector<ConverterOptions> AllOptions() {
  std::vector<ConverterOptions> all;
  for (const Direction direction : {Direction::kCyrillicToLatin, Direction::kLatinToCyrillic}) {
    for (const Apostrophe apostrophe : {Apostrophe::kModifier, Apostrophe::kAscii}) {
      ConverterOptions o;
      o.direction = direction;
      o.rules = Rules::kOfficial;
      o.apostrophe = apostrophe;
      all.push_back(o);
    }
  }
  return all;
}

std::string Describe(const ConverterOptions& o, size_t batch, unsigned parts, Reads reads) {
  return std::string(o.direction == Direction::kCyrillicToLatin ? "to Latin" : "to Cyrillic") +
         (o.apostrophe == Apostrophe::kAscii ? ", ASCII '" : ", modifier letters") + ", batch " +
         std::to_string(batch) + ", " + std::to_string(parts) + " parts, " +
         (reads == Reads::kFull ? "full reads" : "short reads");
}

constexpr size_t kBatchSizes[] = {5, 97, 4096};
constexpr unsigned kPartCounts[] = {2, 3, 4};

// Runs `check` with a conversion in parts and a streaming converter made anew for every way of
// cutting: each direction and apostrophe style, batch size, part count, and full or short reads.
template <class Check>
void ForEveryWay(const Check& check) {
  for (const ConverterOptions& options : AllOptions()) {
    for (const size_t batch : kBatchSizes) {
      for (const unsigned parts : kPartCounts) {
        for (const Reads reads : {Reads::kFull, Reads::kShort}) {
          SCOPED_TRACE(Describe(options, batch, parts, reads));
          // One conversion and one stream for all texts in a row, as for the inputs of one run.
          ParallelConversion parallel(options, parts, batch, 1);
          Converter stream(options);
          check(options, parallel, stream, reads);
        }
      }
    }
  }
}

TEST(CliParallel, EveryTextConvertsAsWithOneConverter) {
  const std::vector<Case> texts = Texts();
  ASSERT_GT(texts[0].text.size(), 1000u) << "cannot read " << ZORIVEN_EVAL_SENTENCES;
  ForEveryWay([&](const ConverterOptions& options, ParallelConversion& parallel, Converter& stream,
                  Reads reads) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const Conversion one = OneConverter(options, texts[i].text);
      ASSERT_EQ(one.status, Status::kOk) << texts[i].name;
      const InParts r =
          ConvertInParts(parallel, stream, texts[i].text, reads, static_cast<unsigned>(i));
      EXPECT_EQ(r.result, ParallelConversion::Result::kOk) << texts[i].name;
      EXPECT_TRUE(r.written == one.out) << texts[i].name;
    }
  });
}

// Invalid UTF-8 anywhere: in the first part, a later one, the bytes carried to the next batch or
// fed to the stream, the last byte; the first in the text's order is reported, with its offset
// in the whole text, and what went out before it is converted text from before it.
TEST(CliParallel, InvalidTextFailsAsWithOneConverter) {
  const std::string base = UzbekLatinSample(2500);
  std::vector<Case> texts;
  for (const size_t at : {size_t{0}, size_t{1}, base.size() / 5, base.size() / 2,
                          base.size() * 3 / 4, base.size() - 1, base.size()}) {
    const std::string before = base.substr(0, at);
    const std::string after = base.substr(at);
    texts.push_back({"\\xFF at " + std::to_string(at), before + "\xFF" + after});
    texts.push_back({"\\xD0 at " + std::to_string(at), before + "\xD0" + after});
    texts.push_back(
        {"\\xE0 before a line end at " + std::to_string(at), before + "\xE0\n" + after});
    texts.push_back({"\\xFF at " + std::to_string(at) + " and near the end",
                     before + "\xFF" + after + "ab\xFF\n"});
  }
  texts.push_back({"a half byte order mark", "\xEF\xBB\nab\n"});
  texts.push_back({"cut short in the last line", base + "\xD0\xB5\xD1"});
  texts.push_back({"cut short after a long line", std::string(3000, 'a') + "\xE2\x80"});
  ForEveryWay([&](const ConverterOptions& options, ParallelConversion& parallel, Converter& stream,
                  Reads reads) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const Case& c = texts[i];
      SCOPED_TRACE(c.name);
      const Conversion one = OneConverter(options, c.text);
      ASSERT_NE(one.status, Status::kOk);
      const InParts r = ConvertInParts(parallel, stream, c.text, reads, static_cast<unsigned>(i));
      ASSERT_EQ(r.result, ParallelConversion::Result::kInvalidText);
      EXPECT_EQ(parallel.ErrorOffset(), one.errorOffset);
      EXPECT_EQ(parallel.ErrorMessage(), one.message);
      // What went out is settled conversion of the text before the error.
      const std::string validOut =
          OneConverter(options, std::string_view(c.text).substr(0, one.errorOffset)).out;
      EXPECT_TRUE(validOut.compare(0, r.written.size(), r.written) == 0 &&
                  r.written.size() <= validOut.size());
    }
  });
}

// A read or write error ends the text; the next converts as if it were the first.
TEST(CliParallel, AFailedInputLeavesNothingBehind) {
  for (const ConverterOptions& options : AllOptions()) {
    const std::string text = "\xEF\xBB\xBF" + UzbekLatinSample(3000);
    const std::string expected = OneConverter(options, text).out;
    ParallelConversion parallel(options, 3, 64, 1);
    Converter stream(options);
    // Reads stop short in the middle of a line, so the stream holds an open text.
    for (const bool failRead : {true, false}) {
      SCOPED_TRACE(failRead ? "read error" : "write error");
      size_t at = 0;
      int writes = 0;
      const auto result = parallel.Convert(
          stream,
          [&](char* buffer, size_t capacity) -> long {
            if (failRead && at > 200) return -1;
            const size_t n = std::min<size_t>({capacity, text.size() - at, 41});
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return static_cast<long>(n);
          },
          [&](const char*, size_t) { return failRead || ++writes < 4; });
      EXPECT_EQ(result, failRead ? ParallelConversion::Result::kReadError
                                 : ParallelConversion::Result::kWriteError);
      const InParts r = ConvertInParts(parallel, stream, text, Reads::kShort, 1);
      EXPECT_EQ(r.result, ParallelConversion::Result::kOk);
      EXPECT_TRUE(r.written == expected);
    }
  }
}

}  // namespace
}  // namespace zoriven::cli
