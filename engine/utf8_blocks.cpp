// Block-at-a-time helpers of the UTF-8 edge. The tables come from the edge's own code page tables
// (kCp1251OfLowChar and the UTF-8 form of every byte by AppendUtf8) when first used, so they
// follow whatever those tables hold.
#include "utf8_blocks.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "simd_nibbles.h"
#include "unicode_edge.h"

namespace zoriven::detail {
namespace {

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
        const char b = kCp1251OfLowChar[((lead & 0x1Fu) << 6) | k];
        l.bytes[k] = static_cast<uint8_t>(b);
        any |= b != kStandIn;
      }
      if (any) t.push_back(l);
    }
    return t;
  }();
  return tables;
}

// Appends the originals of the stand-ins that end the two-byte sequences at the lanes of `lanes`
// (lane k is p[k]).
inline void KeepStandIns(const unsigned char* p, uint64_t lanes, std::deque<char32_t>& foreign) {
  for (; lanes != 0; lanes &= lanes - 1) {
    const size_t k = static_cast<size_t>(__builtin_ctzll(lanes));
    foreign.push_back(((p[k - 1] & 0x1Fu) << 6) | (p[k] & 0x3Fu));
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

ZORIVEN_AVX512 size_t Decode512(const unsigned char* p, size_t i, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const std::vector<Lead>& tables = DecodeTables();
  const __m512i standIn = _mm512_set1_epi8(kStandIn);
  const __m512i lead0 = _mm512_set1_epi8(static_cast<char>(0xC2));
  const __m512i leadCount = _mm512_set1_epi8(0x1E);
  const __m512i contLimit = _mm512_set1_epi8(-64);  // below it (signed): 0x80..0xBF
  char* w = wOut;
  while (n - i > 64) {
    const __m512i x = _mm512_loadu_si512(p + i);
    const uint64_t ascii = ~_mm512_movepi8_mask(x);
    if (ascii == ~uint64_t{0}) {  // ASCII: as it is
      _mm512_storeu_si512(w, x);
      w += 64;
      i += 64;
      continue;
    }
    const __m512i before = _mm512_loadu_si512(p + i - 1);
    const __m512i after = _mm512_loadu_si512(p + i + 1);
    const uint64_t cont = _mm512_cmplt_epi8_mask(x, contLimit);
    const uint64_t lead = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, lead0), leadCount);
    const size_t take = TakenLanes(ascii, lead, cont, _mm512_cmplt_epi8_mask(after, contLimit), 64);
    __m512i mapped = standIn;
    for (const Lead& l : tables) {
      const __mmask64 of = _mm512_mask_cmpeq_epi8_mask(cont, before, _mm512_set1_epi8(l.lead));
      if (of != 0) {
        mapped = _mm512_mask_permutexvar_epi8(mapped, of, x, _mm512_loadu_si512(l.bytes));
      }
    }
    KeepStandIns(p + i, _mm512_mask_cmpeq_epi8_mask(cont & Below(take), mapped, standIn), foreign);
    const __m512i out = _mm512_mask_blend_epi8(ascii, mapped, x);
    const uint64_t keep = (ascii | cont) & Below(take);
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, out));
    w += __builtin_popcountll(keep);
    i += take;
    if (take < 63) break;  // something else ahead: the careful code takes it
  }
  wOut = w;
  return i;
}

// The decode kernel of SSSE3 and AVX2: a character's byte is looked up by its lead byte's table,
// 16 entries at a time.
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
    KeepStandIns(p + i, standIns & cont & Below(take), foreign);
    const V out = O::Select(O::Greater(O::Zero(), x), mapped, x);  // ASCII lanes keep their byte
    Pack<O>(out, static_cast<uint32_t>((ascii | cont) & Below(take)), packing, w);
    i += take;
    if (take < O::kBytes - 1) break;  // something else ahead: the careful code takes it
  }
  wOut = w;
  return i;
}

