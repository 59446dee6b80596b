// SPDX-License-Identifier: GPL-3.0-or-later
// The pass kernel of AVX2, which looks tables up 16 entries at a time (see simd_nibbles.h), and
// the compiler of its tables from the rule tables.
//
// A block's bytes are looked up in the pieces of the block tables (NibblePiece, NibbleSet) that
// differ from a byte copied through with no conditions: each piece answers for the bytes of its
// high half and reads zero for the others, so the pieces' answers are ORed together. Bytes whose
// neighbours could change their output get the scalar lookup, as in the other kernels.
#include "pass_compiled.h"
#include "simd/simd_nibbles.h"

namespace zoriven::detail {
namespace {

using rules::Branch;
using rules::ByteSet;
using rules::Test;

// Bit of a condition set: one per distinct set, shared beyond eight.
uint8_t SetBit(std::vector<ByteSet>& sets, const ByteSet& set) {
  size_t id = 0;
  while (id < sets.size() && !(sets[id] == set)) ++id;
  if (id == sets.size()) sets.push_back(set);
  return static_cast<uint8_t>(1u << (id % 8));
}

// The tables of the block kernels: each byte's output when no branch before its unconditional one
// can hold, and the sets of P and N that could make one hold (see BlockTables). Inside a text no
// byte is the first, so "first or P in a" is P in a; "P in a and N in b" needs P in a.
void CompileBlocks(RuleSet set, BlockTables& t) {
  std::vector<ByteSet> prevSets, nextSets;
  for (unsigned b = 0; b < 256; ++b) {
    t.out0[b] = static_cast<uint8_t>(b);  // no rule: copied through
    t.out1[b] = 0;
    t.size[b] = 1;
  }
  bool settled[256]{};  // whether an unconditional branch of the byte came
  for (const Branch& br : rules::BranchesOf(set)) {
    const uint8_t in = br.input;
    if (settled[in]) continue;
    switch (br.test) {
      case Test::kAlways:
        t.out0[in] = static_cast<uint8_t>(br.out.bytes[0]);
        t.out1[in] = static_cast<uint8_t>(br.out.bytes[1]);
        t.size[in] = br.out.size;
        settled[in] = true;
        break;
      case Test::kPrev:
      case Test::kFirstOrPrev:
      case Test::kPrevAndNext:
        t.needPrev[in] |= SetBit(prevSets, br.a);
        break;
      case Test::kNext:
      case Test::kNextAfterNext:
        t.needNext[in] |= SetBit(nextSets, br.a);
        break;
      case Test::kPrevOrNext:
        t.needPrev[in] |= SetBit(prevSets, br.a);
        t.needNext[in] |= SetBit(nextSets, br.a);
        break;
    }
  }
  for (unsigned b = 0; b < 256; ++b) {
    for (size_t id = 0; id < prevSets.size(); ++id) {
      if (prevSets[id].Has(static_cast<uint8_t>(b)))
        t.inPrev[b] |= static_cast<uint8_t>(1u << (id % 8));
    }
    for (size_t id = 0; id < nextSets.size(); ++id) {
      if (nextSets[id].Has(static_cast<uint8_t>(b)))
        t.inNext[b] |= static_cast<uint8_t>(1u << (id % 8));
    }
  }
}

// The block tables in pieces of 16 (see NibblePiece).
void CompileNibbles(Compiled& c) {
  const BlockTables& t = c.blocks;
  for (unsigned high = 0; high < 16; ++high) {
    NibblePiece piece{};
    NibbleSet prev{}, next{};
    piece.high = prev.high = next.high = static_cast<uint8_t>(high);
    bool anyByte = false, anyPrev = false, anyNext = false;
    for (unsigned low = 0; low < 16; ++low) {
      const unsigned b = high << 4 | low;
      piece.out0[low] = static_cast<uint8_t>(t.out0[b] ^ b);
      piece.out1[low] = t.out1[b];
      piece.size[low] = static_cast<uint8_t>(t.size[b] ^ 1);
      piece.needPrev[low] = t.needPrev[b];
      piece.needNext[low] = t.needNext[b];
      prev.bits[low] = t.inPrev[b];
      next.bits[low] = t.inNext[b];
      anyByte |= (piece.out0[low] | piece.out1[low] | piece.size[low] | piece.needPrev[low] |
                  piece.needNext[low]) != 0;
      c.anySecondByte |= piece.out1[low] != 0;
      c.anyOtherSize |= piece.size[low] != 0;
      anyPrev |= prev.bits[low] != 0;
      anyNext |= next.bits[low] != 0;
    }
    if (anyByte) c.nibbles.push_back(piece);
    if (anyPrev) c.prevNibbles.push_back(prev);
    if (anyNext) c.nextNibbles.push_back(next);
  }
}

}  // namespace

void CompileBlockTables(RuleSet rules, Compiled& c) {
  CompileBlocks(rules, c.blocks);
  CompileNibbles(c);
}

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

ZORIVEN_AVX2 const unsigned char* Blocks256(const Compiled& c, const unsigned char* p,
                                            const unsigned char* end, char*& w) {
  return NibbleBlocks<Ops256>(c, p, end, w);
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace zoriven::detail
