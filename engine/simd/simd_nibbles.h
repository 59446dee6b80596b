// SPDX-License-Identifier: GPL-3.0-or-later
// The vector widths that look tables up 16 entries at a time with a byte shuffle (pshufb): SSSE3,
// 16 bytes at once, and AVX2, 32 bytes at once in two halves of 16. Their kernels are written as
// templates over a width's operations (Ops128, Ops256), with the helpers below: the UTF-8 encoder
// at both widths, the pass (transliterate_nibbles.cpp) and the UTF-8 decoder (utf8_blocks.cpp) at
// AVX2 only, as at 16 bytes they were slower than their scalar code.
//
// How each width gets its instructions: only the operations and the kernels' entry points carry
// the width's target attribute. The templates carry none and are always inlined, so each is
// compiled inside the entry point of its width, with that width's instructions. (A template cannot
// take its target attribute from its parameter, and an SSSE3 kernel compiled for AVX2 would not
// run where only SSSE3 is.) A 256-bit vector may not be handed to or from a function compiled
// without AVX, such as a template before it is inlined, so Ops256 wraps it in a struct.
#pragma once

#include "simd_x86.h"

#if ZORIVEN_X86_KERNELS

#include <array>
#include <cstddef>
#include <cstdint>

// A template of the nibble widths: no target attribute of its own, compiled into the entry point
// of its width (see above).
#define ZORIVEN_NIBBLE_TEMPLATE __attribute__((always_inline)) inline

namespace zoriven::detail::x86 {

// Lane k holds k.
alignas(32) inline constexpr uint8_t kLaneNumbers[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                         11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// SSSE3: 16 bytes at a time.
struct Ops128 {
  using V = __m128i;
  static constexpr unsigned kBytes = 16;
  static constexpr uint32_t kAllLanes = 0xFFFF;
  static constexpr unsigned kHalves = 1;

  ZORIVEN_SSSE3 static V Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  ZORIVEN_SSSE3 static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // A 16-entry table.
  ZORIVEN_SSSE3 static V Piece(const uint8_t* t) { return Load(t); }
  ZORIVEN_SSSE3 static V Lanes() { return Load(kLaneNumbers); }
  ZORIVEN_SSSE3 static V Zero() { return _mm_setzero_si128(); }
  ZORIVEN_SSSE3 static V Set1(int c) { return _mm_set1_epi8(static_cast<char>(c)); }
  ZORIVEN_SSSE3 static V Or(V a, V b) { return _mm_or_si128(a, b); }
  ZORIVEN_SSSE3 static V And(V a, V b) { return _mm_and_si128(a, b); }
  ZORIVEN_SSSE3 static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  ZORIVEN_SSSE3 static V Sub(V a, V b) { return _mm_sub_epi8(a, b); }
  ZORIVEN_SSSE3 static V AddSaturated(V a, V b) { return _mm_adds_epu8(a, b); }
  ZORIVEN_SSSE3 static V MinUnsigned(V a, V b) { return _mm_min_epu8(a, b); }
  ZORIVEN_SSSE3 static V Equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  ZORIVEN_SSSE3 static V Greater(V a, V b) { return _mm_cmpgt_epi8(a, b); }  // signed
  ZORIVEN_SSSE3 static uint32_t HighBits(V v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(v));
  }
  // t[i] for each index byte i below 16, zero for one with its high bit set.
  ZORIVEN_SSSE3 static V Shuffle(V t, V i) { return _mm_shuffle_epi8(t, i); }
  // `a` where the mask's byte is all ones, `b` where it is zero (blendv is SSE4.1).
  ZORIVEN_SSSE3 static V Select(V mask, V a, V b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // The bytes of the low (high) halves of a and b, interleaved.
  ZORIVEN_SSSE3 static V UnpackLow(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  ZORIVEN_SSSE3 static V UnpackHigh(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  ZORIVEN_SSSE3 static __m128i Half(V v, unsigned) { return v; }
};

// AVX2: 32 bytes at a time, in two halves of 16 for the shuffles and the unpacks.
struct Ops256 {
  struct V {
    __m256i v;
  };
  static constexpr unsigned kBytes = 32;
  static constexpr uint32_t kAllLanes = 0xFFFFFFFF;
  static constexpr unsigned kHalves = 2;

  ZORIVEN_AVX2 static V Load(const void* p) {
    return {_mm256_loadu_si256(static_cast<const __m256i*>(p))};
  }
  ZORIVEN_AVX2 static void Store(void* p, V v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v.v);
  }
  // A 16-entry table in both halves.
  ZORIVEN_AVX2 static V Piece(const uint8_t* t) {
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)))};
  }
  ZORIVEN_AVX2 static V Lanes() { return Load(kLaneNumbers); }
  ZORIVEN_AVX2 static V Zero() { return {_mm256_setzero_si256()}; }
  ZORIVEN_AVX2 static V Set1(int c) { return {_mm256_set1_epi8(static_cast<char>(c))}; }
  ZORIVEN_AVX2 static V Or(V a, V b) { return {_mm256_or_si256(a.v, b.v)}; }
  ZORIVEN_AVX2 static V And(V a, V b) { return {_mm256_and_si256(a.v, b.v)}; }
  ZORIVEN_AVX2 static V Xor(V a, V b) { return {_mm256_xor_si256(a.v, b.v)}; }
  ZORIVEN_AVX2 static V Sub(V a, V b) { return {_mm256_sub_epi8(a.v, b.v)}; }
  ZORIVEN_AVX2 static V AddSaturated(V a, V b) { return {_mm256_adds_epu8(a.v, b.v)}; }
  ZORIVEN_AVX2 static V MinUnsigned(V a, V b) { return {_mm256_min_epu8(a.v, b.v)}; }
  ZORIVEN_AVX2 static V Equal(V a, V b) { return {_mm256_cmpeq_epi8(a.v, b.v)}; }
  ZORIVEN_AVX2 static V Greater(V a, V b) { return {_mm256_cmpgt_epi8(a.v, b.v)}; }
  ZORIVEN_AVX2 static uint32_t HighBits(V v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v.v));
  }
  // In each half, t[i] for each index byte i below 16 (of the same half's table), zero for one
  // with its high bit set.
  ZORIVEN_AVX2 static V Shuffle(V t, V i) { return {_mm256_shuffle_epi8(t.v, i.v)}; }
  ZORIVEN_AVX2 static V Select(V mask, V a, V b) { return {_mm256_blendv_epi8(b.v, a.v, mask.v)}; }
  // In each half, the bytes of its low (high) halves of a and b, interleaved.
  ZORIVEN_AVX2 static V UnpackLow(V a, V b) { return {_mm256_unpacklo_epi8(a.v, b.v)}; }
  ZORIVEN_AVX2 static V UnpackHigh(V a, V b) { return {_mm256_unpackhi_epi8(a.v, b.v)}; }
  ZORIVEN_AVX2 static __m128i Half(V v, unsigned h) {
    return h == 0 ? _mm256_castsi256_si128(v.v) : _mm256_extracti128_si256(v.v, 1);
  }
};

