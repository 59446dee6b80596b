// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1251 <-> Unicode, with stand-ins for the characters the code page lacks.
#include "unicode_edge.h"

#include <array>
#include <cstring>
#include <vector>

#include "edge_code_page.h"
#include "simd/kernels.h"
#include "utf8_blocks.h"

namespace zoriven {
// Windows-1251, but for the eight bytes of edge_code_page.h: 0x80 ʻ, 0x81 Ғ, 0x83 ғ, 0x8D Қ,
// 0x8E Ҳ, 0x90 ʼ, 0x9D қ, 0x9E ҳ where Windows-1251 has Ђ Ѓ ѓ Ќ Ћ ђ ќ ћ. 0x98 is unassigned; it
// stands for itself.
constexpr std::array<char16_t, 128> kCp1251HighHalf = {{
    // x0    x1      x2      x3      x4      x5      x6      x7
    0x02BB, 0x0492, 0x201A, 0x0493, 0x201E, 0x2026, 0x2020, 0x2021,  // 80 ʻ Ғ ‚ ғ
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x049A, 0x04B2, 0x040F,  // 88 ... Қ Ҳ
    0x02BC, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90 ʼ
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x049B, 0x04B3, 0x045F,  // 98 ... қ ҳ
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0 А..З
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8 И..П
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0 Р..Ч
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8 Ш..Я
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0 а..з
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8 и..п
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0 р..ч
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8 ш..я
}};

constexpr char16_t EdgeChar(char byte) {
  return kCp1251HighHalf[static_cast<uint8_t>(byte) - 0x80];
}
static_assert(EdgeChar(edge::kQaCapital) == u'Қ' && EdgeChar(edge::kQa) == u'қ' &&
                  EdgeChar(edge::kGhaynCapital) == u'Ғ' && EdgeChar(edge::kGhayn) == u'ғ' &&
                  EdgeChar(edge::kHaCapital) == u'Ҳ' && EdgeChar(edge::kHa) == u'ҳ' &&
                  EdgeChar(edge::kTurnedComma) == u'ʻ' &&
                  EdgeChar(edge::kModifierApostrophe) == u'ʼ',
              "the edge's eight bytes hold their characters");

namespace {

constexpr std::array<char, kLowChars> MakeLowChars() {
  std::array<char, kLowChars> table{};
  for (char32_t ch = 0; ch < kLowChars; ++ch) {
    table[ch] = ch < 0x80 ? static_cast<char>(ch) : kStandIn;
  }
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const char16_t ch = kCp1251HighHalf[b - 0x80];
    if (b != 0x98 && ch < kLowChars) table[ch] = static_cast<char>(b);
  }
  return table;
}

}  // namespace

constexpr std::array<char, kLowChars> kCp1251OfLowChar = MakeLowChars();

namespace {

// UTF-8 of every Windows-1251 byte: up to three bytes and the length in the last.
struct Utf8Form {
  char bytes[3];
  uint8_t size;
};

const std::array<Utf8Form, 256>& Utf8Table() {
  static const std::array<Utf8Form, 256> table = [] {
    std::array<Utf8Form, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
      const char32_t ch = Cp1251ToUnicode(static_cast<uint8_t>(b));
      char bytes[4] = {};
      const char* end = PutUtf8(ch, bytes);  // at most three: the code page stays below U+10000
      t[b] = {{bytes[0], bytes[1], bytes[2]}, static_cast<uint8_t>(end - bytes)};
    }
    return t;
  }();
  return table;
}

}  // namespace

int UnicodeToCp1251(char32_t ch) {
  if (ch < kLowChars) {
    return kCp1251OfLowChar[ch] != kStandIn ? static_cast<uint8_t>(kCp1251OfLowChar[ch]) : -1;
  }
  // The punctuation and signs above U+0460: a handful, searched.
  for (unsigned b = 0x80; b < 0x100; ++b) {
    if (kCp1251HighHalf[b - 0x80] == ch) return static_cast<int>(b);
  }
  return -1;
}

