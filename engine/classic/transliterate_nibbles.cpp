// SPDX-License-Identifier: GPL-3.0-or-later
// The pass kernels of the widths that look tables up 16 entries at a time (SSSE3 and AVX2; see
// simd_nibbles.h), one algorithm for both.
//
// A block's bytes are looked up in the pieces of the block tables (NibblePiece, NibbleSet) that
// differ from a byte copied through with no conditions: each piece answers for the bytes of its
// high half and reads zero for the others, so the pieces' answers are ORed together. Bytes whose
// neighbours could change their output get the scalar lookup, as in the other kernels.
#include "pass_compiled.h"
#include "simd/simd_nibbles.h"

namespace zoriven::detail {

#if ZORIVEN_X86_KERNELS

namespace {

using namespace x86;

template <class O>
ZORIVEN_NIBBLE_TEMPLATE const unsigned char* NibbleBlocks(const Compiled& c, const unsigned char* p,
                                                          const unsigned char* end, char*& wOut) {
  using V = typename O::V;
  const PackingTables& packing = Packing();
  const V zero = O::Zero(), one = O::Set1(1), lanes = O::Lanes();
  const CellLookup cellAt(c);
  char* w = wOut;
  for (; end - p >= static_cast<ptrdiff_t>(O::kBytes); p += O::kBytes) {
    const V x = O::Load(p), before = O::Load(p - 1), after = O::Load(p + 1);
    V o0 = zero, o1 = zero, n = zero, needPrev = zero, needNext = zero;
    for (const NibblePiece& piece : c.nibbles) {
      const V at = PieceIndex<O>(x, piece.high);
      o0 = O::Or(o0, FromPiece<O>(piece.out0, at));
      if (c.anySecondByte) o1 = O::Or(o1, FromPiece<O>(piece.out1, at));
      if (c.anyOtherSize) n = O::Or(n, FromPiece<O>(piece.size, at));
      needPrev = O::Or(needPrev, FromPiece<O>(piece.needPrev, at));
      needNext = O::Or(needNext, FromPiece<O>(piece.needNext, at));
    }
    V inPrev = zero, inNext = zero;
    for (const NibbleSet& set : c.prevNibbles) {
      inPrev = O::Or(inPrev, FromPiece<O>(set.bits, PieceIndex<O>(before, set.high)));
    }
    for (const NibbleSet& set : c.nextNibbles) {
      inNext = O::Or(inNext, FromPiece<O>(set.bits, PieceIndex<O>(after, set.high)));
    }
    o0 = O::Xor(o0, x);
    n = O::Xor(n, one);
    const V touched = O::Or(O::And(needPrev, inPrev), O::And(needNext, inNext));
    uint32_t odd = O::HighBits(O::Equal(touched, zero)) ^ O::kAllLanes;
    while (odd != 0) {  // bytes whose neighbours may change their output: the scalar lookup
      const unsigned k = static_cast<unsigned>(__builtin_ctz(odd));
      const Cell cell = cellAt(p + k);
      const V lane = O::Equal(lanes, O::Set1(static_cast<int>(k)));
      o0 = O::Select(lane, O::Set1(static_cast<int>(cell & 0xFF)), o0);
      o1 = O::Select(lane, O::Set1(static_cast<int>(cell >> 8 & 0xFF)), o1);
      n = O::Select(lane, O::Set1(static_cast<int>(cell >> 16 & 0xFF)), n);
      odd &= odd - 1;
    }
    PutPairs<O>(o0, o1, n, packing, w);
  }
  wOut = w;
  return p;
}

}  // namespace

ZORIVEN_SSSE3 const unsigned char* Blocks128(const Compiled& c, const unsigned char* p,
                                             const unsigned char* end, char*& w) {
  return NibbleBlocks<Ops128>(c, p, end, w);
}

ZORIVEN_AVX2 const unsigned char* Blocks256(const Compiled& c, const unsigned char* p,
                                            const unsigned char* end, char*& w) {
  return NibbleBlocks<Ops256>(c, p, end, w);
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace zoriven::detail