// For each 8-bit mask, the shuffle that packs the bytes it selects of 8 to the front, and how many
// it selects (a table: the SSSE3 width cannot count on popcnt).
struct PackingTables {
  uint64_t shuffle[256];
  uint8_t count[256];
};

inline const PackingTables& Packing() {
  static const PackingTables tables = [] {
    PackingTables t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
      uint64_t shuffle = 0x8080808080808080u;
      unsigned k = 0;
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (mask >> bit & 1) {
          shuffle &= ~(uint64_t{0xFF} << (8 * k));
          shuffle |= uint64_t{bit} << (8 * k);
          ++k;
        }
      }
      t.shuffle[mask] = shuffle;
      t.count[mask] = static_cast<uint8_t>(k);
    }
    return t;
  }();
  return tables;
}

// Writes the bytes of 16 that `keep` selects, in order. Stores 8 bytes twice.
ZORIVEN_SSSE3 inline void Pack16(__m128i v, uint32_t keep, const PackingTables& packing, char*& w) {
  const unsigned lo = keep & 0xFF, hi = keep >> 8 & 0xFF;
  const __m128i shuffle =
      _mm_set_epi64x(static_cast<long long>(packing.shuffle[hi] + 0x0808080808080808u),
                     static_cast<long long>(packing.shuffle[lo]));
  const __m128i packed = _mm_shuffle_epi8(v, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(w), packed);
  w += packing.count[lo];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_srli_si128(packed, 8));
  w += packing.count[hi];
}

// Writes the bytes of a block that `keep` (bit k for byte k) selects, in order.
template <class O>
ZORIVEN_NIBBLE_TEMPLATE void Pack(typename O::V v, uint32_t keep, const PackingTables& packing,
                                  char*& w) {
  for (unsigned h = 0; h < O::kHalves; ++h) Pack16(O::Half(v, h), keep >> 16 * h, packing, w);
}

// Indexes the bytes of v whose high half is `high` by their low half; the others read zero in a
// shuffle.
template <class O>
ZORIVEN_NIBBLE_TEMPLATE typename O::V PieceIndex(typename O::V v, unsigned high) {
  return O::AddSaturated(O::Sub(v, O::Set1(static_cast<int>(high << 4))), O::Set1(0x70));
}

// The entries of the 16-entry table `piece` for the bytes of `at` (a PieceIndex), zero for the
// bytes outside the piece.
template <class O>
ZORIVEN_NIBBLE_TEMPLATE typename O::V FromPiece(const uint8_t* piece, typename O::V at) {
  return O::Shuffle(O::Piece(piece), at);
}

// Writes, for each byte of a block in order, the first n[k] (0 to 2) of o0[k], o1[k].
template <class O>
ZORIVEN_NIBBLE_TEMPLATE void PutPairs(typename O::V o0, typename O::V o1, typename O::V n,
                                      const PackingTables& packing, char*& w) {
  // Byte k's outputs side by side, in the order of the halves of the unpacks: bytes 0-7 in the
  // first half of `lo`, 8-15 in that of `hi`, (with AVX2) 16-23 and 24-31 in their second halves.
  const typename O::V lo = O::UnpackLow(o0, o1), hi = O::UnpackHigh(o0, o1);
  const typename O::V first = O::Greater(n, O::Zero()), second = O::Greater(n, O::Set1(1));
  const uint32_t keepLo = O::HighBits(O::UnpackLow(first, second));
  const uint32_t keepHi = O::HighBits(O::UnpackHigh(first, second));
  for (unsigned h = 0; h < O::kHalves; ++h) {
    Pack16(O::Half(lo, h), keepLo >> 16 * h, packing, w);
    Pack16(O::Half(hi, h), keepHi >> 16 * h, packing, w);
  }
}

}  // namespace zoriven::detail::x86

#endif  // ZORIVEN_X86_KERNELS