ZORIVEN_SSSE3 size_t Decode128(const unsigned char* p, size_t i, size_t n, char*& w,
                               std::deque<char32_t>& foreign) {
  return NibbleDecode<Ops128>(p, i, n, w, foreign);
}

ZORIVEN_AVX2 size_t Decode256(const unsigned char* p, size_t i, size_t n, char*& w,
                              std::deque<char32_t>& foreign) {
  return NibbleDecode<Ops256>(p, i, n, w, foreign);
}

// The UTF-8 form of every byte of the code page, split for the kernels: the first two bytes and
// how many there are, or 3 for the characters of three bytes and more and for the stand-in byte,
// which are written one at a time. For the SSSE3 and AVX2 kernels the same in pieces of 16 by
// the byte's high half, the first byte XOR the byte and the size XOR 1, so that a piece left out
// (ASCII) reads as zero.
struct EncodeTables {
  uint8_t first[256], second[256], size[256];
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
      const bool short2 = utf8.size() <= 2 && static_cast<char>(b) != kStandIn;
      t.size[b] = static_cast<uint8_t>(short2 ? utf8.size() : 3);
      t.first[b] = static_cast<uint8_t>(utf8[0]);
      t.second[b] = utf8.size() > 1 ? static_cast<uint8_t>(utf8[1]) : 0;
    }
    for (unsigned high = 0; high < 16; ++high) {
      EncodeTables::Piece piece{};
      piece.high = high;
      bool any = false;
      for (unsigned low = 0; low < 16; ++low) {
        const unsigned b = high << 4 | low;
        piece.first[low] = static_cast<uint8_t>(t.first[b] ^ b);
        piece.second[low] = t.second[b];
        piece.size[low] = static_cast<uint8_t>(t.size[b] ^ 1);
        any |= (piece.first[low] | piece.second[low] | piece.size[low]) != 0;
      }
      if (any) t.pieces.push_back(piece);
    }
    return t;
  }();
  return tables;
}

// Writes the byte that stopped a block (a stand-in, or a character of three bytes or more) the
// careful way.
inline void PutOther(unsigned char c, std::deque<char32_t>& foreign, char*& w) {
  std::string one;  // at most four bytes: no allocation
  const char byte = static_cast<char>(c);
  AppendUtf8(std::string_view(&byte, 1), foreign, one);
  std::memcpy(w, one.data(), one.size());
  w += one.size();
}

ZORIVEN_AVX512 size_t Encode512(const unsigned char* s, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const EncodeTables& t = EncodeTablesOf();
  const Table512 first = Load512(t.first), second = Load512(t.second), size = Load512(t.size);
  const __m512i three = _mm512_set1_epi8(3);
  char* w = wOut;
  size_t i = 0;
  while (n - i >= 64) {
    const __m512i x = _mm512_loadu_si512(s + i);
    const __mmask64 high = _mm512_movepi8_mask(x);
    if (high == 0) {  // ASCII: as it is
      _mm512_storeu_si512(w, x);
      w += 64;
      i += 64;
      continue;
    }
    const __m512i sz = Lookup512(size, x, high);
    const uint64_t other = _mm512_cmpeq_epi8_mask(sz, three);
    const size_t take = other == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(other));
    PutPairs512(Lookup512(first, x, high), Lookup512(second, x, high),
                _mm512_maskz_mov_epi8(Below(take), sz), w);
    i += take;
    if (take < 64) PutOther(s[i++], foreign, w);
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
    if (take < O::kBytes) PutOther(s[i++], foreign, w);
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
#if ZORIVEN_X86_KERNELS
  return PickKernel<Utf8DecodeBlocks>(width, Decode128, Decode256, Decode512);
#else
  return nullptr;
#endif
}

Utf8EncodeBlocks Utf8EncodeKernel(VectorWidth width) {
#if ZORIVEN_X86_KERNELS
  return PickKernel<Utf8EncodeBlocks>(width, Encode128, Encode256, Encode512);
#else
  return nullptr;
#endif
}

}  // namespace zoriven::detail
