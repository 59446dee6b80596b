// SPDX-License-Identifier: GPL-3.0-or-later
// The official rules over a text: UTF-8 (or UTF-16) decoding, cutting into words, and each word
// converted as soon as the character after it shows that it is complete.
#include "official.h"

#include <cstring>
#include <cwchar>

#include "official_rules.h"
#include "text/unicode.h"

namespace zoriven {
namespace {

using official::ConvertRules;
using official::ConvertWord;
using official::ExceptionTable;
using official::IsApostrophe;
using official::IsLetter;

using official::kLongestWord;

// Cuts characters into words and converts each word once it is complete.
class WordCutter {
 public:
  WordCutter(Direction direction, Apostrophe apostrophe, const ExceptionTable& table)
      : direction_(direction), apostrophe_(apostrophe), table_(table) {}

  void Push(char32_t c, char*& out) {
    if (IsLetter(c) || (size_ > 0 && !IsCyrillicToLatin(direction_) && IsApostrophe(c))) {
      if (size_ == kLongestWord) ConvertPart(out);
      word_[size_++] = c;
      return;
    }
    EndWord(out);
    out = PutUtf8(c, out);
  }

  // Pushes the letters of two UTF-8 bytes (Cyrillic among them) from p[i] on within p[0, n) and
  // returns where they end (i when the first is not one). The word's size stays in a register
  // meanwhile: through `out`, any byte written might have changed it.
  size_t PushTwoByteLetters(const unsigned char* p, size_t i, size_t n, char*& out) {
    size_t size = size_;
    // (A fast path for the two-byte sequences that DecodeUtf8Sequence takes: a lead byte from
    // 0xC2 to 0xDF and a continuation byte. Anything else goes through it.)
    for (; i + 1 < n && p[i] - 0xC2u < 0x1Eu && (p[i + 1] & 0xC0) == 0x80; i += 2) {
      const char32_t c = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
      if (!IsLetter(c)) break;
      if (size == kLongestWord) {
        size_ = size;
        ConvertPart(out);
        size = size_;
      }
      word_[size++] = c;
    }
    size_ = size;
    return i;
  }

  // Converts the word in progress, if any: the text ends or a non-letter follows.
  void EndWord(char*& out) {
    if (size_ == 0) return;
    if (cut_) {
      ConvertRules(direction_, apostrophe_, word_, size_, before_, true, out);
    } else {
      ConvertWord(direction_, apostrophe_, table_, word_, size_, out);
    }
    Clear();
  }

  bool InWord() const { return size_ > 0; }

  // Drops the word in progress (the text was invalid).
  void Clear() {
    size_ = 0;
    before_ = 0;
    cut_ = false;
  }

 private:
  // Converts what the rules can of an overlong word and keeps the rest.
  void ConvertPart(char*& out) {
    const size_t done = ConvertRules(direction_, apostrophe_, word_, size_, before_, false, out);
    before_ = word_[done - 1];
    std::memmove(word_, word_ + done, (size_ - done) * sizeof(char32_t));
    size_ -= done;
    cut_ = true;
  }