char* Utf8Decoder::Emit(char32_t ch, char* w, std::deque<char32_t>& foreign) {
  const int byte = UnicodeToCp1251(ch);
  if (byte >= 0) {
    *w++ = static_cast<char>(byte);
  } else {
    *w++ = kStandIn;
    foreign.push_back(ch);
  }
  return w;
}

bool Utf8Decoder::Decode(std::string_view piece, Cp1251Text& out, std::deque<char32_t>& foreign) {
  const size_t start = out.size();
  out.resize(start + DecodeRoom(piece.size()));
  char* w = &out[start];
  const bool ok = Decode(piece, w, foreign);
  out.resize(static_cast<size_t>(w - out.data()));
  return ok;
}

bool Utf8Decoder::Decode(std::string_view piece, char*& w, std::deque<char32_t>& foreign) {
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  size_t i = 0;
  // Complete a sequence that the previous piece began.
  while (pendingSize_ > 0 && i < n) {
    pending_[pendingSize_++] = p[i++];
    char32_t ch;
    const int r = DecodeUtf8Sequence(pending_, pendingSize_, ch);
    if (r < 0) {
      errorOffset_ = offset_;
      return false;
    }
    if (r > 0) {
      w = Emit(ch, w, foreign);
      offset_ += pendingSize_;
      pendingSize_ = 0;
    }
  }
  // offset_ is now the text offset of p[i].
  const uint64_t base = offset_ - i;
  const detail::Utf8DecodeBlocks blocks = detail::ActiveKernels().decodeBlocks;
  while (i < n) {
    // Blocks of ASCII and two-byte sequences at once, by the kernel in force (the scalar width's
    // too); the rest one sequence at a time below.
    if (i > 0 && n - i > 4) {
      i = blocks(p, i, n, w, foreign);
      if (i == n) break;  // the last block ended the piece
    }
    char32_t ch;
    const int r = DecodeUtf8Sequence(p + i, n - i, ch);
    if (r < 0) {
      errorOffset_ = base + i;
      return false;
    }
    if (r == 0) {  // the sequence goes on in the next piece
      std::memcpy(pending_, p + i, n - i);
      pendingSize_ = n - i;
      offset_ = base + i;
      return true;
    }
    w = Emit(ch, w, foreign);
    i += static_cast<size_t>(r);
  }
  offset_ = base + n;
  return true;
}

bool Utf8Decoder::Finish() {
  const bool complete = pendingSize_ == 0;
  if (!complete) errorOffset_ = offset_;
  pendingSize_ = 0;
  offset_ = 0;
  return complete;
}

char* EncodeUtf8(std::string_view text, std::deque<char32_t>& foreign, char* w) {
  const auto& table = Utf8Table();
  const detail::Utf8EncodeBlocks encodeBlocks = detail::ActiveKernels().encodeBlocks;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size(); ++i) {
    if (encodeBlocks != nullptr && text.size() - i >= 64) {
      // Blocks of characters of one and two bytes at once; the rest one at a time below.
      i += encodeBlocks(bytes + i, text.size() - i, w, foreign);
      if (i == text.size()) break;
    }
    const char c = text[i];
    const auto b = static_cast<uint8_t>(c);
    if (c == kStandIn && !foreign.empty()) {
      w = PutUtf8(foreign.front(), w);
      foreign.pop_front();
    } else {
      std::memcpy(w, table[b].bytes, 3);
      w += table[b].size;
    }
  }
  return w;
}

void AppendUtf8(std::string_view text, std::deque<char32_t>& foreign, std::string& out) {
  // The output grows block by block, so that the zero fill of resize stays in cache and is
  // overwritten at once.
  constexpr size_t kBlock = size_t{1} << 14;
  for (size_t at = 0; at < text.size(); at += kBlock) {
    const std::string_view block = text.substr(at, kBlock);
    const size_t used = out.size();
    out.resize(used + EncodeRoom(block.size()));
    char* const end = EncodeUtf8(block, foreign, &out[used]);
    out.resize(static_cast<size_t>(end - out.data()));
  }
}

}  // namespace zoriven
