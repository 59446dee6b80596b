// SPDX-License-Identifier: GPL-3.0-or-later
// Block-at-a-time helpers of the UTF-8 edge. The tables come from the edge's own code page tables
// (kCp1251OfLowChar and the UTF-8 form of every byte by AppendUtf8) when first used, so they
// follow whatever those tables hold.
#include "utf8_blocks.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "simd/simd_nibbles.h"
#include "unicode_edge.h"

namespace zoriven::detail {
namespace {

// What a byte of UTF-8 gives, knowing the byte before it, for text made of one- and two-byte
// sequences (ASCII, Cyrillic and the rest below U+0800): ASCII gives itself, a lead byte nothing,
// a continuation byte the character that it ends. Indexed by the two bytes {before, byte} read as
// one uint16_t (one load from the text). Bits 0-7: the
// Windows-1251 byte; bit 8: it is written; bit 9: a stand-in; bit 10: anything else (a longer or
// broken sequence), for which the careful decoder takes over.
constexpr uint16_t kWrites = 1u << 8, kStandInFlag = 1u << 9, kOther = 1u << 10;

const std::vector<uint16_t>& ShortSequenceTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(256 * 256);
    for (unsigned before = 0; before < 256; ++before) {
      const bool afterLead = before - 0xC2u < 0x1Eu;
      for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t cell = kOther;
        if (byte < 0x80 && !afterLead) {
          cell = static_cast<uint16_t>(byte | kWrites);
        } else if (byte - 0xC2u < 0x1Eu && !afterLead) {
          cell = 0;
        }
        const unsigned char pair[2] = {static_cast<unsigned char>(before),
                                       static_cast<unsigned char>(byte)};
        char32_t ch;
        if (afterLead && DecodeUtf8Sequence(pair, 2, ch) == 2) {  // a whole two-byte sequence
          const auto mapped = static_cast<uint8_t>(kCp1251OfLowChar[ch]);
          cell = static_cast<uint16_t>(mapped | kWrites | (mapped == 0x98 ? kStandInFlag : 0));
        }
        uint16_t index;
        std::memcpy(&index, pair, 2);
        t[index] = cell;
      }
    }
    return t;
  }();
  return table;
}

// Appends the character of the two-byte sequence at p, for which a stand-in was written.
inline void KeepStandIn(const unsigned char* p, std::deque<char32_t>& foreign) {
  char32_t ch = 0;
  DecodeUtf8Sequence(p, 2, ch);
  foreign.push_back(ch);
}

// Decodes p[begin, end) if it holds only one- and two-byte sequences, whole, and p[begin - 1]
// ends a sequence. Each byte's output depends only on it and the byte before, so there is no
// chain from one character to the next and no branch between letters and spaces. Returns the end
// of the output, or null, keeping nothing, if the block holds anything else.
char* DecodeShortSequences(const unsigned char* p, size_t begin, size_t end, char* w,
                           std::deque<char32_t>& foreign) {
  const uint16_t* table = ShortSequenceTable().data();
  const size_t foreignBefore = foreign.size();
  uint32_t other = 0;
  for (size_t j = begin; j < end; ++j) {
    uint16_t pair;
    std::memcpy(&pair, p + j - 1, 2);
    const uint32_t cell = table[pair];
    if (cell & kStandInFlag) KeepStandIn(p + j - 1, foreign);
    other |= cell;
    *w = static_cast<char>(cell);
    w += (cell >> 8) & 1;
  }
  // A lead byte at the end has its sequence cut: also for the careful decoder.
  if ((other & kOther) || p[end - 1] - 0xC2u < 0x1Eu) {
    foreign.resize(foreignBefore);
    return nullptr;
  }
  return w;
}

