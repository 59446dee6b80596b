// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the x86 vector kernels of the pass (transliterate_simd.cpp) and of the UTF-8
// edge (utf8_blocks.cpp). Every function carries the target attribute of its width, so the rest
// of the program stays at the baseline and the kernels are chosen at run time. Compiled only on
// x86 with GCC or Clang (ZORIVEN_X86_KERNELS).
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZORIVEN_X86_KERNELS 1

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#define ZORIVEN_SSSE3 __attribute__((target("ssse3")))
#define ZORIVEN_AVX2 __attribute__((target("avx2,popcnt")))
#define ZORIVEN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

namespace zoriven::detail::x86 {

// Whether the processor (and the system) runs each width.
inline bool HasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
inline bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}
inline bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

// ---- AVX-512 (64 bytes at once)

// A 256-byte table in four registers, looked up by 64 bytes at once.
struct Table512 {
  __m512i q0, q1, q2, q3;
};

ZORIVEN_AVX512 inline Table512 Load512(const uint8_t* t) {
  return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
          _mm512_loadu_si512(t + 192)};
}

// t[x] for each byte x; `high` has the bytes of x at or above 0x80.
ZORIVEN_AVX512 inline __m512i Lookup512(const Table512& t, __m512i x, __mmask64 high) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q0, x, t.q1);
  const __m512i hi = _mm512_permutex2var_epi8(t.q2, x, t.q3);
  return _mm512_mask_blend_epi8(high, lo, hi);
}

// Lane 2k takes byte k of the first vector, lane 2k+1 byte k of the second (index 64 + k).
constexpr std::array<uint8_t, 128> MakePairIndex() {
  std::array<uint8_t, 128> index{};
  for (unsigned k = 0; k < 64; ++k) {
    index[2 * k] = static_cast<uint8_t>(k);
    index[2 * k + 1] = static_cast<uint8_t>(64 + k);
  }
  return index;
}
alignas(64) inline constexpr std::array<uint8_t, 128> kPairIndex = MakePairIndex();

// Lane 2k is kept if its byte's second byte, read as signed, is at least 0, lane 2k+1 if it is
// at least 1.
constexpr std::array<uint8_t, 64> MakeKeepFrom() {
  std::array<uint8_t, 64> keep{};
  for (unsigned k = 0; k < 64; ++k) keep[k] = static_cast<uint8_t>(k & 1);
  return keep;
}
alignas(64) inline constexpr std::array<uint8_t, 64> kKeepFrom = MakeKeepFrom();

// Writes, for each of 64 bytes in order, o0[k] and then o1[k] as o1[k] says: below 0x80 and not
// 0, both; 0, o0[k] alone; 0x80, neither. Stores 64 bytes twice: `w` needs room for 128.
ZORIVEN_AVX512 inline void PutPairs512(__m512i o0, __m512i o1, char*& w) {
  const __m512i pairLo = _mm512_loadu_si512(kPairIndex.data());
  const __m512i pairHi = _mm512_loadu_si512(kPairIndex.data() + 64);
  const __m512i keepAt = _mm512_loadu_si512(kKeepFrom.data());
  // Read as spreading indices into o1 alone, pairLo gives lanes 2k, 2k+1 the second byte of
  // byte k (64 + k reads o1[k] too), and pairLo + 32 that of byte 32 + k.
  const __m512i spreadHi = _mm512_add_epi8(pairLo, _mm512_set1_epi8(32));
  const __mmask64 keepLo = _mm512_cmpge_epi8_mask(_mm512_permutex2var_epi8(o1, pairLo, o1), keepAt);
  const __mmask64 keepHi =
      _mm512_cmpge_epi8_mask(_mm512_permutex2var_epi8(o1, spreadHi, o1), keepAt);
  _mm512_storeu_si512(w,
                      _mm512_maskz_compress_epi8(keepLo, _mm512_permutex2var_epi8(o0, pairLo, o1)));
  w += __builtin_popcountll(keepLo);
  _mm512_storeu_si512(w,
                      _mm512_maskz_compress_epi8(keepHi, _mm512_permutex2var_epi8(o0, pairHi, o1)));
  w += __builtin_popcountll(keepHi);
}

// Writes, for each of 64 bytes in order, o[k] unless o1[k] is 0x80.
ZORIVEN_AVX512 inline void PutBytes512(__m512i o, __m512i o1, char*& w) {
  const __mmask64 keep = _mm512_testn_epi8_mask(o1, _mm512_set1_epi8(static_cast<char>(0x80)));
  _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, o));
  w += __builtin_popcountll(keep);
}

}  // namespace zoriven::detail::x86

#endif  // x86 with GCC or Clang
