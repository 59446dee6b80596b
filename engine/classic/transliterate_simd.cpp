// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX-512 kernel of the conversion pass with the compiler of its key tables, and the choice of
// a width's pass kernel (the AVX2 kernel is in transliterate_nibbles.cpp).
//
// The AVX-512 kernel looks up 64 or 128 entries at once, so it converts every byte of a block by
// lookups alone (KeyTables): each byte's key from its own class and its neighbours', then the
// key's output. The AVX2 kernel looks up 16 entries at once: it takes every byte's usual output
// (zero to two bytes) and whether a neighbour could change it (BlockTables), and gives the few
// bytes whose neighbours could the scalar lookup. Both then spread the outputs into pairs and pack
// away the unused bytes. Every table comes from the rule set at start-up, so any rule set runs
// through the same kernels; the tests hold each kernel to the scalar pass byte for byte.
#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <vector>

#include "pass_compiled.h"
#include "simd/simd_x86.h"

namespace zoriven::detail {
namespace {

using rules::Branch;
using rules::Context;
using rules::Output;
using rules::Test;

// Numbers the classes so that a half of the byte values that lies in one class has class 0, which
// lets the kernels skip looking that half up.
void ZeroUniformHalf(Classes& classes) {
  for (const unsigned half : {0x80u, 0x00u}) {
    const uint8_t uniform = classes.of[half];
    bool same = true;
    for (unsigned b = half; b < half + 0x80; ++b) same &= classes.of[b] == uniform;
    if (!same) continue;
    for (uint8_t& of : classes.of) of = of == uniform ? 0 : of == 0 ? uniform : of;
    std::swap(classes.representative[0], classes.representative[uniform]);
    return;
  }
}

// An outcome as a key holds it: the first byte XOR the input byte, the second, the size.
using KeyOutcome = std::array<uint8_t, 3>;
KeyOutcome OutcomeOf(uint8_t in, const Output& o) {
  return {static_cast<uint8_t>(o.size > 0 ? static_cast<uint8_t>(o.bytes[0]) ^ in : 0),
          static_cast<uint8_t>(o.size > 1 ? o.bytes[1] : 0), o.size};
}

// Numbers distinct values in order of first appearance.
template <class T>
struct Numbering {
  uint8_t operator()(const T& value) {
    const auto [it, added] = ids.emplace(value, static_cast<uint8_t>(ids.size()));
    return it->second;
  }
  std::map<T, uint8_t> ids;
};

}  // namespace

bool CompileKeys(RuleSet set, const ConditionSets& sets, KeyLayout layout, KeyTables& t) {
  t = KeyTables{};
  Classes prev = Partition(sets.prev), next = Partition(sets.next);
  Classes afterNext = Partition(sets.afterNext);
  ZeroUniformHalf(prev);
  ZeroUniformHalf(next);
  ZeroUniformHalf(afterNext);
  const size_t nPrev = prev.representative.size(), nNext = next.representative.size();
  const size_t nAfterNext = afterNext.representative.size();
  if (nPrev > kGroupClasses || nNext > kGroupClasses || nAfterNext > 2) return false;

  // Classes of what lies ahead: of N, or of N and N2 together by what the conditions see of them.
  struct Ahead {
    uint8_t next, afterNext;
  };
  std::vector<Ahead> ahead;
  if (nAfterNext == 1) {
    for (uint8_t n : next.representative) ahead.push_back({n, 0});
  } else {
    Numbering<std::vector<bool>> aheadIds;
    for (size_t d = 0; d < nAfterNext; ++d) {
      for (size_t n = 0; n < nNext; ++n) {
        const uint8_t nb = next.representative[n], n2 = afterNext.representative[d];
        std::vector<bool> seen;  // what each condition reads of N and N2
        for (const Branch& br : rules::BranchesOf(set)) {
          if (br.test == Test::kNext || br.test == Test::kPrevOrNext) seen.push_back(br.a.Has(nb));
          if (br.test == Test::kPrevAndNext) seen.push_back(br.b.Has(nb));
          if (br.test == Test::kNextAfterNext) seen.push_back(br.a.Has(nb) && br.b.Has(n2));
        }
        const uint8_t id = aheadIds(seen);
        if (id == ahead.size()) ahead.push_back({nb, n2});
        t.afterNext[n + d * kGroupClasses] = id;
      }
    }
    if (ahead.size() > kGroupClasses) return false;
  }
  t.joint = layout == KeyLayout::kJoint;
  if (t.joint && nPrev * ahead.size() > kGroupClasses) return false;
  for (unsigned b = 0; b < 256; ++b) {
    t.prevClass[b] = static_cast<uint8_t>(prev.of[b] * (t.joint ? ahead.size() : 1));
    t.nextClass[b] = next.of[b];
    t.afterNextBit[b] = static_cast<uint8_t>(afterNext.of[b] * kGroupClasses);
  }

  // Bytes share a block of keys if they have the same outcomes picked the same way: the first
  // key holds the groups.
  using KeyBlock = std::tuple<std::vector<KeyOutcome>, std::vector<uint8_t>, std::vector<uint8_t>>;
  Numbering<KeyBlock> keyBlocks;
  std::vector<uint8_t> blockStart;
  size_t keys = 0;
  Numbering<std::vector<uint8_t>> prevGroups, nextGroups;
  prevGroups(std::vector<uint8_t>(kGroupClasses));  // group 0: no offsets
  nextGroups(std::vector<uint8_t>(kGroupClasses));
  const auto addBlock = [&](const std::vector<KeyOutcome>& outcomes,
                            const std::vector<uint8_t>& byPrev,
                            const std::vector<uint8_t>& byNext) -> int {
    const uint8_t id = keyBlocks({outcomes, byPrev, byNext});
    if (id < blockStart.size()) return blockStart[id];
    if (keys + outcomes.size() > kKeys) return -1;
    blockStart.push_back(static_cast<uint8_t>(keys));
    for (const KeyOutcome& o : outcomes) {
      // out1 tells the size too (see KeyTables), which a second byte of 0 or of 0x80 and above
      // would blur.
      if (o[2] == 2 && (o[1] == 0 || o[1] >= 0x80)) return -1;
      t.out0[keys] = o[0];
      t.out1[keys] = o[2] == 2 ? o[1] : o[2] == 0 ? 0x80 : 0;
      t.anyPair |= o[2] == 2;
      ++keys;
    }
    return blockStart.back();
  };
  const std::vector<uint8_t> none(kGroupClasses);
  addBlock({KeyOutcome{0, 0, 1}}, none, none);  // key 0: copied through

  for (unsigned b = 0; b < 256; ++b) {
    const auto in = static_cast<uint8_t>(b);
    // The outcome for every class of P and of what lies ahead.
    std::vector<std::vector<KeyOutcome>> grid(nPrev, std::vector<KeyOutcome>(ahead.size()));
    for (size_t pc = 0; pc < nPrev; ++pc) {
      for (size_t ak = 0; ak < ahead.size(); ++ak) {
        const Context at{prev.representative[pc], in, ahead[ak].next, ahead[ak].afterNext, false};
        grid[pc][ak] = OutcomeOf(in, rules::Apply(set, at));
      }
    }
    // Local classes: the distinct rows (what P picks) and columns (what lies ahead picks).
    Numbering<std::vector<KeyOutcome>> rows, columns;
    std::vector<uint8_t> rowOf(nPrev), columnOf(ahead.size());
    for (size_t pc = 0; pc < nPrev; ++pc) rowOf[pc] = rows(grid[pc]);
    for (size_t ak = 0; ak < ahead.size(); ++ak) {
      std::vector<KeyOutcome> column;
      for (size_t pc = 0; pc < nPrev; ++pc) column.push_back(grid[pc][ak]);
      columnOf[ak] = columns(column);
    }
    // A byte's outcomes lie in a block of keys, one per local class of P and of what lies ahead;
    // the offsets of one of the two are scaled by the count of the other. Jointly, one per
    // distinct outcome, and the offsets lie in byPrev by the scaled class of P plus that ahead.
    const size_t height = rows.ids.size(), width = columns.ids.size();
    const bool scaleNext = layout == KeyLayout::kScaleNext;
    const size_t prevScale = scaleNext ? 1 : width, nextScale = scaleNext ? height : 1;
    std::vector<KeyOutcome> outcomes;
    std::vector<uint8_t> byPrev(kGroupClasses), byNext(kGroupClasses);
    if (t.joint) {
      Numbering<KeyOutcome> distinct;
      for (size_t pc = 0; pc < nPrev; ++pc) {
        for (size_t ak = 0; ak < ahead.size(); ++ak) {
          const uint8_t id = distinct(grid[pc][ak]);
          if (id == outcomes.size()) outcomes.push_back(grid[pc][ak]);
          byPrev[pc * ahead.size() + ak] = id;
        }
      }
    } else {
      outcomes.resize(height * width);
      for (size_t pc = 0; pc < nPrev; ++pc)
        byPrev[pc] = static_cast<uint8_t>(rowOf[pc] * prevScale);
      for (size_t ak = 0; ak < ahead.size(); ++ak) {
        byNext[ak] = static_cast<uint8_t>(columnOf[ak] * nextScale);
      }
      for (size_t pc = 0; pc < nPrev; ++pc) {
        for (size_t ak = 0; ak < ahead.size(); ++ak)
          outcomes[byPrev[pc] + byNext[ak]] = grid[pc][ak];
      }
    }
    const int first = addBlock(outcomes, byPrev, byNext);
    if (first < 0) return false;
    t.first[b] = static_cast<uint8_t>(first);
    const uint8_t prevGroup = prevGroups(byPrev), nextGroup = nextGroups(byNext);
    constexpr size_t kGroups = kKeys / kGroupClasses;
    if (prevGroups.ids.size() > kGroups || nextGroups.ids.size() > kGroups) return false;
    t.prevGroup[first] = static_cast<uint8_t>(prevGroup * kGroupClasses);
    t.nextGroup[first] = static_cast<uint8_t>(nextGroup * kGroupClasses);
    std::copy(byPrev.begin(), byPrev.end(), t.byPrev + prevGroup * kGroupClasses);
    std::copy(byNext.begin(), byNext.end(), t.byNext + nextGroup * kGroupClasses);
  }

  const uint8_t* tables[] = {t.first, t.prevClass, t.nextClass, t.afterNextBit};
  for (unsigned i = 0; i < 4; ++i) {
    bool lowZero = true, highZero = true;
    for (unsigned b = 0; b < 256; ++b) (b < 0x80 ? lowZero : highZero) &= tables[i][b] == 0;
    t.lowZero |= static_cast<uint8_t>(lowZero << i);
    t.highZero |= static_cast<uint8_t>(highZero << i);
  }
  return true;
}

bool CompileKeyTables(RuleSet rules, const ConditionSets& sets, KeyTables& t) {
  for (const KeyLayout layout : {KeyLayout::kJoint, KeyLayout::kScaleNext, KeyLayout::kScalePrev}) {
    if (CompileKeys(rules, sets, layout, t)) return true;
  }
  return false;
}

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

// Rule sets with joint offsets look them up once. Of the others, those whose outputs are at most
// one byte long skip the second bytes. (Joint offsets fit only rule sets with few classes, and of
// the four only those from Cyrillic to Latin, which have two-byte outputs: the pairs' way serves
// any joint tables, and no instance for joint ones without pairs is compiled that nothing runs.)
ZORIVEN_AVX512 const unsigned char* Blocks512(const Compiled& c, const unsigned char* p,
                                              const unsigned char* end, char*& w) {
  if (!c.keysReady) return p;
  if (c.keys.joint) return KeyBlocks512<true, true>(c, p, end, w);
  return c.keys.anyPair ? KeyBlocks512<true, false>(c, p, end, w)
                        : KeyBlocks512<false, false>(c, p, end, w);
}

#endif  // ZORIVEN_X86_KERNELS

}  // namespace

BlockKernel KernelFor(VectorWidth width) {
#if ZORIVEN_X86_KERNELS
  return PickKernel<BlockKernel>(width, nullptr, Blocks256, Blocks512);
#else
  static_cast<void>(width);  // no vector kernels on this processor
  return nullptr;
#endif
}

}  // namespace zoriven::detail
