// SPDX-License-Identifier: GPL-3.0-or-later
// The block kernels of the UTF-8 edge against its careful code. Fed one byte at a time, the
// decoder and the encoder never have a block to hand to a kernel, so that is the reference: each
// kernel on its own, and the edge with the widest kernel on whole texts, must give the same
// verdict, error offset, text and stand-ins.
#include "utf8_blocks.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "sample_text.h"
#include "unicode_edge.h"

namespace zoriven {
namespace {

struct Decoded {
  bool valid;
  uint64_t errorOffset;
  std::string text;
  std::deque<char32_t> foreign;

  bool operator==(const Decoded& o) const {
    return valid == o.valid &&
           (valid ? text == o.text && foreign == o.foreign : errorOffset == o.errorOffset);
  }
};

Decoded Decode(std::string_view utf8, size_t piece) {
  Utf8Decoder decoder;
  Decoded d{true, 0, {}, {}};
  for (size_t at = 0; at < utf8.size() && d.valid; at += piece) {
    d.valid = decoder.Decode(utf8.substr(at, piece), d.text, d.foreign);
  }
  if (d.valid) d.valid = decoder.Finish();
  d.errorOffset = decoder.ErrorOffset();
  return d;
}

void ExpectDecodesAsCareful(std::string_view utf8) {
  const Decoded careful = Decode(utf8, 1);
  const Decoded whole = Decode(utf8, utf8.size() + 1);
  ASSERT_TRUE(whole == careful) << "valid " << whole.valid << " / " << careful.valid << ", offset "
                                << whole.errorOffset << " / " << careful.errorOffset;
}

std::string Encode(std::string_view cp1251, std::deque<char32_t> foreign, size_t piece) {
  std::string out;
  for (size_t at = 0; at < cp1251.size(); at += piece) {
    AppendUtf8(cp1251.substr(at, piece), foreign, out);
  }
  return out;
}

// UTF-8 Uzbek prose: Cyrillic letters, ASCII, letters Windows-1251 lacks, quotes and dashes.
std::string Prose(size_t bytes) {
  std::string utf8;
  std::deque<char32_t> none;
  AppendUtf8(UzbekCyrillicSample(bytes), none, utf8);
  return utf8 + "қ ғ ҳ ʻ “” — 😀 ";
}

// Pieces of every kind the decoder meets: ASCII, two-byte letters with and without a byte in the
// code page (the first and last two-byte characters among them), longer sequences (punctuation
// of U+2000 to U+203F with and without a byte, and others), and broken ones.
const char* const kPieces[] = {"a",
                               " ",
                               "\n",
                               "б",
                               "Я",
                               "ё",
                               "қ",
                               "ʻ",
                               "«",
                               "—",
                               "“",
                               "😀",
                               "\x80",
                               "\xC0\x80",
                               "\xE2\x80",
                               "\xD0",
                               "\xFF",
                               "\xED\xA0\x80",
                               "\u0080",
                               "\u07FF",
                               "\u2010",
                               "\u203F",
                               "…",
                               "№",
                               "\xE2\x80\xC0",
                               "\xE2\x81\x80"};

// Random UTF-8 texts of the pieces above: mostly letters, now and then something odd, more often
// in some texts than in others; and a long stretch of prose.
std::vector<std::string> Utf8Texts() {
  std::mt19937 random(5);
  std::vector<std::string> texts;
  for (int round = 0; round < 600; ++round) {
    std::string text;
    const size_t pieces = random() % 300;
    const unsigned odd = 1 + random() % 40;
    for (size_t k = 0; k < pieces; ++k) {
      const size_t pick = random() % odd == 0 ? random() % std::size(kPieces) : random() % 7;
      text += kPieces[pick];
    }
    texts.push_back(text);
  }
  texts.push_back(Prose(1 << 16));
  return texts;
}

// Random Windows-1251 texts, a quarter of their bytes of any value, with originals for about
// half of their stand-ins.
struct Cp1251Case {
  std::string text;
  std::deque<char32_t> foreign;
};
std::vector<Cp1251Case> Cp1251Cases() {
  std::mt19937 random(9);
  std::vector<Cp1251Case> texts;
  for (int round = 0; round < 300; ++round) {
    Cp1251Case t;
    const size_t length = random() % 400;
    for (size_t i = 0; i < length; ++i) {
      t.text += random() % 4 == 0 ? static_cast<char>(random()) : static_cast<char>('a' + i % 26);
    }
    for (char c : t.text) {
      if (c == kStandIn && random() % 2 == 0) t.foreign.push_back(U'қ' + (random() % 2) * 0x1F000);
    }
    texts.push_back(t);
  }
  return texts;
}

// Calls check(text) with every byte value at each position in [from, 140) of `text`.
template <class Check>
void ForEveryByteAtEveryPosition(std::string text, size_t from, Check check) {
  for (size_t at = from; at < 140; ++at) {
    const char kept = text[at];
    for (unsigned b = 0; b < 256; ++b) {
      text[at] = static_cast<char>(b);
      check(text);
      if (::testing::Test::HasFatalFailure()) return;
    }
    text[at] = kept;
  }
}

TEST(Utf8Blocks, WholeTextsDecodeAsFedByteByByte) {
  for (const std::string& text : Utf8Texts()) ExpectDecodesAsCareful(text);
  ForEveryByteAtEveryPosition(Prose(300), 0, ExpectDecodesAsCareful);
}

// Texts that end at every place around the kernels' blocks, inside and after sequences of every
// length: the last block may end the text exactly, also where a sequence goes on past a block.
TEST(Utf8Blocks, TextsEndingAroundABlockDecodeAsFedByteByByte) {
  for (const char* letter : {"б", "—", "a"}) {
    for (size_t lead = 0; lead < 3; ++lead) {
      std::string text(lead, 'x');
      while (text.size() < 300) {
        text += letter;
        ExpectDecodesAsCareful(text);
        ExpectDecodesAsCareful(text + "б");
      }
    }
  }
}

TEST(Utf8Blocks, WholeTextsEncodeAsFedByteByByte) {
  for (const Cp1251Case& t : Cp1251Cases()) {
    ASSERT_EQ(Encode(t.text, t.foreign, t.text.size() + 1), Encode(t.text, t.foreign, 1));
  }
  ForEveryByteAtEveryPosition(UzbekCyrillicSample(300), 0, [](const std::string& text) {
    const std::deque<char32_t> foreign = {U'ғ', U'😀'};
    ASSERT_EQ(Encode(text, foreign, text.size() + 1), Encode(text, foreign, 1));
  });
}

class Utf8Kernel : public ::testing::TestWithParam<detail::VectorWidth> {
 protected:
  void SetUp() override {
    if (!detail::WidthSupported(GetParam())) GTEST_SKIP() << "not on this processor";
  }
  size_t Block() const {
    switch (GetParam()) {
      case detail::VectorWidth::kSsse3:
        return 16;
      case detail::VectorWidth::kAvx2:
        return 32;
      default:
        return 64;
    }
  }

