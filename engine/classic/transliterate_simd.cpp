// SPDX-License-Identifier: GPL-3.0-or-later
// Vector kernels of the conversion pass, chosen at run time by what the processor supports.
//
// The AVX-512 kernel looks up 64 or 128 entries at once, so it converts every byte of a block by
// lookups alone (KeyTables): each byte's key from its own class and its neighbours', then the
// key's output. The AVX2 kernel looks up 16 entries at once: it takes every byte's usual output
// (zero to two bytes) and whether a neighbour could change it (BlockTables), and gives the few
// bytes whose neighbours could the scalar lookup. Both then spread the outputs into pairs and pack
// away the unused bytes. Every table comes from the rule set at start-up, so any rule set runs
// through the same kernels; the tests hold each kernel to the scalar pass byte for byte.
#include "pass_compiled.h"
#include "simd/simd_x86.h"

namespace zoriven::detail {
namespace {

#if ZORIVEN_X86_KERNELS

using namespace x86;

// A 128-entry table in two registers.
struct Table128 {
  __m512i lo, hi;
};

ZORIVEN_AVX512 inline Table128 Load128(const uint8_t* t) {
  return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64)};
}

// t[i & 127] for each byte i.
ZORIVEN_AVX512 inline __m512i Lookup128(const Table128& t, __m512i i) {
  return _mm512_permutex2var_epi8(t.lo, i, t.hi);
}

// A 256-entry table of the key tables, with whether a half of it is all zero.
struct KeyTable512 {
  Table512 t;
  bool lowZero, highZero;
};

ZORIVEN_AVX512 inline KeyTable512 LoadKeyTable(const uint8_t* t, const KeyTables& keys,
                                               unsigned bit) {
  return {Load512(t), (keys.lowZero >> bit & 1) != 0, (keys.highZero >> bit & 1) != 0};
}

// t[x] for each byte x, where `high` has the bytes of x at or above 0x80; with kAscii, there are
// none. A half that is all zero is not looked up.
template <bool kAscii>
ZORIVEN_AVX512 inline __m512i LookupKey(const KeyTable512& k, __m512i x, __mmask64 high) {
  if (kAscii) {
    return k.lowZero ? _mm512_setzero_si512() : _mm512_permutex2var_epi8(k.t.q0, x, k.t.q1);
  }
  // (Zeroing with a separate move: GCC 12's zero-masking permute intrinsic reads an
  // uninitialized vector. The compiler folds the move into the permute.)
  if (k.highZero) {
    return _mm512_maskz_mov_epi8(_knot_mask64(high), _mm512_permutex2var_epi8(k.t.q0, x, k.t.q1));
  }
  if (k.lowZero) return _mm512_maskz_mov_epi8(high, _mm512_permutex2var_epi8(k.t.q2, x, k.t.q3));
  return Lookup512(k.t, x, high);
}

// The key tables in registers (see KeyTables).
struct KeyRegisters {
  ZORIVEN_AVX512 explicit KeyRegisters(const Compiled& c)
      : first(LoadKeyTable(c.keys.first, c.keys, 0)),
        prevClass(LoadKeyTable(c.keys.prevClass, c.keys, 1)),
        nextClass(LoadKeyTable(c.keys.nextClass, c.keys, 2)),
        afterNextBit(LoadKeyTable(c.keys.afterNextBit, c.keys, 3)),
        prevGroup(Load128(c.keys.prevGroup)),
        nextGroup(Load128(c.keys.nextGroup)),
        byPrev(Load128(c.keys.byPrev)),
        byNext(Load128(c.keys.byNext)),
        out0(Load128(c.keys.out0)),
        out1(Load128(c.keys.out1)),
        afterNext(_mm512_loadu_si512(c.keys.afterNext)),
        usesAfterNext(c.usesAfterNext) {}

  KeyTable512 first, prevClass, nextClass, afterNextBit;
  Table128 prevGroup, nextGroup, byPrev, byNext, out0, out1;
  __m512i afterNext;
  bool usesAfterNext;
};

// A block's outputs: each byte's first output byte, and its second, which also tells how many
// there are (see KeyTables).
struct Outs {
  __m512i out0, out1;
};