// The decode kernel of the scalar width (and of SSSE3, whose vector kernel cost more than this):
// blocks up to the next byte that starts a longer sequence (or an invalid one), at most 4096
// bytes each, by the table above. A block that holds something odd is decoded sequence by
// sequence up to it, where the caller's careful code takes over.
size_t DecodeScalar(const unsigned char* p, size_t i, size_t n, char*& w,
                    std::deque<char32_t>& foreign) {
  constexpr size_t kBlock = 4096;
  for (;;) {
    const size_t limit = n - i > kBlock ? i + kBlock : n;
    size_t end = i;
    while (end < limit && p[end] < 0xE0) ++end;
    const size_t scanned = end;
    if (end > i && p[end - 1] - 0xC2u < 0x1Eu) --end;  // leave a two-byte sequence whole
    if (end == i) return i;
    if (char* decoded = DecodeShortSequences(p, i, end, w, foreign)) {
      w = decoded;
      i = end;
      if (scanned == limit && limit < n) continue;  // a full block: the next one
      return i;
    }
    // Something odd in it: the sequences before it one at a time, by the one codec.
    while (i < end) {
      char32_t ch;
      const int r = DecodeUtf8Sequence(p + i, n - i, ch);
      if (r <= 0) return i;
      const char b = kCp1251OfLowChar[ch];  // below U+0800: the sequence starts below 0xE0
      if (b == kStandIn) foreign.push_back(ch);
      *w++ = b;
      i += static_cast<size_t>(r);
    }
  }
}

#if ZORIVEN_X86_KERNELS

using namespace x86;

// For each lead byte of a two-byte sequence whose characters the code page has any of, the byte of
// each of its 64 characters (the stand-in where the code page has none).
struct Lead {
  uint8_t lead;
  uint8_t bytes[64];
};

const std::vector<Lead>& DecodeTables() {
  static const std::vector<Lead> tables = [] {
    std::vector<Lead> t;
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
      Lead l{};
      l.lead = static_cast<uint8_t>(lead);
      bool any = false;
      for (unsigned k = 0; k < 64; ++k) {
        const unsigned char sequence[2] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(0x80 | k)};
        char32_t ch = 0;
        DecodeUtf8Sequence(sequence, 2, ch);
        const char b = kCp1251OfLowChar[ch];
        l.bytes[k] = static_cast<uint8_t>(b);
        any |= b != kStandIn;
      }
      if (any) t.push_back(l);
    }
    return t;
  }();
  return tables;
}

// The same by pairs of lead bytes (an even lead and the next), for the AVX-512 kernel: 128 bytes
// each, indexed by the continuation byte's low six bits and, as bit 6, the lead's lowest bit.
struct LeadPair {
  uint8_t lead;  // the even one
  uint8_t bytes[128];
};

const std::vector<LeadPair>& DecodePairTables() {
  static const std::vector<LeadPair> pairs = [] {
    std::vector<LeadPair> t;
    for (const Lead& l : DecodeTables()) {
      const auto even = static_cast<uint8_t>(l.lead & 0xFE);
      if (t.empty() || t.back().lead != even) {
        LeadPair pair{};
        pair.lead = even;
        std::memset(pair.bytes, kStandIn, sizeof pair.bytes);
        t.push_back(pair);
      }
      std::memcpy(t.back().bytes + (l.lead & 1) * 64, l.bytes, 64);
    }
    return t;
  }();
  return pairs;
}

// Appends the originals of the stand-ins of the two-byte sequences that start at the lanes of
// `lanes` (lane k is p[k]).
inline void KeepStandIns(const unsigned char* p, uint64_t lanes, std::deque<char32_t>& foreign) {
  for (; lanes != 0; lanes &= lanes - 1) {
    KeepStandIn(p + __builtin_ctzll(lanes), foreign);
  }
}

// How many lanes of a block of `width` decode at once: up to the first that is neither ASCII nor
// part of a whole two-byte sequence, and never ending on a lead byte. p[-1] ends a sequence, so a
// continuation byte needs its lead in the block.
inline size_t TakenLanes(uint64_t ascii, uint64_t lead, uint64_t cont, uint64_t contNext,
                         unsigned width) {
  const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  const uint64_t bad = ~(ascii | (lead & contNext) | (cont & (lead << 1))) & all;
  size_t take = bad == 0 ? width : static_cast<size_t>(__builtin_ctzll(bad));
  if (take > 0 && ((lead >> (take - 1)) & 1)) --take;  // a sequence that goes on past the block
  return take;
}

