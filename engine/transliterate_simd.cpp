// Vector kernels of the conversion pass, chosen at run time by what the processor supports.
//
// A kernel converts a block of bytes at once: it looks up every byte's usual output (zero to two
// bytes) and whether a neighbour could change it (BlockTables), gives the few bytes whose
// neighbours could the scalar lookup, then spreads the outputs into pairs and packs away the
// unused bytes. Every table comes from the rule set at start-up, so any rule set runs through
// the same kernels; the tests hold each kernel to the scalar pass byte for byte.
#include "pass_compiled.h"
#include "simd_x86.h"

namespace zoriven::detail {
namespace {

#if ZORIVEN_X86_KERNELS

using namespace x86;

ZORIVEN_AVX512 const unsigned char* Blocks512(const Compiled& c, const unsigned char* p,
                                              const unsigned char* end, char*& wOut) {
  const BlockTables& t = c.blocks;
  const Table512 out0 = Load512(t.out0), out1 = Load512(t.out1), size = Load512(t.size);
  const Table512 needPrev = Load512(t.needPrev), needNext = Load512(t.needNext);
  const Table512 inPrev = Load512(t.inPrev), inNext = Load512(t.inNext);
  const CellLookup cellAt(c);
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
      const Cell cell = cellAt(p + k);
      const __mmask64 lane = __mmask64{1} << k;
      o0 = _mm512_mask_set1_epi8(o0, lane, static_cast<char>(cell));
      o1 = _mm512_mask_set1_epi8(o1, lane, static_cast<char>(cell >> 8));
      n = _mm512_mask_set1_epi8(n, lane, static_cast<char>(cell >> 16));
      odd &= odd - 1;
    }
    PutPairs512(o0, o1, n, w);
  }
  wOut = w;
  return p;
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

BlockKernel KernelFor(VectorWidth width) {
#if ZORIVEN_X86_KERNELS
  return PickKernel<BlockKernel>(width, Blocks128, Blocks256, Blocks512);
#else
  return nullptr;
#endif
}

}  // namespace zoriven::detail
