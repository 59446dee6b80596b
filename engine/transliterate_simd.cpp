// Vector kernels of the conversion pass, chosen at run time by what the processor supports.
//
// A kernel converts a block of bytes at once: it looks up every byte's usual output (zero to two
// bytes) and whether a neighbour could change it (BlockTables), gives the few bytes whose
// neighbours could the scalar lookup, then spreads the outputs into pairs and packs away the
// unused bytes. Every table comes from the rule set at start-up, so any rule set runs through
// the same kernels; the tests hold each kernel to the scalar pass byte for byte.
#include <array>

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

#define ZORIVEN_AVX2 __attribute__((target("avx2,popcnt")))

// For each 8-bit mask, the shuffle that packs the bytes it selects of 8 to the front.
const uint64_t* PackingShuffles() {
  static const std::array<uint64_t, 256> table = [] {
    std::array<uint64_t, 256> t{};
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
      t[mask] = shuffle;
    }
    return t;
  }();
  return table.data();
}

// A 16-entry table in both halves of a register.
ZORIVEN_AVX2 inline __m256i Piece256(const uint8_t* t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// Indexes the bytes of v whose high half is `high` by their low half; the others read zero.
ZORIVEN_AVX2 inline __m256i PieceIndex(__m256i v, uint8_t high) {
  return _mm256_adds_epu8(_mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(high << 4))),
                          _mm256_set1_epi8(0x70));
}

// Writes the bytes of 16 that `keep` selects, in order.
ZORIVEN_AVX2 inline void Pack16(__m128i v, uint32_t keep, const uint64_t* shuffles, char*& w) {
  const unsigned lo = keep & 0xFF, hi = keep >> 8 & 0xFF;
  const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(shuffles[hi] + 0x0808080808080808u),
                                         static_cast<long long>(shuffles[lo]));
  const __m128i packed = _mm_shuffle_epi8(v, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(w), packed);
  w += __builtin_popcount(lo);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_srli_si128(packed, 8));
  w += __builtin_popcount(hi);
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
    // Byte k's outputs side by side, in the order of the halves of the unpacks: bytes 0-7 in the
    // low half of `lo`, 8-15 in that of `hi`, 16-23 and 24-31 in their high halves.
    const __m256i lo = _mm256_unpacklo_epi8(o0, o1), hi = _mm256_unpackhi_epi8(o0, o1);
    const __m256i first = _mm256_cmpgt_epi8(n, zero), second = _mm256_cmpgt_epi8(n, one);
    const auto keepLo =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_unpacklo_epi8(first, second)));
    const auto keepHi =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_unpackhi_epi8(first, second)));
    Pack16(_mm256_castsi256_si128(lo), keepLo, shuffles, w);
    Pack16(_mm256_castsi256_si128(hi), keepHi, shuffles, w);
    Pack16(_mm256_extracti128_si256(lo, 1), keepLo >> 16, shuffles, w);
    Pack16(_mm256_extracti128_si256(hi, 1), keepHi >> 16, shuffles, w);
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
    case PassKernel::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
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
    case PassKernel::kAvx2:
      return Blocks256;
    case PassKernel::kAvx512:
      return Blocks512;
#endif
    default:
      return nullptr;
  }
}

}  // namespace zoriven::detail