inline uint64_t Below(size_t lanes) {
  return lanes >= 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1;
}

// The byte of each character U+2000 to U+203F (UTF-8 E2 80 xx: dashes, quotes, the ellipsis),
// indexed by the sequence's last byte; 0 where the code page has none (no character there is
// U+0000's byte), which the kernel leaves to the careful code.
const std::array<uint8_t, 64>& PunctuationTable() {
  static const std::array<uint8_t, 64> table = [] {
    std::array<uint8_t, 64> t{};
    for (unsigned k = 0; k < 64; ++k) {
      const unsigned char sequence[3] = {0xE2, 0x80, static_cast<unsigned char>(0x80 | k)};
      char32_t ch = 0;
      DecodeUtf8Sequence(sequence, 3, ch);
      const int byte = UnicodeToCp1251(ch);
      t[k] = static_cast<uint8_t>(byte > 0 ? byte : 0);
    }
    return t;
  }();
  return table;
}

// Copies the four blocks at s[i] as they are, advancing i and w, if they are all ASCII. Otherwise
// the next four blocks (counted down in `mixed`) go through the kernel's general path, which also
// takes ASCII: mixed text then costs no branch on each block that the processor would guess wrong
// half the time.
ZORIVEN_AVX512 inline bool CopiedAscii(const unsigned char* s, size_t& i, size_t n, char*& w,
                                       unsigned& mixed) {
  if (mixed > 0) {
    --mixed;
    return false;
  }
  if (n - i >= 256) {
    const __m512i any = _mm512_or_si512(
        _mm512_or_si512(_mm512_loadu_si512(s + i), _mm512_loadu_si512(s + i + 64)),
        _mm512_or_si512(_mm512_loadu_si512(s + i + 128), _mm512_loadu_si512(s + i + 192)));
    if (_mm512_movepi8_mask(any) == 0) {
      for (unsigned k = 0; k < 256; k += 64) {
        _mm512_storeu_si512(w + k, _mm512_loadu_si512(s + i + k));
      }
      w += 256;
      i += 256;
      return true;
    }
  }
  mixed = 3;
  return false;
}

