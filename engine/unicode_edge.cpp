// Windows-1251 <-> Unicode, with stand-ins for the characters the code page lacks.
#include "unicode_edge.h"

#include <array>
#include <cstring>

namespace zoriven {
namespace {

// The characters of the bytes 0x80 to 0xFF in Windows' code page 1251. 0x98 is unassigned.
constexpr char16_t kHighHalf[128] = {
    // x0    x1      x2      x3      x4      x5      x6      x7
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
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
};

// Reverse lookup: characters below U+0800 by table, the few above it by search.
struct Reverse {
  uint8_t low[0x800]{};  // 0 = no byte (only characters from U+0080 are looked up here)
  std::array<std::pair<char16_t, uint8_t>, 32> high{};
  size_t highCount = 0;
};

const Reverse& ReverseTable() {
  static const Reverse table = [] {
    Reverse r;
    for (unsigned b = 0x80; b < 0x100; ++b) {
      if (b == 0x98) continue;
      const char16_t ch = kHighHalf[b - 0x80];
      if (ch < 0x800) {
        r.low[ch] = static_cast<uint8_t>(b);
      } else {
        r.high[r.highCount++] = {ch, static_cast<uint8_t>(b)};
      }
    }
    return r;
  }();
  return table;
}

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
      if (ch < 0x80) {
        t[b] = {{static_cast<char>(ch), 0, 0}, 1};
      } else if (ch < 0x800) {
        t[b] = {{static_cast<char>(0xC0 | (ch >> 6)), static_cast<char>(0x80 | (ch & 0x3F)), 0}, 2};
      } else {
        t[b] = {{static_cast<char>(0xE0 | (ch >> 12)), static_cast<char>(0x80 | ((ch >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (ch & 0x3F))},
                3};
      }
    }
    return t;
  }();
  return table;
}

char* PutUtf8(char32_t ch, char* w) {
  if (ch < 0x80) {
    *w++ = static_cast<char>(ch);
  } else if (ch < 0x800) {
    *w++ = static_cast<char>(0xC0 | (ch >> 6));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (ch >> 12));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (ch >> 18));
    *w++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  }
  return w;
}

// Decodes one sequence from p[0, avail): its length, 0 if it is a valid but incomplete start,
// -1 if invalid.
int DecodeOne(const unsigned char* p, size_t avail, char32_t& ch) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    ch = lead;
    return 1;
  }
  int size;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead < 0xC2) return -1;          // continuation byte or overlong two-byte form
  if (lead < 0xE0) {
    size = 2;
    ch = lead & 0x1F;
  } else if (lead < 0xF0) {
    size = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // overlong
    if (lead == 0xED) hi = 0x9F;  // surrogates
  } else if (lead < 0xF5) {
    size = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // overlong
    if (lead == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < size; ++k) {
    if (static_cast<size_t>(k) >= avail) return 0;
    const unsigned char b = p[k];
    if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return -1;
    ch = (ch << 6) | (b & 0x3F);
  }
  return size;
}

}  // namespace

char32_t Cp1251ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kHighHalf[byte - 0x80]; }

int UnicodeToCp1251(char32_t ch) {
  if (ch < 0x80) return static_cast<int>(ch);
  const Reverse& r = ReverseTable();
  if (ch < 0x800) return r.low[ch] ? r.low[ch] : -1;
  for (size_t i = 0; i < r.highCount; ++i) {
    if (r.high[i].first == ch) return r.high[i].second;
  }
  return -1;
}

bool Utf8Decoder::Emit(char32_t ch, Cp1251Text& out, std::deque<char32_t>& foreign) {
  const int byte = UnicodeToCp1251(ch);
  if (byte >= 0) {
    out.push_back(static_cast<char>(byte));
  } else {
    out.push_back(kStandIn);
    foreign.push_back(ch);
  }
  return true;
}

bool Utf8Decoder::Decode(std::string_view piece, Cp1251Text& out, std::deque<char32_t>& foreign) {
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const size_t n = piece.size();
  size_t i = 0;
  // Complete a sequence that the previous piece began.
  while (pendingSize_ > 0 && i < n) {
    pending_[pendingSize_++] = p[i++];
    char32_t ch;
    const int r = DecodeOne(pending_, pendingSize_, ch);
    if (r < 0) {
      errorOffset_ = offset_;
      return false;
    }
    if (r > 0) {
      Emit(ch, out, foreign);
      offset_ += pendingSize_;
      pendingSize_ = 0;
    }
  }
  // offset_ is now the text offset of p[i].
  const uint64_t base = offset_ - i;
  const Reverse& reverse = ReverseTable();
  while (i < n) {
    // Runs of ASCII and of two-byte letters are the bulk of real text.
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    if (p[i] >= 0xC2 && p[i] < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      const char32_t ch = (char32_t{p[i] & 0x1Fu} << 6) | (p[i + 1] & 0x3Fu);
      if (reverse.low[ch]) {
        out.push_back(static_cast<char>(reverse.low[ch]));
      } else {
        Emit(ch, out, foreign);
      }
      i += 2;
      continue;
    }
    char32_t ch;
    const int r = DecodeOne(p + i, n - i, ch);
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
    Emit(ch, out, foreign);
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

void AppendUtf8(std::string_view text, std::deque<char32_t>& foreign, std::string& out) {
  const size_t start = out.size();
  out.resize(start + 4 * text.size());
  char* w = &out[start];
  const auto& table = Utf8Table();
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      *w++ = c;
    } else if (c == kStandIn && !foreign.empty()) {
      w = PutUtf8(foreign.front(), w);
      foreign.pop_front();
    } else {
      std::memcpy(w, table[b].bytes, 3);
      w += table[b].size;
    }
  }
  out.resize(static_cast<size_t>(w - out.data()));
}

}  // namespace zoriven
