// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion pass compiled from a rule set: the scalar lookup tables, and the per-byte tables
// of the vector kernels that convert whole blocks. Internal to the pass: the scalar pass and its
// tables in transliterate.cpp, each kernel with the compiler of its own tables beside it
// (transliterate_nibbles.cpp: BlockTables and their pieces; transliterate_simd.cpp: KeyTables).
// The rule interpreter (rule_table.h) stays the reference every table is tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rule_table.h"
#include "rules.h"
#include "simd/vector_width.h"

namespace zoriven::detail {

// One precomputed output: bits 0-7 and 8-15 the bytes, bits 16-23 how many.
using Cell = uint32_t;

// Cells per row: one per class of N (at most 16) and class of N2 (at most 2).
constexpr size_t kNextClasses = 16;
constexpr size_t kRowSize = 2 * kNextClasses;

// What a byte gives when none of the conditions of its rule's branches can hold, and which
// neighbours could make one hold. A byte's branches before its unconditional one test P or N
// against a few sets; each distinct set has a bit (sets share a bit beyond eight, which only
// makes more bytes look conditional). A byte at position i takes its usual output unless
//   needPrev[s[i]] & inPrev[s[i-1]]  or  needNext[s[i]] & inNext[s[i+1]]
// is non-zero; the kernels give those few bytes the scalar lookup.
struct alignas(64) BlockTables {
  uint8_t out0[256];  // the usual output's bytes
  uint8_t out1[256];
  uint8_t size[256];      // and how many (0 to 2)
  uint8_t needPrev[256];  // bits of the sets that P is tested against
  uint8_t needNext[256];  // bits of the sets that N is tested against
  uint8_t inPrev[256];    // bits of the P sets that hold the byte
  uint8_t inNext[256];    // bits of the N sets that hold the byte
};

// The block tables cut into 16-byte pieces by the high half of the byte, for kernels that look up
// 16 entries at once: only the pieces that differ from a byte copied through with no conditions.
// `out0` holds the output's first byte XOR the byte and `size` the size XOR 1, so that a piece
// left out reads as zero everywhere.
struct NibblePiece {
  uint8_t high;  // the high half of the piece's bytes
  uint8_t out0[16], out1[16], size[16], needPrev[16], needNext[16];
};
struct NibbleSet {
  uint8_t high;
  uint8_t bits[16];
};

// The pass as lookups of whole blocks with no scalar step, for kernels that look up 64 or 128
// entries at once. Every outcome a byte can have is a key (at most 128; key 0 is a byte copied
// through). A byte's key is its first key plus offsets picked by the classes of its neighbours:
//   key = first[B] + byPrev[prevGroup[first[B]] + prevClass[P]]
//                  + byNext[nextGroup[first[B]] + ahead]
// where `ahead` is the class of N, or with N2 read too, afterNext[nextClass[N] + afterNextBit[N2]].
// A byte's groups say which of its outcomes each class of neighbour picks: bytes with no
// conditions have group 0, whose offsets are all zero. The key's output is out0[key] XOR the byte
// (so bytes that differ from their output alike share a key), then out1[key] if that is below 0x80
// and not 0: out1 is 0 if the output is one byte and 0x80 if it is none, so that the kernel reads
// the size from the second bytes it spreads anyway. Rule sets whose second bytes lie outside
// 1..0x7F do not fit.
constexpr size_t kKeys = 128;
constexpr size_t kGroupClasses = 16;  // classes of P, and of N with N2, at most
struct alignas(64) KeyTables {
  uint8_t first[256];
  uint8_t prevClass[256];
  uint8_t nextClass[256];
  uint8_t afterNextBit[256];  // 0 or kGroupClasses
  uint8_t prevGroup[kKeys];   // times kGroupClasses
  uint8_t nextGroup[kKeys];
  uint8_t byPrev[kKeys];
  uint8_t byNext[kKeys];
  uint8_t out0[kKeys];
  uint8_t out1[kKeys];
  uint8_t afterNext[64];  // of nextClass + afterNextBit
  // Which halves of the 256-entry tables above are all zero, so that looking up a byte of that
  // half can be skipped: bit 0 of `first`, 1 of prevClass, 2 of nextClass, 3 of afterNextBit;
  // in lowZero for bytes below 0x80, in highZero for the others.
  uint8_t lowZero = 0, highZero = 0;
  bool anyPair = false;  // whether any output is two bytes long
  // Whether the offsets are joint: prevClass holds the class of P times the count of classes
  // ahead, and key = first[B] + byPrev[16 * prevGroup + prevClass[P] + ahead] (byNext unused).
  bool joint = false;
};

struct Compiled {
  bool ready = false;               // false if the rule set needs more classes or rows than fit
  bool usesAfterNext = false;       // whether any rule looks at N2
  uint8_t nextClass[256]{};         // class of a byte as N
  std::vector<uint8_t> aheadClass;  // {N, N2} read as a uint16_t: class of N + class of N2 * 16
  std::vector<uint8_t> pairRow;     // row of the pair {P, current byte} read as a uint16_t
  std::vector<Cell> rows;           // row * kRowSize + class of N
  BlockTables blocks{};
  std::vector<NibblePiece> nibbles;                 // of out0 .. needNext
  bool anySecondByte = false;                       // whether any piece's out1 is not all zero
  bool anyOtherSize = false;                        // whether any usual output is not one byte
  std::vector<NibbleSet> prevNibbles, nextNibbles;  // of inPrev, inNext
  bool keysReady = false;  // false if the outcomes need more keys, classes or groups than fit
  KeyTables keys{};
};

// The compiled pass of a rule set (built on first use).
const Compiled& CompiledPass(RuleSet rules);

// The sets of bytes that the conditions of a rule set's branches test P, N and N2 against, one
// entry per condition.
struct ConditionSets {
  std::vector<rules::ByteSet> prev, next, afterNext;
};
ConditionSets ConditionSetsOf(RuleSet rules);

// The 256 byte values split into classes by which of the given sets hold them: the class of every
// byte and one representative byte per class.
struct Classes {
  uint8_t of[256];
  std::vector<uint8_t> representative;
};
Classes Partition(const std::vector<rules::ByteSet>& sets);

// The table compilers of the kernels, each beside the kernel that reads its tables.
// The block tables and their pieces of 16 (transliterate_nibbles.cpp): blocks, nibbles,
// prevNibbles, nextNibbles, anySecondByte and anyOtherSize.
void CompileBlockTables(RuleSet rules, Compiled& c);
// How a byte's key offsets are laid out: one row by P and one by what lies ahead, with the offsets
// of one of them scaled by the count of the other's; or one joint row by both, for rule sets with
// few classes.
enum class KeyLayout { kJoint, kScaleNext, kScalePrev };
// The key tables in a layout (transliterate_simd.cpp); false if they do not fit.
bool CompileKeys(RuleSet rules, const ConditionSets& sets, KeyLayout layout, KeyTables& t);
// The key tables in the first layout that fits, in the order above; false if none does.
bool CompileKeyTables(RuleSet rules, const ConditionSets& sets, KeyTables& t);

// The scalar lookup of the cell of a byte whose neighbours p[-1], p[1] and p[2] lie in the text.
// The tables' addresses are copied in, so that a kernel holds them in registers however it
// stores bytes.
struct CellLookup {
  explicit CellLookup(const Compiled& c)
      : pairRow(c.pairRow.data()),
        rows(c.rows.data()),
        aheadClass(c.aheadClass.data()),
        nextClass(c.nextClass),
        usesAfterNext(c.usesAfterNext) {}