// Each character is written at the lane of its sequence's first byte, looked up with the bytes
// after it, so that a block goes whole even where a sequence goes on into the next block (which
// then steps over the bytes that end it): the next block's place does not wait for this block's
// result, and the blocks overlap in the processor.
ZORIVEN_AVX512 size_t Decode512(const unsigned char* p, size_t i, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const std::vector<LeadPair>& pairs = DecodePairTables();
  const __m512i bit6 = _mm512_set1_epi8(0x40), notOne = _mm512_set1_epi8(-2);
  const __m512i punct = _mm512_loadu_si512(PunctuationTable().data());
  const __m512i standIn = _mm512_set1_epi8(kStandIn);
  const __m512i lead0 = _mm512_set1_epi8(static_cast<char>(0xC2));
  const __m512i leadCount = _mm512_set1_epi8(0x1E);
  const __m512i contLimit = _mm512_set1_epi8(-64);  // below it (signed): 0x80..0xBF
  const __m512i e2 = _mm512_set1_epi8(static_cast<char>(0xE2));
  const __m512i x80 = _mm512_set1_epi8(static_cast<char>(0x80));
  char* w = wOut;
  uint64_t carried = 0;  // the lanes that end a sequence the last block began (p[i - 1] ends one)
  unsigned mixed = 0;    // blocks left to go the general way before looking for ASCII again
  while (n - i > 64) {
    // ASCII as it is (nothing is carried then, or lane 0 would not be ASCII).
    if (CopiedAscii(p, i, n, w, mixed)) continue;
    const __m512i x = _mm512_loadu_si512(p + i);
    const uint64_t ascii = ~_mm512_movepi8_mask(x);
    const __m512i after = _mm512_loadu_si512(p + i + 1);
    // Two ahead: the last lane reads p[i + 65], which may lie past the text.
    const __m512i after2 =
        _mm512_maskz_loadu_epi8(n - i > 65 ? ~uint64_t{0} : Below(n - i - 2), p + i + 2);
    // Two-byte sequences, whole; and E2 80 xx whose character the code page has.
    const uint64_t leads = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, lead0), leadCount) &
                           _mm512_cmplt_epi8_mask(after, contLimit);
    const __m512i punctuation = _mm512_permutex2var_epi8(punct, after2, punct);
    const uint64_t starts3 = _mm512_cmpeq_epi8_mask(x, e2) & _mm512_cmpeq_epi8_mask(after, x80) &
                             _mm512_cmplt_epi8_mask(after2, contLimit) &
                             _mm512_test_epi8_mask(punctuation, punctuation);
    const uint64_t starts = ascii | leads | starts3;
    const uint64_t bad = ~(starts | leads << 1 | starts3 << 1 | starts3 << 2 | carried);
    const size_t take = bad == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(bad));
    __m512i mapped = _mm512_mask_mov_epi8(standIn, starts3, punctuation);
    // A continuation byte's bit 6 is clear: the lead's lowest bit goes there.
    const __m512i index =
        _mm512_ternarylogic_epi32(after, _mm512_slli_epi16(x, 6), bit6, 0xF8);  // a | (b & c)
    const __m512i evenLead = _mm512_and_si512(x, notOne);
    for (const LeadPair& l : pairs) {
      // Each table's lookup on its own, so that only the blends wait for one another.
      const __mmask64 of = _mm512_mask_cmpeq_epi8_mask(leads, evenLead, _mm512_set1_epi8(l.lead));
      const __m512i bytes = _mm512_permutex2var_epi8(_mm512_loadu_si512(l.bytes), index,
                                                     _mm512_loadu_si512(l.bytes + 64));
      mapped = _mm512_mask_blend_epi8(of, mapped, bytes);
    }
    const uint64_t keep = starts & Below(take);
    KeepStandIns(p + i, _mm512_mask_cmpeq_epi8_mask(leads & keep, mapped, standIn), foreign);
    const __m512i out = _mm512_mask_blend_epi8(ascii, mapped, x);
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, out));
    w += __builtin_popcountll(keep);
    if (bad != 0) {  // something else ahead: the careful code takes it
      i += take;
      carried = 0;
      break;
    }
    i += 64;
    carried = leads >> 63 | starts3 >> 63 | starts3 >> 62;
  }
  wOut = w;
  return i + static_cast<size_t>(__builtin_popcountll(carried));
}

// The decode kernel of AVX2: a character's byte is looked up by its lead byte's table, 16 entries
// at a time. (Run 16 bytes at a time with SSSE3 it was slower than the scalar kernel.)
template <class O>
ZORIVEN_NIBBLE_TEMPLATE size_t NibbleDecode(const unsigned char* p, size_t i, size_t n, char*& wOut,
                                            std::deque<char32_t>& foreign) {
  using V = typename O::V;
  const std::vector<Lead>& tables = DecodeTables();
  const PackingTables& packing = Packing();
  const V standIn = O::Set1(kStandIn);
  const V lead0 = O::Set1(0xC2);
  const V leadLast = O::Set1(0x1D);
  const V contLimit = O::Set1(-64);  // below it (signed): 0x80..0xBF
  const V low6 = O::Set1(0x3F);
  char* w = wOut;
  while (n - i > O::kBytes) {
    const V x = O::Load(p + i);
    const uint32_t ascii = O::HighBits(x) ^ O::kAllLanes;
    if (ascii == O::kAllLanes) {  // ASCII: as it is
      O::Store(w, x);
      w += O::kBytes;
      i += O::kBytes;
      continue;
    }
    const V before = O::Load(p + i - 1);
    const V after = O::Load(p + i + 1);
    const V contLanes = O::Greater(contLimit, x);
    const uint32_t cont = O::HighBits(contLanes);
    const uint32_t contNext = O::HighBits(O::Greater(contLimit, after));
    const V sinceLead = O::Sub(x, lead0);
    const uint32_t lead = O::HighBits(O::Equal(O::MinUnsigned(sinceLead, leadLast), sinceLead));
    const size_t take = TakenLanes(ascii, lead, cont, contNext, O::kBytes);
    const V index = O::And(x, low6);
    V mapped = standIn;
    for (const Lead& l : tables) {
      const V of = O::And(O::Equal(before, O::Set1(l.lead)), contLanes);
      if (O::HighBits(of) == 0) continue;
      V bytes = O::Zero();
      for (unsigned q = 0; q < 4; ++q) {
        bytes = O::Or(bytes, FromPiece<O>(l.bytes + 16 * q, PieceIndex<O>(index, q)));
      }
      mapped = O::Select(of, bytes, mapped);
    }
    const uint32_t standIns = O::HighBits(O::Equal(mapped, standIn));
    // A continuation byte in the block has its lead in the block, one lane before.
    KeepStandIns(p + i, (standIns & cont & Below(take)) >> 1, foreign);
    const V out = O::Select(O::Greater(O::Zero(), x), mapped, x);  // ASCII lanes keep their byte
    Pack<O>(out, static_cast<uint32_t>((ascii | cont) & Below(take)), packing, w);
    i += take;
    if (take < O::kBytes - 1) break;  // something else ahead: the careful code takes it
  }
  wOut = w;
  return i;
}

