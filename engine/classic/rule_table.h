// SPDX-License-Identifier: GPL-3.0-or-later
// The rule tables as data, and a plain interpreter of them.
//
// Each rule set maps a byte to an ordered list of branches; the first branch whose condition
// holds gives the output (zero to two bytes). A byte without branches is copied through. The
// interpreter here is the reference: the fast pass in transliterate.cpp and the tables of its
// kernels, each compiled beside its kernel, are compiled from the same tables and checked against
// this interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules.h"

namespace zoriven::rules {

// A set of byte values that can be built in constant expressions.
class ByteSet {
 public:
  constexpr ByteSet() = default;

  static constexpr ByteSet Of(std::string_view bytes) {
    ByteSet set;
    for (char c : bytes) set.Add(static_cast<uint8_t>(c));
    return set;
  }
  static constexpr ByteSet Range(uint8_t first, uint8_t last) {
    ByteSet set;
    for (unsigned b = first; b <= last; ++b) set.Add(static_cast<uint8_t>(b));
    return set;
  }
  constexpr bool Has(uint8_t b) const { return (bits_[b >> 6] >> (b & 63)) & 1u; }
  constexpr ByteSet operator|(const ByteSet& o) const {
    ByteSet set;
    for (int i = 0; i < 4; ++i) set.bits_[i] = bits_[i] | o.bits_[i];
    return set;
  }
  constexpr bool operator==(const ByteSet& o) const {
    return bits_[0] == o.bits_[0] && bits_[1] == o.bits_[1] && bits_[2] == o.bits_[2] &&
           bits_[3] == o.bits_[3];
  }

 private:
  constexpr void Add(uint8_t b) { bits_[b >> 6] |= uint64_t{1} << (b & 63); }
  uint64_t bits_[4]{};
};

// The condition of a branch. P is the previous byte, N the next, N2 the one after next; bytes
// outside the text read as NUL. "First" means the current byte is the first of the text.
enum class Test : uint8_t {
  kAlways,         // otherwise
  kPrev,           // P in a
  kNext,           // N in a
  kNextAfterNext,  // N in a and N2 in b
  kPrevOrNext,     // P in a or N in a
  kFirstOrPrev,    // first, or P in a
  kPrevAndNext,    // P in a and N in b
};

// Zero, one or two output bytes.
struct Output {
  char bytes[2];
  uint8_t size;

  constexpr std::string_view View() const { return {bytes, size}; }
};

constexpr Output Out(std::string_view s) {
  return {{s.size() > 0 ? s[0] : '\0', s.size() > 1 ? s[1] : '\0'}, static_cast<uint8_t>(s.size())};
}

struct Branch {
  uint8_t input;
  Test test;
  ByteSet a;
  ByteSet b;
  Output out;
};

// The neighbourhood of the byte being converted.
struct Context {
  uint8_t prev;
  uint8_t current;
  uint8_t next;
  uint8_t afterNext;
  bool first;
};

struct BranchList {
  const Branch* data;
  size_t size;

  const Branch* begin() const { return data; }
  const Branch* end() const { return data + size; }
};

// All branches of a rule set, grouped by input byte, each group in its order.
BranchList BranchesOf(RuleSet rules);

// Whether the rule set has an entry for the byte (otherwise it is copied through).
bool HasRule(RuleSet rules, uint8_t byte);

// Whether the byte's rule has a branch with a condition, so that its neighbours may change it.
bool HasConditionalRule(RuleSet rules, uint8_t byte);

// How many bytes after the current one the byte's rule may read: 0, 1 or 2.
int Reach(RuleSet rules, uint8_t byte);

// The output for one byte, interpreting the branch list directly.
Output Apply(RuleSet rules, const Context& at);

// Whether a branch's condition holds.
constexpr bool Holds(const Branch& br, const Context& at) {
  switch (br.test) {
    case Test::kAlways:
      return true;
    case Test::kPrev:
      return br.a.Has(at.prev);
    case Test::kNext:
      return br.a.Has(at.next);
    case Test::kNextAfterNext:
      return br.a.Has(at.next) && br.b.Has(at.afterNext);
    case Test::kPrevOrNext:
      return br.a.Has(at.prev) || br.a.Has(at.next);
    case Test::kFirstOrPrev:
      return at.first || br.a.Has(at.prev);
    case Test::kPrevAndNext:
      return br.a.Has(at.prev) && br.b.Has(at.next);
  }
  return false;
}

}  // namespace zoriven::rules