  const Direction direction_;
  const Apostrophe apostrophe_;
  const ExceptionTable& table_;
  char32_t word_[kLongestWord];
  size_t size_ = 0;
  char32_t before_ = 0;  // the character before word_[0] in a cut word
  bool cut_ = false;     // part of the word has gone out already
};

// Web and e-mail addresses are not words of the language: Latin to Cyrillic leaves them as
// they are. An address lies in a run of printable ASCII characters (0x21 to 0x7E) no longer than
// kLongestRun, and goes from its start to the run's end: a scheme of letters and "://"
// ("https://kun.uz/news?id=5"); "www." in either case where no letter, digit, dot or hyphen is
// before it and a letter or digit follows; or an e-mail address, letters, digits and . _ % + -
// before "@", a letter or digit after it and later a dot followed by a letter or digit.
constexpr size_t kLongestRun = 256;

inline bool IsRunChar(char32_t c) { return c - 0x21 < 0x5E; }
inline bool IsAsciiLetter(char32_t c) { return c < 0x80 && IsLetter(c); }
inline bool IsAsciiAlnum(char32_t c) { return IsAsciiLetter(c) || c - '0' < 10; }
inline bool IsMailLocal(char32_t c) {
  return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

// The next character that may be part of an address's sign ("@", ":", "w", "W") at or after
// `from` in p[0, n), or n.
template <class Unit>
struct AddressMarks {
  const Unit* p;
  size_t n;
  size_t Next(size_t from) {
    for (; from < n; ++from) {
      const char32_t c = p[from];
      if (c == '@' || c == ':' || c == 'w' || c == 'W') break;
    }
    return from;
  }
};

// In UTF-8, each sign is looked for with memchr, and found once.
template <>
struct AddressMarks<unsigned char> {
  const unsigned char* p;
  size_t n;
  size_t found[4] = {};
  bool known[4] = {};
  size_t Next(size_t from) {
    static constexpr unsigned char kMarks[4] = {'@', ':', 'w', 'W'};
    size_t first = n;
    for (int k = 0; k < 4; ++k) {
      if (!known[k] || found[k] < from) {
        const void* at = std::memchr(p + from, kMarks[k], n - from);
        found[k] =
            at != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(at) - p) : n;
        known[k] = true;
      }
      first = found[k] < first ? found[k] : first;
    }
    return first;
  }
};

// Whether p[a, b) begins with a domain: letters, digits, dots and hyphens with a dot followed by
// a letter or digit, and a letter or digit first.
template <class Unit>
bool IsDomain(const Unit* p, size_t a, size_t b) {
  if (a >= b || !IsAsciiAlnum(p[a])) return false;
  for (size_t k = a + 1; k + 1 < b && (IsAsciiAlnum(p[k]) || p[k] == '.' || p[k] == '-'); ++k) {
    if (p[k] == '.' && IsAsciiAlnum(p[k + 1])) return true;
  }
  return false;
}

// The first address in p[from, n), where p[from] begins a run or is not in one and runs that
// p[n - 1] is in end at n: returns its start and sets `end`, or returns n.
template <class Unit>
size_t FindAddress(const Unit* p, size_t n, size_t from, AddressMarks<Unit>& marks, size_t& end) {
  size_t runStart = 0, runEnd = 0;  // the run of the last mark
  for (size_t m = marks.Next(from); m < n; m = marks.Next(m + 1)) {
    if (m >= runEnd) {
      runStart = m;
      while (runStart > from && IsRunChar(p[runStart - 1]) && m - runStart <= kLongestRun) {
        --runStart;
      }
      runEnd = m;
      while (runEnd < n && IsRunChar(p[runEnd])) ++runEnd;
    }
    if (runEnd - runStart > kLongestRun) {
      m = runEnd - 1;  // a run this long holds no address
      continue;
    }
    size_t start = m;
    const char32_t c = p[m];
    if (c == ':') {
      if (m + 2 >= runEnd || p[m + 1] != '/' || p[m + 2] != '/') continue;
      while (start > runStart && IsAsciiLetter(p[start - 1])) --start;
    } else if (c == '@') {
      while (start > runStart && IsMailLocal(p[start - 1])) --start;
      if (!IsDomain(p, m + 1, runEnd)) continue;
    } else {
      const bool www = m + 4 < runEnd && (p[m + 1] | 0x20) == 'w' && (p[m + 2] | 0x20) == 'w' &&
                       p[m + 3] == '.' && IsAsciiAlnum(p[m + 4]);
      const bool apart =
          m == runStart || !(IsAsciiAlnum(p[m - 1]) || p[m - 1] == '.' || p[m - 1] == '-');
      if (!www || !apart) continue;
    }
    if (c != 'w' && c != 'W' && start == m) continue;  // no scheme, no name before "@"
    end = runEnd;
    return start;
  }
  return n;
}

// Bytes that are ASCII characters other than letters.
struct ByteClasses {
  bool nonLetter[256] = {};
  ByteClasses() {
    for (int b = 0; b < 0x80; ++b) nonLetter[b] = !IsLetter(static_cast<char32_t>(b));
  }
};
const ByteClasses kByteClasses;
const bool* const kAsciiNonLetter = kByteClasses.nonLetter;

}  // namespace

struct OfficialStream::State {
  State(Direction direction_, Apostrophe apostrophe, const ExceptionTable& table_)
      : direction(direction_), table(table_), words(direction_, apostrophe, table_) {}
  const Direction direction;
  const ExceptionTable& table;
  WordCutter words;
  unsigned char pending[4] = {};
  size_t pendingSize = 0;
  uint64_t offset = 0;  // text offset of the first byte not yet decoded (pending bytes included)
  uint64_t errorOffset = 0;
  bool failed = false;
  // Latin to Cyrillic: the run of printable ASCII at the end of the text so far, held back until
  // it is complete (it may be an address), unless it is longer than kLongestRun (longRun).
  std::string run;
  bool longRun = false;