ZORIVEN_AVX2 size_t Decode256(const unsigned char* p, size_t i, size_t n, char*& w,
                              std::deque<char32_t>& foreign) {
  return NibbleDecode<Ops256>(p, i, n, w, foreign);
}

// The UTF-8 form of every byte of the code page, split for the kernels: its bytes, how many there
// are, and the size the kernels go by, which is 4 for the stand-in byte (written one at a time,
// with its original). For the SSSE3 and AVX2 kernels, which write one and two bytes only, the
// same in pieces of 16 by the byte's high half, the first byte XOR the byte and the size (3 for
// three bytes and more) XOR 1, so that a piece left out (ASCII) reads as zero.
struct EncodeTables {
  uint8_t first[256], second[256], third[256], length[256], size[256];
  struct Piece {
    unsigned high;
    uint8_t first[16], second[16], size[16];
  };
  std::vector<Piece> pieces;
};

const EncodeTables& EncodeTablesOf() {
  static const EncodeTables tables = [] {
    EncodeTables t{};
    std::deque<char32_t> none;
    for (unsigned b = 0; b < 256; ++b) {
      std::string utf8;
      AppendUtf8(std::string(1, static_cast<char>(b)), none, utf8);
      t.length[b] = static_cast<uint8_t>(utf8.size());
      utf8.resize(3);  // the code page's characters lie below U+10000
      t.first[b] = static_cast<uint8_t>(utf8[0]);
      t.second[b] = static_cast<uint8_t>(utf8[1]);
      t.third[b] = static_cast<uint8_t>(utf8[2]);
      t.size[b] = static_cast<char>(b) == kStandIn ? 4 : t.length[b];
    }
    for (unsigned high = 0; high < 16; ++high) {
      EncodeTables::Piece piece{};
      piece.high = high;
      bool any = false;
      for (unsigned low = 0; low < 16; ++low) {
        const unsigned b = high << 4 | low;
        piece.first[low] = static_cast<uint8_t>(t.first[b] ^ b);
        piece.second[low] = t.size[b] == 2 ? t.second[b] : 0;
        piece.size[low] = static_cast<uint8_t>((t.size[b] > 2 ? 3 : t.size[b]) ^ 1);
        any |= (piece.first[low] | piece.second[low] | piece.size[low]) != 0;
      }
      if (any) t.pieces.push_back(piece);
    }
    return t;
  }();
  return tables;
}

// Writes the byte that stopped a block (a stand-in; for the AVX2 kernel also a character of three
// bytes) one at a time, as AppendUtf8 does.
inline void PutOther(unsigned char c, const EncodeTables& t, std::deque<char32_t>& foreign,
                     char*& w) {
  if (static_cast<char>(c) == kStandIn && !foreign.empty()) {
    w = PutUtf8(foreign.front(), w);
    foreign.pop_front();
    return;
  }
  w[0] = static_cast<char>(t.first[c]);
  w[1] = static_cast<char>(t.second[c]);
  w[2] = static_cast<char>(t.third[c]);
  w += t.length[c];
}

