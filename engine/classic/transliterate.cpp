// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion pass, compiled from the rule tables into lookup tables.
//
// A rule reads the previous byte P, the next byte N and, for one letter, the byte after next N2.
// The bytes that the conditions of a rule set tell apart fall into a few classes as N (at most
// 16) and as N2 (at most 2). So the output for a byte is fixed by the pair (P, current byte) and
// the classes of N and N2: the pair picks a row of precomputed outputs, the classes a cell of it.
// Few rows differ, so a row number fits a byte and the pair table stays small. The hot loop is
// then two 16-bit reads of the text and three lookups per byte, with no branch and nothing
// carried from byte to byte but the output position. The first byte of a text and the last two,
// whose neighbours may lie outside the text, go through the rule interpreter.
#include "transliterate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "simd/kernels.h"
#include "pass_compiled.h"
#include "rule_table.h"

namespace zoriven {
namespace {

using rules::Branch;
using rules::ByteSet;
using rules::Context;
using rules::Output;
using rules::Test;

using detail::Cell;
using detail::Compiled;
using detail::kNextClasses;
using detail::kRowSize;

constexpr Cell MakeCell(const Output& out) {
  return static_cast<uint8_t>(out.bytes[0]) |
         static_cast<uint32_t>(static_cast<uint8_t>(out.bytes[1])) << 8 |
         static_cast<uint32_t>(out.size) << 16;
}

// Splits the 256 byte values into classes by which of the given sets hold them. Returns the
// class of every byte and one representative byte per class.
struct Classes {
  uint8_t of[256];
  std::vector<uint8_t> representative;
};

Classes Partition(const std::vector<ByteSet>& sets) {
  Classes classes{};
  std::map<std::vector<bool>, uint8_t> ids;
  for (unsigned b = 0; b < 256; ++b) {
    std::vector<bool> signature;
    for (const ByteSet& set : sets) signature.push_back(set.Has(static_cast<uint8_t>(b)));
    auto [it, added] = ids.emplace(signature, static_cast<uint8_t>(ids.size()));
    if (added) classes.representative.push_back(static_cast<uint8_t>(b));
    classes.of[b] = it->second;
  }
  return classes;
}

// Two successive bytes as the hot loop reads them: one 16-bit load, in the machine's byte order.
uint16_t Pair(unsigned first, unsigned second) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(first),
                                  static_cast<unsigned char>(second)};
  uint16_t pair;
  std::memcpy(&pair, bytes, 2);
  return pair;
}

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
void CompileBlocks(RuleSet set, detail::BlockTables& t) {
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
  const detail::BlockTables& t = c.blocks;
  for (unsigned high = 0; high < 16; ++high) {
    detail::NibblePiece piece{};
    detail::NibbleSet prev{}, next{};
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

// How a byte's offsets are laid out: one row by P and one by what lies ahead, with the offsets of
// one of them scaled by the count of the other's; or one joint row by both, for rule sets with
// few classes.
enum class KeyLayout { kScaleNext, kScalePrev, kJoint };

// The key tables (see KeyTables) in a layout; false if they do not fit.
bool CompileKeys(RuleSet set, const std::vector<ByteSet>& prevSets,
                 const std::vector<ByteSet>& nextSets, const std::vector<ByteSet>& afterNextSets,
                 KeyLayout layout, detail::KeyTables& t) {
  t = detail::KeyTables{};
  using detail::kGroupClasses;
  using detail::kKeys;
  Classes prev = Partition(prevSets), next = Partition(nextSets);
  Classes afterNext = Partition(afterNextSets);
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

Compiled Compile(RuleSet set) {
  std::vector<ByteSet> prevSets, nextSets, afterNextSets;
  for (const Branch& br : rules::BranchesOf(set)) {
    switch (br.test) {
      case Test::kAlways:
        break;
      case Test::kPrev:
      case Test::kFirstOrPrev:
        prevSets.push_back(br.a);
        break;
      case Test::kNext:
        nextSets.push_back(br.a);
        break;
      case Test::kNextAfterNext:
        nextSets.push_back(br.a);
        afterNextSets.push_back(br.b);
        break;
      case Test::kPrevOrNext:
        prevSets.push_back(br.a);
        nextSets.push_back(br.a);
        break;
      case Test::kPrevAndNext:
        prevSets.push_back(br.a);
        nextSets.push_back(br.b);
        break;
    }
  }
  const Classes prev = Partition(prevSets);
  const Classes next = Partition(nextSets);
  const Classes afterNext = Partition(afterNextSets);

  Compiled c;
  if (next.representative.size() > kNextClasses || afterNext.representative.size() > 2) return c;
  for (unsigned b = 0; b < 256; ++b) {
    c.nextClass[b] = next.of[b];
  }
  c.aheadClass.resize(256 * 256);
  for (unsigned n = 0; n < 256; ++n) {
    for (unsigned n2 = 0; n2 < 256; ++n2) {
      c.aheadClass[Pair(n, n2)] =
          static_cast<uint8_t>(next.of[n] + afterNext.of[n2] * kNextClasses);
    }
  }
  c.usesAfterNext = afterNext.representative.size() > 1;

  using Row = std::array<Cell, kRowSize>;
  std::map<Row, uint8_t> rowIds;
  // The row of a current byte after a P of the given class.
  const auto rowOf = [&](uint8_t current, uint8_t prevByte) -> int {
    Row row{};
    for (size_t n2 = 0; n2 < afterNext.representative.size(); ++n2) {
      for (size_t n = 0; n < next.representative.size(); ++n) {
        const Context at{prevByte, current, next.representative[n], afterNext.representative[n2],
                         false};
        row[n2 * kNextClasses + n] = MakeCell(rules::Apply(set, at));
      }
    }
    const auto [it, added] = rowIds.emplace(row, static_cast<uint8_t>(rowIds.size()));
    if (added) {
      if (rowIds.size() > 256) return -1;
      c.rows.insert(c.rows.end(), row.begin(), row.end());
    }
    return it->second;
  };

  c.pairRow.assign(256 * 256, 0);
  for (unsigned current = 0; current < 256; ++current) {
    int byClass[256];
    for (size_t p = 0; p < prev.representative.size(); ++p) {
      byClass[p] = rowOf(static_cast<uint8_t>(current), prev.representative[p]);
      if (byClass[p] < 0) return c;
    }
    for (unsigned p = 0; p < 256; ++p) {
      c.pairRow[Pair(p, current)] = static_cast<uint8_t>(byClass[prev.of[p]]);
    }
  }
  CompileBlocks(set, c.blocks);
  CompileNibbles(c);
  c.keysReady = false;
  for (const KeyLayout layout : {KeyLayout::kJoint, KeyLayout::kScaleNext, KeyLayout::kScalePrev}) {
    c.keysReady =
        c.keysReady || CompileKeys(set, prevSets, nextSets, afterNextSets, layout, c.keys);
  }
  c.ready = true;
  return c;
}

// Each rule set is compiled when it is first used.
const Compiled& CompiledOf(RuleSet rules) {
  switch (rules) {
    case LatinToCyrillic:
      break;
    case CyrillicToLatin: {
      static const Compiled kCompiled = Compile(CyrillicToLatin);
      return kCompiled;
    }
    case LatinToCyrillicUnicode: {
      static const Compiled kCompiled = Compile(LatinToCyrillicUnicode);
      return kCompiled;
    }
    case CyrillicToLatinUnicode: {
      static const Compiled kCompiled = Compile(CyrillicToLatinUnicode);
      return kCompiled;
    }
  }
  static const Compiled kCompiled = Compile(LatinToCyrillic);
  return kCompiled;
}

inline uint8_t At(const unsigned char* s, size_t n, size_t i) { return i < n ? s[i] : 0; }

// Converts one byte through the interpreter, reading neighbours outside the window as NUL.
inline char* Interpret(RuleSet rules, const unsigned char* s, size_t n, size_t i, bool first,
                       char* out) {
  const Context at{i > 0 ? s[i - 1] : uint8_t{0}, s[i], At(s, n, i + 1), At(s, n, i + 2), first};
  const Output o = rules::Apply(rules, at);
  out[0] = o.bytes[0];
  out[1] = o.bytes[1];
  return out + o.size;
}

// The hot loop, over bytes whose neighbours up to N2 all lie in the text. Rule sets that never
// look at N2 get a loop without its lookup.
template <bool kAfterNext>
char* ConvertInside(const Compiled& c, const unsigned char* p, const unsigned char* end, char* w) {
  const uint8_t* pairRow = c.pairRow.data();
  const Cell* rows = c.rows.data();
  for (; p < end; ++p) {
    // P and the current byte read as one 16-bit number (the table is laid out the same way),
    // so each byte costs one load of the text and nothing is carried from byte to byte.
    uint16_t pair;
    std::memcpy(&pair, p - 1, 2);
    size_t cell = pairRow[pair] * kRowSize;
    if (kAfterNext) {
      uint16_t ahead;  // N and N2, read the same way
      std::memcpy(&ahead, p + 1, 2);
      cell += c.aheadClass[ahead];
    } else {
      cell += c.nextClass[p[1]];
    }
    const Cell out = rows[cell];
    w[0] = static_cast<char>(out);
    w[1] = static_cast<char>(out >> 8);
    w += out >> 16;
  }
  return w;
}

// Converts positions [from, to) of the window s[0, n) to `w`; returns the end of the output.
char* ConvertSpan(RuleSet rules, detail::BlockKernel kernel, const unsigned char* s, size_t n,
                  size_t from, size_t to, bool textStart, char* w) {
  // Positions whose neighbours, up to the one after next, all lie inside the window.
  const size_t fastFrom = from > 1 ? from : 1;
  const size_t fastTo = n >= 2 && to > n - 2 ? n - 2 : to;

  size_t i = from;
  for (; i < to && i < fastFrom; ++i) w = Interpret(rules, s, n, i, textStart && i == 0, w);
  const Compiled& c = CompiledOf(rules);
  if (i < fastTo && c.ready) {
    const unsigned char* p = s + i;
    if (kernel != nullptr) p = kernel(c, p, s + fastTo, w);
    w = c.usesAfterNext ? ConvertInside<true>(c, p, s + fastTo, w)
                        : ConvertInside<false>(c, p, s + fastTo, w);
    i = fastTo;
  }
  for (; i < to; ++i) w = Interpret(rules, s, n, i, textStart && i == 0, w);
  return w;
}

}  // namespace

namespace detail {

const Compiled& CompiledPass(RuleSet rules) { return CompiledOf(rules); }

char* ConvertRangeUsing(VectorWidth kernel, RuleSet rules, const unsigned char* s, size_t n,
                        size_t from, size_t to, bool textStart, char* w) {
  if (to > n) to = n;
  if (from >= to) return w;
  return ConvertSpan(rules, KernelFor(kernel), s, n, from, to, textStart, w);
}

void AppendRangeUsing(VectorWidth kernel, RuleSet rules, const unsigned char* s, size_t n,
                      size_t from, size_t to, bool textStart, std::string& out) {
  if (to > n) to = n;
  // The output grows block by block: the zero fill of resize then stays in cache, and the pass
  // overwrites bytes that are already there instead of a cold buffer twice the text's size.
  constexpr size_t kBlock = size_t{1} << 14;
  for (size_t i = from; i < to;) {
    const size_t end = to - i > kBlock ? i + kBlock : to;
    const size_t used = out.size();
    out.resize(used + 2 * (end - i));
    char* w = ConvertRangeUsing(kernel, rules, s, n, i, end, textStart, &out[used]);
    out.resize(static_cast<size_t>(w - out.data()));
    i = end;
  }
}

}  // namespace detail

namespace {

// Converts positions [from, to) of the window s[0, n) through the pass's kernel.
// Bytes outside the window read as NUL; position 0 is the first character of the text if
// `textStart`.
void AppendRange(RuleSet rules, const unsigned char* s, size_t n, size_t from, size_t to,
                 bool textStart, std::string& out) {
  detail::AppendRangeUsing(detail::ActiveKernels().pass, rules, s, n, from, to, textStart, out);
}

// Converts positions [from, to) of the window s[0, n) to `w` through the pass's kernel (as
// AppendRange does); returns the end of the output.
char* ConvertRange(RuleSet rules, const unsigned char* s, size_t n, size_t from, size_t to,
                   bool textStart, char* w) {
  return detail::ConvertRangeUsing(detail::ActiveKernels().pass, rules, s, n, from, to, textStart,
                                   w);
}

}  // namespace

void AppendTransliteration(RuleSet rules, std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  AppendRange(rules, s, text.size(), 0, text.size(), true, out);
}

char* TransliterateInto(RuleSet rules, std::string_view text, char* w) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  return ConvertRange(rules, s, text.size(), 0, text.size(), true, w);
}

Cp1251Text Transliterate(RuleSet rules, std::string_view text) {
  Cp1251Text out;
  AppendTransliteration(rules, text, out);
  return out;
}

void StreamTransliterator::Feed(std::string_view piece, std::string& out) {
  const size_t used = out.size();
  out.resize(used + FeedRoom(piece.size()));
  char* const end = Feed(piece, &out[used]);
  out.resize(static_cast<size_t>(end - out.data()));
}

void StreamTransliterator::Finish(std::string& out) {
  const size_t used = out.size();
  out.resize(used + FeedRoom(0));
  char* const end = Finish(&out[used]);
  out.resize(static_cast<size_t>(end - out.data()));
}

char* StreamTransliterator::Feed(std::string_view piece, char* w) {
  if (piece.size() < 3) {  // too short to stand alone: gather it with the held bytes
    window_.append(piece);
    if (window_.size() >= 3) {
      const auto* s = reinterpret_cast<const unsigned char*>(window_.data());
      w = ConvertRange(rules_, s, window_.size(), hasPrev_ ? 1 : 0, window_.size() - 2, !hasPrev_,
                       w);
      window_.erase(0, window_.size() - 3);
      hasPrev_ = true;
    }
    return EmitSettled(w);
  }
  // The held bytes and the piece's first byte need bytes from both sides: convert them in a
  // small window. The rest of the piece, but for its last two bytes, converts in place.
  const size_t held = window_.size();
  window_.append(piece.substr(0, 3));
  const auto* h = reinterpret_cast<const unsigned char*>(window_.data());
  w = ConvertRange(rules_, h, window_.size(), hasPrev_ ? 1 : 0, held + 1, !hasPrev_, w);
  const auto* s = reinterpret_cast<const unsigned char*>(piece.data());
  w = ConvertRange(rules_, s, piece.size(), 1, piece.size() - 2, false, w);
  window_.assign(piece.substr(piece.size() - 3));
  hasPrev_ = true;
  return EmitSettled(w);
}

// Converts the held bytes whose output nothing still to come can change: those whose rule reads
// no further than the bytes already here (a line break, or a letter before it that does not
// look two ahead), in order.
char* StreamTransliterator::EmitSettled(char* w) {
  const size_t first = hasPrev_ ? 1 : 0;
  const size_t held = window_.size() - first;
  size_t settled = 0;
  while (settled < held) {
    const auto byte = static_cast<uint8_t>(window_[first + settled]);
    if (static_cast<size_t>(rules::Reach(rules_, byte)) > held - settled - 1) break;
    ++settled;
  }
  if (settled == 0) return w;
  const auto* s = reinterpret_cast<const unsigned char*>(window_.data());
  w = ConvertRange(rules_, s, window_.size(), first, first + settled, !hasPrev_, w);
  window_.erase(0, first + settled - 1);  // the last converted byte stays, as P of the next
  hasPrev_ = true;
  return w;
}

char* StreamTransliterator::Finish(char* w) {
  const auto* s = reinterpret_cast<const unsigned char*>(window_.data());
  w = ConvertRange(rules_, s, window_.size(), hasPrev_ ? 1 : 0, window_.size(), !hasPrev_, w);
  window_.clear();
  hasPrev_ = false;
  return w;
}

}  // namespace zoriven
