// The conversion pass, compiled from the rule tables into lookup tables.
//
// A rule reads the previous byte P, the next byte N and rarely the byte after next N2. The bytes
// that the conditions of a rule set tell apart fall into a few classes as P and as N; every
// conditional input byte gets a small grid of precomputed outputs indexed by (class of P, class
// of N). The hot loop is then: read the byte, one lookup for its row, one for the cell, two fixed
// stores. Cells whose output also depends on N2 (Latin "y" before "o") fall back to the rule
// interpreter. The first byte of a text and the last two (whose neighbours may lie outside the
// text) go through the interpreter too.
#include "transliterate.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "rule_table.h"

namespace zoriven {
namespace {

using rules::Branch;
using rules::ByteSet;
using rules::Context;
using rules::Output;
using rules::Test;

struct Cell {
  char bytes[2];
  uint8_t size;
  uint8_t slow;  // output depends on N2: ask the interpreter
};
static_assert(sizeof(Cell) == 4);

struct Compiled {
  uint16_t prevKey[256];  // class of the byte as P, times the number of N classes
  uint16_t nextKey[256];  // class of the byte as N
  uint32_t row[256];      // low 16 bits: first cell; high 16 bits: mask of the grid key
  std::vector<Cell> cells;
};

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
  const size_t grid = prev.representative.size() * next.representative.size();

  Compiled c{};
  for (unsigned b = 0; b < 256; ++b) {
    c.prevKey[b] = static_cast<uint16_t>(prev.of[b] * next.representative.size());
    c.nextKey[b] = next.of[b];
  }
  uint16_t keyMask = 1;
  while (keyMask < grid) keyMask = static_cast<uint16_t>(keyMask << 1);
  --keyMask;

  for (unsigned b = 0; b < 256; ++b) {
    const auto current = static_cast<uint8_t>(b);
    bool conditional = false;
    for (const Branch& br : rules::BranchesOf(set)) {
      conditional |= br.input == current && br.test != Test::kAlways;
    }
    const size_t first = c.cells.size();
    c.row[b] = static_cast<uint32_t>(first) | (conditional ? uint32_t{keyMask} << 16 : 0);
    const size_t count = conditional ? size_t{keyMask} + 1 : 1;
    for (size_t key = 0; key < count; ++key) {
      const size_t p = key / next.representative.size();
      const size_t n = key % next.representative.size();
      Cell cell{{0, 0}, 0, 0};
      if (key < grid) {
        Context at{prev.representative[p], current, next.representative[n],
                   afterNext.representative[0], false};
        const Output out = rules::Apply(set, at);
        cell = Cell{{out.bytes[0], out.bytes[1]}, out.size, 0};
        for (uint8_t n2 : afterNext.representative) {
          at.afterNext = n2;
          cell.slow |= rules::Apply(set, at).View() != out.View();
        }
      }
      c.cells.push_back(cell);
    }
  }
  if (c.cells.size() > 0xFFFF) c.cells.clear();  // cannot happen with 16-bit row offsets
  return c;
}

const Compiled& CompiledOf(RuleSet rules) {
  static const Compiled kCompiled[2] = {Compile(LatinToCyrillic), Compile(CyrillicToLatin)};
  return kCompiled[rules == CyrillicToLatin ? 1 : 0];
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

}  // namespace

namespace detail {

void AppendRange(RuleSet rules, const unsigned char* s, size_t n, size_t from, size_t to,
                 bool textStart, std::string& out) {
  if (to > n) to = n;
  if (from >= to) return;
  const size_t start = out.size();
  out.resize(start + 2 * (to - from));
  char* w = &out[start];

  // Positions whose neighbours, up to the one after next, all lie inside the window.
  const size_t fastFrom = from > 1 ? from : 1;
  const size_t fastTo = n >= 2 && to > n - 2 ? n - 2 : to;

  size_t i = from;
  for (; i < to && i < fastFrom; ++i) w = Interpret(rules, s, n, i, textStart && i == 0, w);
  if (i < fastTo) {
    const Compiled& c = CompiledOf(rules);
    const Cell* cells = c.cells.data();
    for (; i < fastTo; ++i) {
      const uint32_t row = c.row[s[i]];
      const uint32_t key = c.prevKey[s[i - 1]] + c.nextKey[s[i + 1]];
      const Cell cell = cells[(row & 0xFFFF) + (key & (row >> 16))];
      if (cell.slow) {
        w = Interpret(rules, s, n, i, false, w);
        continue;
      }
      w[0] = cell.bytes[0];
      w[1] = cell.bytes[1];
      w += cell.size;
    }
  }
  for (; i < to; ++i) w = Interpret(rules, s, n, i, textStart && i == 0, w);
  out.resize(static_cast<size_t>(w - out.data()));
}

}  // namespace detail

void AppendTransliteration(RuleSet rules, std::string_view text, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  detail::AppendRange(rules, s, text.size(), 0, text.size(), true, out);
}

Cp1251Text Transliterate(RuleSet rules, std::string_view text) {
  Cp1251Text out;
  AppendTransliteration(rules, text, out);
  return out;
}

void StreamTransliterator::Feed(std::string_view piece, std::string& out) {
  window_.append(piece);
  if (window_.size() < 3) return;
  // Everything but the last two bytes now has its neighbours.
  const auto* s = reinterpret_cast<const unsigned char*>(window_.data());
  const size_t from = hasPrev_ ? 1 : 0;
  detail::AppendRange(rules_, s, window_.size(), from, window_.size() - 2, !hasPrev_, out);
  window_.erase(0, window_.size() - 3);
  hasPrev_ = true;
}

void StreamTransliterator::Finish(std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(window_.data());
  detail::AppendRange(rules_, s, window_.size(), hasPrev_ ? 1 : 0, window_.size(), !hasPrev_, out);
  window_.clear();
  hasPrev_ = false;
}

}  // namespace zoriven