// Where each lane of the three vectors that the outputs of 64 bytes of up to three bytes each
// spread over takes its byte from: lane L of vector m is output j = (64 m + L) % 3 of byte
// k = (64 m + L) / 3.
struct TripleSpread {
  uint8_t byte[3][64];    // k
  uint8_t pairs[3][64];   // k, or 64 + k for the second output (an index into {first, second})
  uint8_t output[3][64];  // j
  uint64_t third[3];      // the lanes that take the third output
};

const TripleSpread& TripleSpreadOf() {
  static const TripleSpread spread = [] {
    TripleSpread t{};
    for (unsigned m = 0; m < 3; ++m) {
      for (unsigned lane = 0; lane < 64; ++lane) {
        const unsigned g = 64 * m + lane, k = g / 3, j = g % 3;
        t.byte[m][lane] = static_cast<uint8_t>(k);
        t.pairs[m][lane] = static_cast<uint8_t>(j == 1 ? 64 + k : k);
        t.output[m][lane] = static_cast<uint8_t>(j);
        if (j == 2) t.third[m] |= uint64_t{1} << lane;
      }
    }
    return t;
  }();
  return spread;
}

// Writes, for each of 64 bytes in order, the first n[k] (0 to 3) of o0[k], o1[k], o2[k]. Stores
// 64 bytes three times: `w` needs room for 192.
ZORIVEN_AVX512 inline void PutTriples512(__m512i o0, __m512i o1, __m512i o2, __m512i n,
                                         const TripleSpread& t, char*& w) {
  for (unsigned m = 0; m < 3; ++m) {
    const __m512i byte = _mm512_loadu_si512(t.byte[m]);
    const __m512i from01 = _mm512_permutex2var_epi8(o0, _mm512_loadu_si512(t.pairs[m]), o1);
    const __m512i from2 = _mm512_permutex2var_epi8(o2, byte, o2);
    const __m512i lanes = _mm512_mask_blend_epi8(t.third[m], from01, from2);
    const __mmask64 keep = _mm512_cmpgt_epu8_mask(_mm512_permutex2var_epi8(n, byte, n),
                                                  _mm512_loadu_si512(t.output[m]));
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, lanes));
    w += __builtin_popcountll(keep);
  }
}

// The upper half (0x80 to 0xFF) of a 256-byte table, looked up by bytes at or above 0x80.
struct UpperHalf512 {
  __m512i q2, q3;
};
ZORIVEN_AVX512 inline UpperHalf512 LoadUpper512(const uint8_t* t) {
  return {_mm512_loadu_si512(t + 128), _mm512_loadu_si512(t + 192)};
}
ZORIVEN_AVX512 inline __m512i LookupUpper512(const UpperHalf512& t, __m512i x) {
  return _mm512_permutex2var_epi8(t.q2, x, t.q3);
}

ZORIVEN_AVX512 size_t Encode512(const unsigned char* s, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const EncodeTables& t = EncodeTablesOf();
  const TripleSpread& spread = TripleSpreadOf();
  // ASCII gives itself, one byte: only the upper halves of the tables are looked up.
  const UpperHalf512 first = LoadUpper512(t.first), second = LoadUpper512(t.second);
  const UpperHalf512 third = LoadUpper512(t.third), size = LoadUpper512(t.size);
  const __m512i one = _mm512_set1_epi8(1), four = _mm512_set1_epi8(4);
  char* w = wOut;
  size_t i = 0;
  unsigned mixed = 0;  // blocks left to go the general way before looking for ASCII again
  while (n - i >= 64) {
    if (CopiedAscii(s, i, n, w, mixed)) continue;  // ASCII: as it is
    const __m512i x = _mm512_loadu_si512(s + i);
    const __mmask64 high = _mm512_movepi8_mask(x);
    const __m512i sz = _mm512_mask_blend_epi8(high, one, LookupUpper512(size, x));
    const uint64_t other = _mm512_cmpeq_epi8_mask(sz, four);
    // The block goes whole unless it holds a stand-in; a branch rather than a computed length,
    // so that the next block's place does not wait for this one's lookups.
    size_t take = 64;
    __m512i taken = sz;
    if (__builtin_expect(other != 0, 0)) {
      take = static_cast<size_t>(__builtin_ctzll(other));
      taken = _mm512_maskz_mov_epi8(Below(take), sz);
    }
    // The second and third bytes of a lane are written only where its size reaches them.
    const __m512i o0 = _mm512_mask_blend_epi8(high, x, LookupUpper512(first, x));
    const __m512i o1 = LookupUpper512(second, x);
    // Three bytes a lane: dashes and quotes are frequent enough in text for a choice between
    // this and pairs to cost more in wrong guesses than it saves.
    PutTriples512(o0, o1, LookupUpper512(third, x), taken, spread, w);
    if (__builtin_expect(other != 0, 0)) {
      i += take;
      PutOther(s[i++], t, foreign, w);
    } else {
      i += 64;
    }
  }
  wOut = w;
  return i;
}

