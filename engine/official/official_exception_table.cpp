// SPDX-License-Identifier: GPL-3.0-or-later
// The exception table's index and look-up.
#include "official_exception_table.h"

#include <algorithm>
#include <utility>

#include "official_rules.h"
#include "text/unicode.h"

namespace zoriven::official {

extern const char kExceptionData[];

namespace {

constexpr uint32_t kStartSlots = 1u << 16;
// A longer word has no entry.
constexpr size_t kLongestKey = 48;

// StartBit of the small Latin form s[0, n) (ASCII letters and "'").
int StartBitOf(std::string_view s, size_t n) {
  return StartBit([&](size_t i) { return static_cast<unsigned char>(s[i]); }, n);
}

// Whether s is valid UTF-8 whose every character takes at most kOutputPerByte bytes of output
// per byte of the Latin form (the output's bound holds for every entry).
bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const int r = DecodeUtf8Sequence(p + i, s.size() - i, c);
    if (r <= 0) return false;
    i += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

ExceptionTable::ExceptionTable(std::string text) : text_(std::move(text)) {
  std::string_view rest = text_;
  while (!rest.empty()) {
    size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) eol = rest.size();
    std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == rest.size() ? eol : eol + 1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    Exception e{line.substr(0, tab), line.substr(tab + 1), false};
    const size_t tab2 = e.cyrillic.find('\t');
    if (tab2 != std::string_view::npos) {
      e.wholeWord = true;
      e.cyrillic = e.cyrillic.substr(0, tab2);
    }
    // The output's bound (kOutputPerByte) holds for every entry, and its Cyrillic is text.
    if (e.latin.empty() || e.cyrillic.size() > kOutputPerByte * e.latin.size() ||
        !IsValidUtf8(e.cyrillic)) {
      continue;
    }
    entries_.push_back(e);
  }
  starts_.assign(kStartSlots / 64, 0);
  // (bit, entry) for the groups, each group's longest forms first and the first of equal forms
  // first. An entry whose beginning has no StartBit (a character other than a letter or an
  // apostrophe) stands for no word.
  std::vector<std::pair<int, uint32_t>> keyed;
  for (size_t k = 0; k < entries_.size(); ++k) {
    const Exception& e = entries_[k];
    const int bit = StartBitOf(e.latin, e.latin.size());
    if (bit < 0) continue;
    starts_[StartSlot(bit) / 64] |= uint64_t{1} << (StartSlot(bit) % 64);
    if (e.latin.size() < kStartLength && !e.wholeWord) shortPrefix_ = true;
    keyed.emplace_back(bit, static_cast<uint32_t>(k));
  }
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    const std::string_view x = entries_[a.second].latin, y = entries_[b.second].latin;
    if (a.first != b.first) return a.first < b.first;
    if (x.size() != y.size()) return x.size() > y.size();
    if (x != y) return x < y;
    return a.second < b.second;
  });
  size_t groupCount = 0;
  for (size_t k = 0; k < keyed.size(); ++k)
    groupCount += k == 0 || keyed[k].first != keyed[k - 1].first;
  uint32_t bits = 4;
  while ((size_t{1} << bits) < 2 * groupCount) ++bits;
  groups_.assign(size_t{1} << bits, Group{});
  groupShift_ = 32 - bits;
  for (size_t k = 0; k < keyed.size();) {
    const int bit = keyed[k].first;
    const auto begin = static_cast<uint32_t>(members_.size());
    for (; k < keyed.size() && keyed[k].first == bit; ++k) {
      // Of equal forms only the first is ever found.
      if (members_.size() > begin &&
          entries_[members_.back()].latin == entries_[keyed[k].second].latin) {
        continue;
      }
      members_.push_back(keyed[k].second);
    }
    uint32_t slot = (static_cast<uint32_t>(bit) * 2654435761u) >> groupShift_;
    while (groups_[slot].bit >= 0) slot = (slot + 1) & (static_cast<uint32_t>(groups_.size()) - 1);
    groups_[slot] = Group{bit, begin, static_cast<uint32_t>(members_.size())};
  }
}

ExceptionTable::~ExceptionTable() = default;

const ExceptionTable& ExceptionTable::BuiltIn() {
  static const ExceptionTable table(kExceptionData);
  return table;
}