  // OfficialStream's functions.
  size_t FeedRoom(size_t size) const;
  size_t FinishRoom() const;
  bool Feed(std::string_view utf8, char*& out);
  bool Finish(char*& out);
  bool Feed(std::string_view utf8, std::string& out);
  bool Finish(std::string& out);
};

namespace {

// Converts p[0, n), which goes on where the text so far ends, into the space at w.
bool FeedText(OfficialStream::State& s, const unsigned char* p, size_t n, char*& w) {
  size_t i = 0;
  // A sequence that the previous piece began.
  while (s.pendingSize > 0 && i < n) {
    s.pending[s.pendingSize++] = p[i++];
    char32_t ch;
    const int r = DecodeUtf8Sequence(s.pending, s.pendingSize, ch);
    if (r < 0) {
      s.errorOffset = s.offset;
      s.failed = true;
      return false;
    }
    if (r > 0) {
      s.words.Push(ch, w);
      s.offset += s.pendingSize;
      s.pendingSize = 0;
    }
  }
  // From here on the text offset of p[i] is base + i (kept out of the state while converting).
  const uint64_t base = s.offset - i;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (!s.words.InWord() && !IsLetter(b)) {
        // A run of ASCII signs, digits and spaces goes out as it is.
        // Copied a byte at a time: most runs are a space or two, too short for a call.
        // (Through a local pointer: w itself is passed by reference and lives in memory.)
        size_t end = i;
        char* o = w;
        do {
          *o++ = static_cast<char>(p[end++]);
        } while (end < n && kAsciiNonLetter[p[end]]);
        w = o;
        i = end;
        continue;
      }
      if (!s.words.InWord() && !IsCyrillicToLatin(s.direction)) {
        // A Latin word of ASCII letters and apostrophes that an ASCII sign ends within this
        // piece is converted straight from its bytes: at once when the exception table has no
        // entry for its beginning, else (or with the apostrophes ʻ ʼ ‘ ’) with the table.
        // Either way as the word cutter would.
        if (const size_t length = official::ConvertLatinWords(s.table, p + i, n - i, w)) {
          i += length;
          continue;
        }
      }
      s.words.Push(b, w);
      ++i;
      continue;
    }
    if (b - 0xC2u < 0x1Eu) {
      // Two bytes: Cyrillic and the other letters below U+0800, a run of letters at once.
      const size_t end = s.words.PushTwoByteLetters(p, i, n, w);
      if (end != i) {
        i = end;
        continue;
      }
    }
    char32_t ch;
    const int r = DecodeUtf8Sequence(p + i, n - i, ch);
    if (r < 0) {
      s.errorOffset = base + i;
      s.failed = true;
      return false;
    }
    if (r == 0) {
      s.offset = base + i;
      std::memcpy(s.pending, p + i, n - i);
      s.pendingSize = n - i;
      return true;
    }
    s.words.Push(ch, w);
    i += static_cast<size_t>(r);
  }
  s.offset = base + i;
  return true;
}

