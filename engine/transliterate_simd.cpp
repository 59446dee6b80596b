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
    PutPairs512(o0, o1, n, w);
  }
  wOut = w;
  return p;
}

ZORIVEN_AVX2 const unsigned char* Blocks256(const Compiled& c, const unsigned char* p,
                                            const unsigned char* end, char*& wOut) {
  const uint64_t* shuffles = PackingShuffles();
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi8(1);
  char* w = wOut;
  for (; end - p >= 32; p += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    __m256i o0 = zero, o1 = zero, n = zero, needPrev = zero, needNext = zero;
    for (const NibblePiece& piece : c.nibbles) {
      const __m256i at = PieceIndex(x, piece.high);
      o0 = _mm256_or_si256(o0, _mm256_shuffle_epi8(Piece256(piece.out0), at));
      o1 = _mm256_or_si256(o1, _mm256_shuffle_epi8(Piece256(piece.out1), at));
      n = _mm256_or_si256(n, _mm256_shuffle_epi8(Piece256(piece.size), at));
      needPrev = _mm256_or_si256(needPrev, _mm256_shuffle_epi8(Piece256(piece.needPrev), at));
      needNext = _mm256_or_si256(needNext, _mm256_shuffle_epi8(Piece256(piece.needNext), at));
    }
    __m256i inPrev = zero, inNext = zero;
    for (const NibbleSet& set : c.prevNibbles) {
      inPrev = _mm256_or_si256(
          inPrev, _mm256_shuffle_epi8(Piece256(set.bits), PieceIndex(before, set.high)));
    }
    for (const NibbleSet& set : c.nextNibbles) {
      inNext = _mm256_or_si256(
          inNext, _mm256_shuffle_epi8(Piece256(set.bits), PieceIndex(after, set.high)));
    }
    o0 = _mm256_xor_si256(o0, x);
    n = _mm256_xor_si256(n, one);
    const __m256i touched =
        _mm256_or_si256(_mm256_and_si256(needPrev, inPrev), _mm256_and_si256(needNext, inNext));
    uint32_t odd = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(touched, zero)));
    if (odd != 0) {  // bytes whose neighbours may change their output: the scalar lookup
      alignas(32) uint8_t b0[32], b1[32], bn[32];
      _mm256_store_si256(reinterpret_cast<__m256i*>(b0), o0);
      _mm256_store_si256(reinterpret_cast<__m256i*>(b1), o1);
      _mm256_store_si256(reinterpret_cast<__m256i*>(bn), n);
      do {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(odd));
        const Cell cell = CellAt(c, p + k);
        b0[k] = static_cast<uint8_t>(cell);
        b1[k] = static_cast<uint8_t>(cell >> 8);
        bn[k] = static_cast<uint8_t>(cell >> 16);
        odd &= odd - 1;
      } while (odd != 0);
      o0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(b0));
      o1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(b1));
      n = _mm256_load_si256(reinterpret_cast<const __m256i*>(bn));
    }
    PutPairs256(o0, o1, n, shuffles, w);
  }
  wOut = w;
  return p;
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

BlockKernel KernelFor(VectorWidth kernel) {
  switch (kernel) {
#if ZORIVEN_X86_KERNELS
    case VectorWidth::kAvx2:
      return Blocks256;
    case VectorWidth::kAvx512:
      return Blocks512;
#endif
    default:
      return nullptr;
  }
}

}  // namespace zoriven::detail