  // The decode kernel on the text after an ASCII byte against the careful decoder on what the
  // kernel took; where it stopped with more than a block left, something else must begin.
  void ExpectDecodeKernel(std::string_view utf8) {
    const std::string text = "x" + std::string(utf8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::string out(text.size() + 1, '\0');
    char* w = out.data();
    std::deque<char32_t> foreign;
    const size_t stop = detail::Utf8DecodeKernel(GetParam())(p, 1, text.size(), w, foreign);
    ASSERT_GE(stop, 1u);
    ASSERT_LE(stop, text.size());
    out.resize(static_cast<size_t>(w - out.data()));
    const Decoded careful = Decode(std::string_view(text).substr(1, stop - 1), 1);
    ASSERT_TRUE(careful.valid) << "stopped inside a sequence, at " << stop;
    ASSERT_EQ(out, careful.text);
    ASSERT_EQ(foreign, careful.foreign);
    // The scalar kernel (also SSSE3's) takes all but a lead byte that ends the text.
    const bool scalar =
        GetParam() == detail::VectorWidth::kScalar || GetParam() == detail::VectorWidth::kSsse3;
    if (text.size() - stop > (scalar ? 1 : Block())) {
      const unsigned char b = p[stop];
      const bool shortSequence =
          b < 0x80 || (b >= 0xC2 && b < 0xE0 && (p[stop + 1] & 0xC0) == 0x80);
      ASSERT_FALSE(shortSequence) << "stopped early, at " << stop;
    }
  }

  // The encode kernel against the careful encoder on what it took, which is all but less than a
  // block.
  void ExpectEncodeKernel(std::string_view text, const std::deque<char32_t>& foreign) {
    std::string out(4 * text.size(), '\0');
    char* w = out.data();
    std::deque<char32_t> left = foreign;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t took = detail::Utf8EncodeKernel(GetParam())(s, text.size(), w, left);
    ASSERT_LE(took, text.size());
    ASSERT_LT(text.size() - took, Block());
    out.resize(static_cast<size_t>(w - out.data()));
    std::deque<char32_t> carefulLeft = foreign;
    std::string careful;
    for (char c : text.substr(0, took)) AppendUtf8(std::string_view(&c, 1), carefulLeft, careful);
    ASSERT_EQ(out, careful);
    ASSERT_EQ(left, carefulLeft);
  }
};

// The decode kernels, the scalar width's among them: it is what every processor without AVX2
// decodes with, and at the other widths the edge never hands it a block.
class Utf8DecodeKernel : public Utf8Kernel {};

TEST_P(Utf8DecodeKernel, DecodesAsTheCarefulDecoder) {
  for (const std::string& text : Utf8Texts()) ExpectDecodeKernel(text);
  ForEveryByteAtEveryPosition(Prose(300), 1,
                              [this](const std::string& t) { ExpectDecodeKernel(t); });
}

TEST_P(Utf8Kernel, EncodesAsTheCarefulEncoder) {
  for (const Cp1251Case& t : Cp1251Cases()) ExpectEncodeKernel(t.text, t.foreign);
  ForEveryByteAtEveryPosition(UzbekCyrillicSample(300), 0,
                              [this](const std::string& t) { ExpectEncodeKernel(t, {U'ғ'}); });
}

INSTANTIATE_TEST_SUITE_P(Widths, Utf8DecodeKernel,
                         ::testing::Values(detail::VectorWidth::kScalar, detail::VectorWidth::kAvx2,
                                           detail::VectorWidth::kAvx512));
INSTANTIATE_TEST_SUITE_P(Widths, Utf8Kernel,
                         ::testing::Values(detail::VectorWidth::kSsse3, detail::VectorWidth::kAvx2,
                                           detail::VectorWidth::kAvx512));

TEST(Utf8Blocks, AsciiRunStopsAtTheFirstByteAbove0x7F) {
  std::string text(100, 'a');
  for (size_t at = 0; at <= text.size(); ++at) {
    std::string t = text;
    if (at < t.size()) t[at] = '\x80';
    EXPECT_EQ(detail::AsciiRun(t.data(), t.size()), at);
  }
}

}  // namespace
}  // namespace zoriven