// Converts p[0, n), whose runs of printable ASCII are complete (p[0] begins one or is not in
// one), leaving the addresses in it as they are.
bool FeedRuns(OfficialStream::State& s, const unsigned char* p, size_t n, char*& w) {
  AddressMarks<unsigned char> marks{p, n};
  size_t done = 0;
  for (;;) {
    size_t end = n;
    const size_t start = FindAddress(p, n, done, marks, end);
    if (!FeedText(s, p + done, start - done, w)) return false;
    if (start == n) return true;
    if (s.pendingSize > 0) {
      // An unfinished sequence before the address's ASCII.
      s.errorOffset = s.offset;
      s.failed = true;
      return false;
    }
    s.words.EndWord(w);
    std::memcpy(w, p + start, end - start);
    w += end - start;
    s.offset += end - start;
    done = end;
  }
}

// Latin to Cyrillic: the runs of printable ASCII that may be addresses are held back until they
// are complete, so that a text gives the same in pieces cut anywhere.
bool FeedLatin(OfficialStream::State& s, const unsigned char* p, size_t n, char*& w) {
  size_t i = 0;
  while (i < n) {
    if (s.longRun) {
      // The rest of a run too long to be an address goes as it comes.
      size_t k = i;
      while (k < n && IsRunChar(p[k])) ++k;
      if (!FeedText(s, p + i, k - i, w)) return false;
      if (k < n) s.longRun = false;
      i = k;
      continue;
    }
    if (!s.run.empty()) {
      // The run held back from before: complete, too long, or still going on.
      size_t k = i;
      while (k < n && IsRunChar(p[k]) && s.run.size() + (k - i) <= kLongestRun) ++k;
      if (s.run.size() + (k - i) > kLongestRun) {
        const bool ok =
            FeedText(s, reinterpret_cast<const unsigned char*>(s.run.data()), s.run.size(), w);
        s.run.clear();
        if (!ok) return false;
        s.longRun = true;
        continue;
      }
      s.run.append(reinterpret_cast<const char*>(p + i), k - i);
      i = k;
      if (k == n) return true;
      std::string run;
      run.swap(s.run);
      if (!FeedRuns(s, reinterpret_cast<const unsigned char*>(run.data()), run.size(), w)) {
        return false;
      }
      continue;
    }
    // Everything up to the last run of the piece is complete.
    size_t j = n;
    while (j > i && IsRunChar(p[j - 1])) --j;
    if (!FeedRuns(s, p + i, j - i, w)) return false;
    if (n - j > kLongestRun) {
      if (!FeedText(s, p + j, n - j, w)) return false;
      s.longRun = true;
    } else {
      s.run.assign(reinterpret_cast<const char*>(p + j), n - j);
    }
    i = n;
  }
  return true;
}

}  // namespace

size_t OfficialStream::State::FeedRoom(size_t size) const {
  return official::kOutputPerByte * (size + run.size()) + official::kWordOutput;
}

// Finish writes the held run (as Feed would) and then the word in progress.
size_t OfficialStream::State::FinishRoom() const {
  return official::kOutputPerByte * run.size() + 2 * official::kWordOutput;
}

bool OfficialStream::State::Feed(std::string_view utf8, char*& out) {
  if (failed) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  return IsCyrillicToLatin(direction) ? FeedText(*this, p, n, out) : FeedLatin(*this, p, n, out);
}

bool OfficialStream::State::Finish(char*& out) {
  if (!failed && !run.empty()) {
    // The text's last run is complete.
    std::string last;
    last.swap(run);
    FeedRuns(*this, reinterpret_cast<const unsigned char*>(last.data()), last.size(), out);
  }
  run.clear();
  longRun = false;
  const bool complete = !failed && pendingSize == 0;
  if (failed) {
    words.Clear();
  } else {
    words.EndWord(out);
    if (!complete) errorOffset = offset;
  }
  pendingSize = 0;
  offset = 0;
  failed = false;
  return complete;
}

bool OfficialStream::State::Feed(std::string_view utf8, std::string& out) {
  const size_t used = out.size();
  out.resize(used + FeedRoom(utf8.size()));
  char* w = &out[used];
  const bool ok = Feed(utf8, w);
  out.resize(static_cast<size_t>(w - out.data()));
  return ok;
}

