// The block kernels of the UTF-8 edge against its careful code. Fed one byte at a time, the
// decoder and the encoder never have a block to hand to a kernel, so that is the reference: the
// whole text at once must give the same verdict, error offset, text and stand-ins.
#include "utf8_blocks.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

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
// code page, longer sequences, and broken ones.
const char* const kPieces[] = {"a",    " ",        "\n",       "б",    "Я",    "ё",
                               "қ",    "ʻ",        "«",        "—",    "“",    "😀",
                               "\x80", "\xC0\x80", "\xE2\x80", "\xD0", "\xFF", "\xED\xA0\x80"};

TEST(Utf8Blocks, DecodeMatchesTheCarefulDecoderOnRandomTexts) {
  std::mt19937 random(5);
  for (int round = 0; round < 600; ++round) {
    std::string text;
    const size_t pieces = random() % 300;
    // Mostly letters; now and then something odd, more often in some rounds than in others.
    const unsigned odd = 1 + random() % 40;
    for (size_t k = 0; k < pieces; ++k) {
      const size_t pick = random() % odd == 0 ? random() % std::size(kPieces) : random() % 7;
      text += kPieces[pick];
    }
    ExpectDecodesAsCareful(text);
  }
  ExpectDecodesAsCareful(Prose(1 << 16));
}

TEST(Utf8Blocks, DecodeEveryByteAtEveryPositionOfABlock) {
  std::string text = Prose(300);
  for (size_t at = 0; at < 140; ++at) {
    const char kept = text[at];
    for (unsigned b = 0; b < 256; ++b) {
      text[at] = static_cast<char>(b);
      ExpectDecodesAsCareful(text);
    }
    text[at] = kept;
  }
}

TEST(Utf8Blocks, EncodeMatchesTheCarefulEncoder) {
  std::mt19937 random(9);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const size_t length = random() % 400;
    for (size_t i = 0; i < length; ++i) {
      text += random() % 4 == 0 ? static_cast<char>(random()) : static_cast<char>('a' + i % 26);
    }
    std::deque<char32_t> foreign;
    for (char c : text) {
      if (c == kStandIn && random() % 2 == 0) foreign.push_back(U'қ' + (random() % 2) * 0x1F000);
    }
    ASSERT_EQ(Encode(text, foreign, text.size() + 1), Encode(text, foreign, 1));
  }
  std::string text = UzbekCyrillicSample(300);
  const std::deque<char32_t> foreign = {U'ғ', U'😀'};
  for (size_t at = 0; at < 140; ++at) {
    const char kept = text[at];
    for (unsigned b = 0; b < 256; ++b) {
      text[at] = static_cast<char>(b);
      ASSERT_EQ(Encode(text, foreign, text.size() + 1), Encode(text, foreign, 1)) << at;
    }
    text[at] = kept;
  }
}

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