// The encode kernel of SSSE3 and AVX2.
template <class O>
ZORIVEN_NIBBLE_TEMPLATE size_t NibbleEncode(const unsigned char* s, size_t n, char*& wOut,
                                            std::deque<char32_t>& foreign) {
  using V = typename O::V;
  const EncodeTables& t = EncodeTablesOf();
  const PackingTables& packing = Packing();
  const V zero = O::Zero(), one = O::Set1(1), three = O::Set1(3), lanes = O::Lanes();
  char* w = wOut;
  size_t i = 0;
  while (n - i >= O::kBytes) {
    const V x = O::Load(s + i);
    if (O::HighBits(x) == 0) {  // ASCII: as it is
      O::Store(w, x);
      w += O::kBytes;
      i += O::kBytes;
      continue;
    }
    V a = zero, b = zero, sz = zero;
    for (const EncodeTables::Piece& piece : t.pieces) {
      const V at = PieceIndex<O>(x, piece.high);
      a = O::Or(a, FromPiece<O>(piece.first, at));
      b = O::Or(b, FromPiece<O>(piece.second, at));
      sz = O::Or(sz, FromPiece<O>(piece.size, at));
    }
    a = O::Xor(a, x);
    sz = O::Xor(sz, one);
    const uint32_t other = O::HighBits(O::Equal(sz, three));
    const size_t take = other == 0 ? O::kBytes : static_cast<size_t>(__builtin_ctz(other));
    const V taken = O::Greater(O::Set1(static_cast<int>(take)), lanes);
    PutPairs<O>(a, b, O::And(sz, taken), packing, w);
    i += take;
    if (take < O::kBytes) PutOther(s[i++], t, foreign, w);
  }
  wOut = w;
  return i;
}

ZORIVEN_SSSE3 size_t Encode128(const unsigned char* s, size_t n, char*& w,
                               std::deque<char32_t>& foreign) {
  return NibbleEncode<Ops128>(s, n, w, foreign);
}

ZORIVEN_AVX2 size_t Encode256(const unsigned char* s, size_t n, char*& w,
                              std::deque<char32_t>& foreign) {
  return NibbleEncode<Ops256>(s, n, w, foreign);
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

size_t AsciiRun(const char* s, size_t n) {
  size_t i = 0;
#if ZORIVEN_X86_KERNELS && defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int high = _mm_movemask_epi8(v);
    if (high != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#endif
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

Utf8DecodeBlocks Utf8DecodeKernel(VectorWidth width) {
  if (!WidthSupported(width)) return nullptr;
#if ZORIVEN_X86_KERNELS
  if (const auto kernel = PickKernel<Utf8DecodeBlocks>(width, nullptr, Decode256, Decode512)) {
    return kernel;
  }
#endif
  return DecodeScalar;
}

Utf8EncodeBlocks Utf8EncodeKernel(VectorWidth width) {
#if ZORIVEN_X86_KERNELS
  return PickKernel<Utf8EncodeBlocks>(width, Encode128, Encode256, Encode512);
#else
  static_cast<void>(width);  // no vector kernels on this processor
  return nullptr;
#endif
}

}  // namespace zoriven::detail
