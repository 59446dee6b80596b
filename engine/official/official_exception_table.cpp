// SPDX-License-Identifier: GPL-3.0-or-later
// The exception table's index and look-up.
#include "official_exception_table.h"

#include "official_rules.h"
#include "text/unicode.h"

namespace zoriven::official {

extern const char kExceptionData[];

namespace {

constexpr uint32_t kStartSlots = 1u << 16;
constexpr uint32_t kFilterBits = 1u << 19;
// A longer word has no entry.
constexpr size_t kLongestKey = 48;

inline uint32_t HashStep(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr uint32_t kHashStart = 2166136261u;

uint32_t Hash(std::string_view s) {
  uint32_t h = kHashStart;
  for (unsigned char c : s) h = HashStep(h, c);
  return h;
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
  size_t size = 16;
  while (size < 2 * entries_.size()) size *= 2;
  slots_.assign(size, 0);
  mask_ = static_cast<uint32_t>(size - 1);
  filter_.assign(kFilterBits / 64, 0);
  starts_.assign(kStartSlots / 64, 0);
  for (size_t k = 0; k < entries_.size(); ++k) {
    const Exception& e = entries_[k];
    const int bit =
        StartBit([&](size_t i) { return static_cast<unsigned char>(e.latin[i]); }, e.latin.size());
    if (bit >= 0) starts_[StartSlot(bit) / 64] |= uint64_t{1} << (StartSlot(bit) % 64);
    if (e.latin.size() < kStartLength && !e.wholeWord) shortPrefix_ = true;
    const uint32_t h = Hash(e.latin);
    filter_[(h % kFilterBits) / 64] |= uint64_t{1} << (h % 64);
    uint32_t s = h & mask_;
    while (slots_[s] != 0) s = (s + 1) & mask_;
    slots_[s] = static_cast<uint32_t>(k + 1);
  }
}

ExceptionTable::~ExceptionTable() = default;

const ExceptionTable& ExceptionTable::BuiltIn() {
  static const ExceptionTable table(kExceptionData);
  return table;
}

const Exception* ExceptionTable::Find(std::string_view key, uint32_t h) const {
  if ((filter_[(h % kFilterBits) / 64] & (uint64_t{1} << (h % 64))) == 0) return nullptr;
  for (uint32_t s = h & mask_; slots_[s] != 0; s = (s + 1) & mask_) {
    const Exception& e = entries_[slots_[s] - 1];
    if (e.latin == key) return &e;
  }
  return nullptr;
}

template <class Char>
bool ExceptionTable::Convert(const Char* w, size_t n, char*& out) const {
  if (n < 2 || n > kLongestKey) return false;
  if (!MayBegin(StartBit([&](size_t k) { return NarrowOf(w[k]); }, n))) return false;
  // The word's small form, all ASCII, and how it is capitalised.
  char key[kLongestKey];
  uint32_t hashes[kLongestKey];
  size_t capitals = 0, letters = 0;
  uint32_t h = kHashStart;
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
    h = HashStep(h, static_cast<unsigned char>(small));
    hashes[k] = h;
  }
  const bool upper = capitals == letters;
  if (capitals > 1 && !upper) return false;  // mixed case
  if (entries_.empty()) return false;
  const std::string_view word(key, n);
  for (size_t length = n; length >= 1; --length) {
    const Exception* e = Find(word.substr(0, length), hashes[length - 1]);
    if (e == nullptr || (e->wholeWord && length != n) || !CutsNoToken(word, length)) continue;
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