  Cell operator()(const unsigned char* p) const {
    uint16_t pair;
    std::memcpy(&pair, p - 1, 2);
    size_t cell = pairRow[pair] * kRowSize;
    if (usesAfterNext) {
      uint16_t ahead;
      std::memcpy(&ahead, p + 1, 2);
      cell += aheadClass[ahead];
    } else {
      cell += nextClass[p[1]];
    }
    return rows[cell];
  }

  const uint8_t* pairRow;
  const Cell* rows;
  const uint8_t* aheadClass;
  const uint8_t* nextClass;
  bool usesAfterNext;
};

// Converts whole blocks from `p` while a block and the byte after it lie before `end` (bytes up
// to end + 1 are read and must lie in the text); `end` must leave two bytes of text after it.
// Writes to `w`, which has room for twice the input; returns the first byte not converted and
// advances `w`. The scalar kernel converts nothing.
using BlockKernel = const unsigned char* (*)(const Compiled& c, const unsigned char* p,
                                             const unsigned char* end, char*& w);
// The kernel of a width: AVX2 or AVX-512; null for the scalar and SSSE3 widths (at 16 bytes a
// block costs more than the scalar code takes for it) and for a width the processor lacks.
BlockKernel KernelFor(VectorWidth width);
// The kernel of AVX2 (transliterate_nibbles.cpp), for KernelFor.
const unsigned char* Blocks256(const Compiled& c, const unsigned char* p, const unsigned char* end,
                               char*& w);

// Converts positions [from, to) of the window s[0, n) through the kernel of a width the
// processor supports, appending to `out`. Bytes outside the window read as NUL; position 0 is the
// first character of the text if `textStart`.
// The same, writing to `w`, which has room for twice the range; returns the end of the output.
char* ConvertRangeUsing(VectorWidth width, RuleSet rules, const unsigned char* s, size_t n,
                        size_t from, size_t to, bool textStart, char* w);
void AppendRangeUsing(VectorWidth width, RuleSet rules, const unsigned char* s, size_t n,
                      size_t from, size_t to, bool textStart, std::string& out);
// The same through a kernel already resolved (null: the scalar pass), as the pass runs with the
// kernel in force (kernels.h).
char* ConvertRangeWith(BlockKernel kernel, RuleSet rules, const unsigned char* s, size_t n,
                       size_t from, size_t to, bool textStart, char* w);
void AppendRangeWith(BlockKernel kernel, RuleSet rules, const unsigned char* s, size_t n,
                     size_t from, size_t to, bool textStart, std::string& out);

}  // namespace zoriven::detail