const Exception* ExceptionTable::Longest(int bit, std::string_view word,
                                         const Exception* best) const {
  const auto mask = static_cast<uint32_t>(groups_.size()) - 1;
  uint32_t slot = (static_cast<uint32_t>(bit) * 2654435761u) >> groupShift_;
  for (; groups_[slot].bit >= 0 && groups_[slot].bit != bit; slot = (slot + 1) & mask) {
  }
  const Group& group = groups_[slot];
  for (uint32_t k = group.begin; k < group.end; ++k) {
    const Exception& e = entries_[members_[k]];
    const size_t length = e.latin.size();
    if (best != nullptr && length <= best->latin.size()) break;
    if (length > word.size() || word.compare(0, length, e.latin) != 0) continue;
    if ((e.wholeWord && length != word.size()) || !CutsNoToken(word, length)) continue;
    return &e;
  }
  return best;
}

template <class Char>
bool ExceptionTable::Convert(const Char* w, size_t n, char*& out) const {
  if (n < 2 || n > kLongestKey) return false;
  if (!MayBegin(StartBit([&](size_t k) { return NarrowOf(w[k]); }, n))) return false;
  // The word's small form, all ASCII, and how it is capitalised.
  char key[kLongestKey];
  size_t capitals = 0, letters = 0;
  for (size_t k = 0; k < n; ++k) {
    const char32_t c = w[k];
    char small;
    if (IsApostrophe(c)) {
      small = '\'';
    } else if (c < 0x80 && IsLetter(c)) {
      small = static_cast<char>(c | 0x20);
      ++letters;
      if (c < 'a') {
        if (k > 0 && capitals == 0) return false;  // a capital inside a small word
        ++capitals;
      }
    } else {
      return false;
    }
    key[k] = small;
  }
  const bool upper = capitals == letters;
  if (capitals > 1 && !upper) return false;  // mixed case
  if (entries_.empty()) return false;
  const std::string_view word(key, n);
  // The longest entry that stands for the word's beginning or the whole word: one of those that
  // begin as it does, or, where entries of fewer than four characters stand for a beginning, one
  // of its first one to three characters.
  const Exception* e = Longest(StartBitOf(word, n), word, nullptr);
  if (shortPrefix_) {
    for (size_t length = 1; length < kStartLength && length < n; ++length) {
      e = Longest(StartBitOf(word, length), word, e);
    }
  }
  if (e != nullptr) {
    const size_t length = e->latin.size();
    // The entry's Cyrillic, capitalised like the word, then the rest by the rules.
    const auto* cyrillic = reinterpret_cast<const unsigned char*>(e->cyrillic.data());
    bool first = true;
    for (size_t at = 0; at < e->cyrillic.size();) {
      char32_t c = 0;
      at += static_cast<size_t>(DecodeUtf8Sequence(cyrillic + at, e->cyrillic.size() - at, c));
      out = PutUtf8((upper || (first && capitals == 1)) ? ToUpper(c) : c, out);
      first = false;
    }
    if (length < n) LatinToCyrillicRules(w + length, n - length, w[length - 1], true, out);
    return true;
  }
  return false;
}

template bool ExceptionTable::Convert(const unsigned char*, size_t, char*&) const;
template bool ExceptionTable::Convert(const char32_t*, size_t, char*&) const;

// No token of two letters (o', g', sh, ch, ya, yu, ye, yo, a vowel and e, the ts of tsiy and
// tsio) is cut.
bool CutsNoToken(std::string_view word, size_t length) {
  if (length >= word.size()) return true;
  const char a = word[length - 1], b = word[length];
  const auto vowel = [](char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
  };
  if ((a == 'o' || a == 'g') && b == '\'') return false;
  if ((a == 's' || a == 'c') && b == 'h') return false;
  if (b == 'e' && vowel(a)) return false;
  if (a == 't' && b == 's' && length + 2 < word.size() && word[length + 1] == 'i' &&
      (word[length + 2] == 'y' || word[length + 2] == 'o')) {
    return false;
  }
  if (a == 'y') {
    if (b == 'a' || b == 'u' || b == 'e') return false;
    if (b == 'o') return length + 1 < word.size() && word[length + 1] == '\'';
  }
  return true;
}

}  // namespace zoriven::official