// Converts the 64 bytes at p: each byte's key from its first key and the classes of its
// neighbours, then the key's output.
template <bool kAscii, bool kJoint>
ZORIVEN_AVX512 inline Outs Block512(const KeyRegisters& r, const unsigned char* p) {
  const __m512i x = _mm512_loadu_si512(p);
  const __m512i before = _mm512_loadu_si512(p - 1);
  const __m512i after = _mm512_loadu_si512(p + 1);
  const __m512i first = LookupKey<kAscii>(r.first, x, _mm512_movepi8_mask(x));
  const __m512i prevClass = LookupKey<kAscii>(r.prevClass, before, _mm512_movepi8_mask(before));
  __m512i ahead = LookupKey<kAscii>(r.nextClass, after, _mm512_movepi8_mask(after));
  if (r.usesAfterNext) {
    const __m512i afterNext = _mm512_loadu_si512(p + 2);
    const __m512i index = _mm512_or_si512(
        ahead, LookupKey<kAscii>(r.afterNextBit, afterNext, _mm512_movepi8_mask(afterNext)));
    // (The two-table permute with one table: GCC 12's one-table intrinsic reads an
    // uninitialized vector.)
    ahead = _mm512_permutex2var_epi8(r.afterNext, index, r.afterNext);
  }
  __m512i key;
  if (kJoint) {
    const __m512i row = _mm512_add_epi8(Lookup128(r.prevGroup, first), prevClass);
    key = _mm512_add_epi8(first, Lookup128(r.byPrev, _mm512_add_epi8(row, ahead)));
  } else {
    const __m512i byPrev =
        Lookup128(r.byPrev, _mm512_or_si512(Lookup128(r.prevGroup, first), prevClass));
    const __m512i byNext =
        Lookup128(r.byNext, _mm512_or_si512(Lookup128(r.nextGroup, first), ahead));
    key = _mm512_add_epi8(first, _mm512_add_epi8(byPrev, byNext));
  }
  const __m512i out0 = _mm512_xor_si512(Lookup128(r.out0, key), x);
  const __m512i out1 = Lookup128(r.out1, key);
  return {out0, out1};
}

// Writes a block's outputs at w and moves w past them.
template <bool kPairs>
ZORIVEN_AVX512 inline void Put512(const Outs& o, char*& w) {
  if (kPairs) {
    PutPairs512(o.out0, o.out1, w);
  } else {
    PutBytes512(o.out0, o.out1, w);
  }
}

template <bool kPairs, bool kJoint>
ZORIVEN_AVX512 const unsigned char* KeyBlocks512(const Compiled& c, const unsigned char* p,
                                                 const unsigned char* end, char*& wOut) {
  const KeyRegisters r(c);
  char* w = wOut;
  // Reads reach from p - 1 to p + 65, which `end` leaves in the text. Runs of four blocks whose
  // bytes and neighbours are all ASCII skip the lookups of the upper halves. The choice is made
  // for four blocks at once: Latin text has a quote or a dash every few blocks, and a choice per
  // block would be guessed wrong about as often as right. The four are converted before any is
  // written: a block's stores go where the blocks before it ended, and kept apart from the next
  // blocks' loads they no longer hold them back (Cyrillic to Latin measured 9.3 against
  // 10.6 GB/s).
  while (end - p >= 4 * 64) {
    const __m512i edges = _mm512_or_si512(
        _mm512_or_si512(_mm512_loadu_si512(p - 1), _mm512_loadu_si512(p + 63)),
        _mm512_or_si512(_mm512_or_si512(_mm512_loadu_si512(p + 127), _mm512_loadu_si512(p + 191)),
                        _mm512_loadu_si512(p + 194)));
    Outs o[4];
    if (_mm512_movepi8_mask(edges) == 0) {
      for (int i = 0; i < 4; ++i) o[i] = Block512<true, kJoint>(r, p + 64 * i);
    } else {
      for (int i = 0; i < 4; ++i) o[i] = Block512<false, kJoint>(r, p + 64 * i);
    }
    for (int i = 0; i < 4; ++i) Put512<kPairs>(o[i], w);
    p += 4 * 64;
  }
  for (; end - p >= 64; p += 64) Put512<kPairs>(Block512<false, kJoint>(r, p), w);
  wOut = w;
  return p;
}

// Rule sets whose outputs are at most one byte long skip the second bytes; those with joint
// offsets look them up once.
ZORIVEN_AVX512 const unsigned char* Blocks512(const Compiled& c, const unsigned char* p,
                                              const unsigned char* end, char*& w) {
  if (!c.keysReady) return p;
  if (c.keys.anyPair) {
    return c.keys.joint ? KeyBlocks512<true, true>(c, p, end, w)
                        : KeyBlocks512<true, false>(c, p, end, w);
  }
  return c.keys.joint ? KeyBlocks512<false, true>(c, p, end, w)
                      : KeyBlocks512<false, false>(c, p, end, w);
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

BlockKernel KernelFor(VectorWidth width) {
#if ZORIVEN_X86_KERNELS
  return PickKernel<BlockKernel>(width, Blocks128, Blocks256, Blocks512);
#else
  static_cast<void>(width);  // no vector kernels on this processor
  return nullptr;
#endif
}

}  // namespace zoriven::detail
