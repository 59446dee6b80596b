// Vector kernels of the conversion pass, chosen at run time by what the processor supports.
//
// A kernel converts a block of bytes at once: it looks up every byte's usual output (zero to two
// bytes) and whether a neighbour could change it (BlockTables), gives the few bytes whose
// neighbours could the scalar lookup, then spreads the outputs into pairs and packs away the
// unused bytes. Every table comes from the rule set at start-up, so any rule set runs through
// the same kernels; the tests hold each kernel to the scalar pass byte for byte.
#include "pass_compiled.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ZORIVEN_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace zoriven::detail {
namespace {

#if ZORIVEN_X86_KERNELS

#define ZORIVEN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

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

ZORIVEN_AVX512 const unsigned char* Blocks512(const Compiled& c, const unsigned char* p,
                                              const unsigned char* end, char*& wOut) {
  const BlockTables& t = c.blocks;
  const Table512 out0 = Load512(t.out0), out1 = Load512(t.out1), size = Load512(t.size);
  const Table512 needPrev = Load512(t.needPrev), needNext = Load512(t.needNext);
  const Table512 inPrev = Load512(t.inPrev), inNext = Load512(t.inNext);
  // Lane 2k of a pair vector takes byte k of the first outputs, lane 2k+1 of the second.
  alignas(64) uint8_t pairIndex[128], spreadIndex[128], keepFrom[64];
  for (int k = 0; k < 64; ++k) {
    pairIndex[2 * k] = static_cast<uint8_t>(k);
    pairIndex[2 * k + 1] = static_cast<uint8_t>(64 + k);
    spreadIndex[2 * k] = spreadIndex[2 * k + 1] = static_cast<uint8_t>(k);
    keepFrom[k] = static_cast<uint8_t>(1 + (k & 1));  // first byte if size >= 1, second if 2
  }
  const __m512i pairLo = _mm512_loadu_si512(pairIndex), pairHi = _mm512_loadu_si512(pairIndex + 64);
  const __m512i spreadLo = _mm512_loadu_si512(spreadIndex);
  const __m512i spreadHi = _mm512_loadu_si512(spreadIndex + 64);
  const __m512i keepAt = _mm512_loadu_si512(keepFrom);

  char* w = wOut;
  for (; end - p >= 64; p += 64) {
    const __m512i x = _mm512_loadu_si512(p);
    const __m512i before = _mm512_loadu_si512(p - 1);
    const __m512i after = _mm512_loadu_si512(p + 1);
    const __mmask64 hx = _mm512_movepi8_mask(x);
    __m512i o0 = Lookup512(out0, x, hx), o1 = Lookup512(out1, x, hx), n = Lookup512(size, x, hx);
    const __m512i byPrev = _mm512_and_si512(Lookup512(needPrev, x, hx),
                                            Lookup512(inPrev, before, _mm512_movepi8_mask(before)));
    const __m512i byNext = _mm512_and_si512(Lookup512(needNext, x, hx),
                                            Lookup512(inNext, after, _mm512_movepi8_mask(after)));
    const __m512i touched = _mm512_or_si512(byPrev, byNext);
    uint64_t odd = _mm512_test_epi8_mask(touched, touched);
    while (odd != 0) {  // bytes whose neighbours may change their output: the scalar lookup
      const unsigned k = static_cast<unsigned>(__builtin_ctzll(odd));
      const Cell cell = CellAt(c, p + k);
      const __mmask64 lane = __mmask64{1} << k;
      o0 = _mm512_mask_set1_epi8(o0, lane, static_cast<char>(cell));
      o1 = _mm512_mask_set1_epi8(o1, lane, static_cast<char>(cell >> 8));
      n = _mm512_mask_set1_epi8(n, lane, static_cast<char>(cell >> 16));
      odd &= odd - 1;
    }
    const __mmask64 keepLo =
        _mm512_cmpge_epu8_mask(_mm512_permutex2var_epi8(n, spreadLo, n), keepAt);
    const __mmask64 keepHi =
        _mm512_cmpge_epu8_mask(_mm512_permutex2var_epi8(n, spreadHi, n), keepAt);
    const __m512i lo = _mm512_maskz_compress_epi8(keepLo, _mm512_permutex2var_epi8(o0, pairLo, o1));
    const __m512i hi = _mm512_maskz_compress_epi8(keepHi, _mm512_permutex2var_epi8(o0, pairHi, o1));
    _mm512_storeu_si512(w, lo);
    w += static_cast<size_t>(__builtin_popcountll(keepLo));
    _mm512_storeu_si512(w, hi);
    w += static_cast<size_t>(__builtin_popcountll(keepHi));
  }
  wOut = w;
  return p;
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

bool KernelSupported(PassKernel kernel) {
  switch (kernel) {
    case PassKernel::kScalar:
      return true;
#if ZORIVEN_X86_KERNELS
    case PassKernel::kAvx512:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
             __builtin_cpu_supports("popcnt");
#endif
    default:
      return false;
  }
}

BlockKernel KernelFor(PassKernel kernel) {
  switch (kernel) {
#if ZORIVEN_X86_KERNELS
    case PassKernel::kAvx512:
      return Blocks512;
#endif
    default:
      return nullptr;
  }
}

}  // namespace zoriven::detail