bool OfficialStream::State::Finish(std::string& out) {
  const size_t used = out.size();
  out.resize(used + FinishRoom());
  char* w = &out[used];
  const bool complete = Finish(w);
  out.resize(static_cast<size_t>(w - out.data()));
  return complete;
}

OfficialStream::OfficialStream(Direction direction, Apostrophe apostrophe)
    : state_(new State(direction, apostrophe, ExceptionTable::BuiltIn())) {}
OfficialStream::~OfficialStream() = default;
size_t OfficialStream::FeedRoom(size_t size) const { return state_->FeedRoom(size); }
size_t OfficialStream::FinishRoom() const { return state_->FinishRoom(); }
bool OfficialStream::Feed(std::string_view utf8, char*& out) { return state_->Feed(utf8, out); }
bool OfficialStream::Finish(char*& out) { return state_->Finish(out); }
bool OfficialStream::Feed(std::string_view utf8, std::string& out) {
  return state_->Feed(utf8, out);
}
bool OfficialStream::Finish(std::string& out) { return state_->Finish(out); }
uint64_t OfficialStream::ErrorOffset() const { return state_->errorOffset; }

namespace official {

TableStream::TableStream(Direction direction, Apostrophe apostrophe, const ExceptionTable& table)
    : state_(new OfficialStream::State(direction, apostrophe, table)) {}
TableStream::~TableStream() = default;
bool TableStream::Feed(std::string_view utf8, std::string& out) { return state_->Feed(utf8, out); }
bool TableStream::Finish(std::string& out) { return state_->Finish(out); }

}  // namespace official

template <class Unit>
void TransliterateOfficialUtf16(Direction direction, Apostrophe apostrophe,
                                typename Utf16Text<Unit>::View in, std::basic_string<Unit>& out) {
  OfficialUtf16().Convert<Unit>(direction, apostrophe, in, out);
}

template <class Unit>
void OfficialUtf16::Convert(Direction direction, Apostrophe apostrophe,
                            typename Utf16Text<Unit>::View in, std::basic_string<Unit>& out) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units");
  // Characters go through the word cutter, which writes UTF-8 (an unpaired surrogate as its
  // three-byte form), and the result is read back as UTF-16.
  WordCutter words(direction, apostrophe, ExceptionTable::BuiltIn());
  // Each UTF-16 unit is at most three bytes of UTF-8. The memory is reused as it is: nothing is
  // read that this text did not write.
  const size_t room = official::kOutputPerByte * 3 * in.size() + official::kWordOutput;
  if (room > capacity_) {
    utf8_.reset(new char[room]);
    capacity_ = room;
  }
  char* const utf8 = utf8_.get();
  char* w = utf8;
  AddressMarks<Unit> marks{in.data(), in.size()};
  for (size_t i = 0; i < in.size();) {
    size_t end = in.size();
    // Latin to Cyrillic leaves addresses as they are.
    const size_t start =
        IsCyrillicToLatin(direction) ? in.size() : FindAddress(in.data(), in.size(), i, marks, end);
    for (; i < start; ++i) words.Push(Utf16At(in.data(), in.size(), i), w);
    if (start == in.size()) break;
    words.EndWord(w);
    for (; i < end; ++i) *w++ = static_cast<char>(in[i]);
  }
  words.EndWord(w);
  const size_t size = static_cast<size_t>(w - utf8);
  // Every UTF-16 unit comes from at least one byte of UTF-8.
  out.resize(size);
  Unit* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  for (size_t i = 0; i < size;) {
    char32_t ch;
    i += static_cast<size_t>(DecodeWrittenUtf8(p + i, ch));
    o = PutUtf16(ch, o);
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

template void TransliterateOfficialUtf16(Direction, Apostrophe, std::u16string_view,
                                         std::u16string&);
template void OfficialUtf16::Convert(Direction, Apostrophe, std::u16string_view, std::u16string&);
#if WCHAR_MAX <= 0xFFFF
template void TransliterateOfficialUtf16(Direction, Apostrophe, std::wstring_view, std::wstring&);
template void OfficialUtf16::Convert(Direction, Apostrophe, std::wstring_view, std::wstring&);
#endif

}  // namespace zoriven
