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

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "pass_compiled.h"
#include "rule_table.h"
#include "simd/kernels.h"
#include "text/unicode_edge.h"

namespace zoriven {
namespace {

using rules::Branch;
using rules::ByteSet;
using rules::Context;
using rules::Output;
using rules::Test;

using detail::Cell;
using detail::Classes;
using detail::Compiled;
using detail::ConditionSets;
using detail::ConditionSetsOf;
using detail::kNextClasses;
using detail::kRowSize;
using detail::Partition;

constexpr Cell MakeCell(const Output& out) {
  return static_cast<uint8_t>(out.bytes[0]) |
         static_cast<uint32_t>(static_cast<uint8_t>(out.bytes[1])) << 8 |
         static_cast<uint32_t>(out.size) << 16;
}

// Two successive bytes as the hot loop reads them: one 16-bit load, in the machine's byte order.
uint16_t Pair(unsigned first, unsigned second) {
  const unsigned char bytes[2] = {static_cast<unsigned char>(first),
                                  static_cast<unsigned char>(second)};
  uint16_t pair;
  std::memcpy(&pair, bytes, 2);
  return pair;
}

Compiled Compile(RuleSet set) {
  const ConditionSets sets = ConditionSetsOf(set);
  const Classes prev = Partition(sets.prev);
  const Classes next = Partition(sets.next);
  const Classes afterNext = Partition(sets.afterNext);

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
  detail::CompileBlockTables(set, c);
  c.keysReady = detail::CompileKeyTables(set, sets, c.keys);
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

ConditionSets ConditionSetsOf(RuleSet rules) {
  ConditionSets sets;
  for (const Branch& br : rules::BranchesOf(rules)) {
    switch (br.test) {
      case Test::kAlways:
        break;
      case Test::kPrev:
      case Test::kFirstOrPrev:
        sets.prev.push_back(br.a);
        break;
      case Test::kNext:
        sets.next.push_back(br.a);
        break;
      case Test::kNextAfterNext:
        sets.next.push_back(br.a);
        sets.afterNext.push_back(br.b);
        break;
      case Test::kPrevOrNext:
        sets.prev.push_back(br.a);
        sets.next.push_back(br.a);
        break;
      case Test::kPrevAndNext:
        sets.prev.push_back(br.a);
        sets.next.push_back(br.b);
        break;
    }
  }
  return sets;
}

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

char* ConvertRangeUsing(VectorWidth width, RuleSet rules, const unsigned char* s, size_t n,
                        size_t from, size_t to, bool textStart, char* w) {
  return ConvertRangeWith(KernelFor(width), rules, s, n, from, to, textStart, w);
}

char* ConvertRangeWith(BlockKernel kernel, RuleSet rules, const unsigned char* s, size_t n,
                       size_t from, size_t to, bool textStart, char* w) {
  if (to > n) to = n;
  if (from >= to) return w;
  return ConvertSpan(rules, kernel, s, n, from, to, textStart, w);
}

void AppendRangeWith(BlockKernel kernel, RuleSet rules, const unsigned char* s, size_t n,
                     size_t from, size_t to, bool textStart, std::string& out) {
  if (to > n) to = n;
  // The output grows block by block: the zero fill of resize then stays in cache, and the pass
  // overwrites bytes that are already there instead of a cold buffer twice the text's size.
  constexpr size_t kBlock = size_t{1} << 14;
  for (size_t i = from; i < to;) {
    const size_t end = to - i > kBlock ? i + kBlock : to;
    const size_t used = out.size();
    out.resize(used + 2 * (end - i));
    char* w = ConvertRangeWith(kernel, rules, s, n, i, end, textStart, &out[used]);
    out.resize(static_cast<size_t>(w - out.data()));
    i = end;
  }
}

void AppendRangeUsing(VectorWidth width, RuleSet rules, const unsigned char* s, size_t n,
                      size_t from, size_t to, bool textStart, std::string& out) {
  AppendRangeWith(KernelFor(width), rules, s, n, from, to, textStart, out);
}

}  // namespace detail

namespace {

// Converts positions [from, to) of the window s[0, n) through the pass's kernel.
// Bytes outside the window read as NUL; position 0 is the first character of the text if
// `textStart`.
void AppendRange(RuleSet rules, const unsigned char* s, size_t n, size_t from, size_t to,
                 bool textStart, std::string& out) {
  detail::AppendRangeWith(detail::ActiveKernels().passBlocks, rules, s, n, from, to, textStart,
                          out);
}

// Converts positions [from, to) of the window s[0, n) to `w` through the pass's kernel (as
// AppendRange does); returns the end of the output.
char* ConvertRange(RuleSet rules, const unsigned char* s, size_t n, size_t from, size_t to,
                   bool textStart, char* w) {
  return detail::ConvertRangeWith(detail::ActiveKernels().passBlocks, rules, s, n, from, to,
                                  textStart, w);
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

bool TransliterateUtf8(RuleSet rules, std::string_view utf8, std::string& out) {
  Utf8Decoder decoder;
  Cp1251Text text;
  std::deque<char32_t> foreign;
  if (!decoder.Decode(utf8, text, foreign) || !decoder.Finish()) return false;
  out.clear();
  AppendUtf8(Transliterate(ForUnicodeText(rules), text), foreign, out);
  return true;
}

}  // namespace zoriven
