// The official rules over a text: UTF-8 (or UTF-16) decoding, cutting into words, and each word
// converted as soon as the character after it shows that it is complete.
#include "official.h"

#include <cstring>
#include <cwchar>

#include "official_rules.h"
#include "unicode_edge.h"

namespace zoriven {
namespace {

using official::ConvertRules;
using official::ConvertWord;
using official::IsApostrophe;
using official::IsLetter;

using official::kLongestWord;

// Cuts characters into words and converts each word once it is complete.
class WordCutter {
 public:
  WordCutter(RuleSet direction, Apostrophe apostrophe)
      : direction_(direction), apostrophe_(apostrophe) {}

  void Push(char32_t c, char*& out) {
    if (IsLetter(c) || (size_ > 0 && !IsCyrillicToLatin(direction_) && IsApostrophe(c))) {
      if (size_ == kLongestWord) ConvertPart(out);
      word_[size_++] = c;
      return;
    }
    EndWord(out);
    out = PutUtf8(c, out);
  }

  // Converts the word in progress, if any: the text ends or a non-letter follows.
  void EndWord(char*& out) {
    if (size_ == 0) return;
    if (cut_) {
      ConvertRules(direction_, apostrophe_, word_, size_, before_, true, out);
    } else {
      ConvertWord(direction_, apostrophe_, word_, size_, out);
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

  const RuleSet direction_;
  const Apostrophe apostrophe_;
  char32_t word_[kLongestWord];
  size_t size_ = 0;
  char32_t before_ = 0;  // the character before word_[0] in a cut word
  bool cut_ = false;     // part of the word has gone out already
};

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
  State(RuleSet direction_, Apostrophe apostrophe)
      : direction(direction_), words(direction_, apostrophe) {}
  const RuleSet direction;
  WordCutter words;
  unsigned char pending[4] = {};
  size_t pendingSize = 0;
  uint64_t offset = 0;  // text offset of the first byte not yet decoded (pending bytes included)
  uint64_t errorOffset = 0;
  bool failed = false;
};

OfficialStream::OfficialStream(RuleSet direction, Apostrophe apostrophe)
    : state_(new State(direction, apostrophe)) {}
OfficialStream::~OfficialStream() = default;

bool OfficialStream::Feed(std::string_view utf8, std::string& out) {
  State& s = *state_;
  if (s.failed) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  const size_t used = out.size();
  out.resize(used + official::kOutputPerByte * n + official::kWordOutput);
  char* w = &out[used];
  const auto done = [&](bool ok) {
    out.resize(static_cast<size_t>(w - out.data()));
    return ok;
  };
  size_t i = 0;
  // A sequence that the previous piece began.
  while (s.pendingSize > 0 && i < n) {
    s.pending[s.pendingSize++] = p[i++];
    char32_t ch;
    const int r = DecodeUtf8Sequence(s.pending, s.pendingSize, ch);
    if (r < 0) {
      s.errorOffset = s.offset;
      s.failed = true;
      return done(false);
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
        if (const size_t length = official::ConvertLatinWords(p + i, n - i, w)) {
          i += length;
          continue;
        }
      }
      s.words.Push(b, w);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b < 0xE0 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      // Two bytes: Cyrillic and the other letters below U+0800.
      s.words.Push(((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu), w);
      i += 2;
      continue;
    }
    char32_t ch;
    const int r = DecodeUtf8Sequence(p + i, n - i, ch);
    if (r < 0) {
      s.errorOffset = base + i;
      s.failed = true;
      return done(false);
    }
    if (r == 0) {
      s.offset = base + i;
      std::memcpy(s.pending, p + i, n - i);
      s.pendingSize = n - i;
      return done(true);
    }
    s.words.Push(ch, w);
    i += static_cast<size_t>(r);
  }
  s.offset = base + i;
  return done(true);
}

bool OfficialStream::Finish(std::string& out) {
  State& s = *state_;
  const bool complete = !s.failed && s.pendingSize == 0;
  if (s.failed) {
    s.words.Clear();
  } else {
    const size_t used = out.size();
    out.resize(used + official::kWordOutput);
    char* w = &out[used];
    s.words.EndWord(w);
    out.resize(static_cast<size_t>(w - out.data()));
    if (!complete) s.errorOffset = s.offset;
  }
  s.pendingSize = 0;
  s.offset = 0;
  s.failed = false;
  return complete;
}

uint64_t OfficialStream::ErrorOffset() const { return state_->errorOffset; }

template <class Unit>
void TransliterateOfficialUtf16(RuleSet direction, Apostrophe apostrophe,
                                typename Utf16Text<Unit>::View in, std::basic_string<Unit>& out) {
  static_assert(sizeof(Unit) == 2, "UTF-16 code units");
  // Characters go through the word cutter, which writes UTF-8 (an unpaired surrogate as its
  // three-byte form), and the result is read back as UTF-16.
  WordCutter words(direction, apostrophe);
  // Each UTF-16 unit is at most three bytes of UTF-8.
  std::string utf8(official::kOutputPerByte * 3 * in.size() + official::kWordOutput, '\0');
  char* w = utf8.data();
  for (size_t i = 0; i < in.size(); ++i) words.Push(Utf16At(in.data(), in.size(), i), w);
  words.EndWord(w);
  utf8.resize(static_cast<size_t>(w - utf8.data()));
  // Every UTF-16 unit comes from at least one byte of UTF-8.
  out.resize(utf8.size());
  Unit* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = p[i];
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t ch = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) ch = (ch << 6) | (p[i + k] & 0x3F);
    i += len;
    o = PutUtf16(ch, o);
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

template void TransliterateOfficialUtf16(RuleSet, Apostrophe, std::u16string_view, std::u16string&);
#if WCHAR_MAX <= 0xFFFF
template void TransliterateOfficialUtf16(RuleSet, Apostrophe, std::wstring_view, std::wstring&);
#endif

}  // namespace zoriven
