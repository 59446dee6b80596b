// SPDX-License-Identifier: GPL-3.0-or-later
// The official rules from Latin to Cyrillic: a token at a time (a letter and what it takes after
// it, or an apostrophe), most tokens from a table of letter pairs, in one token loop over a
// word's characters or bytes; and the readers that take whole words straight from UTF-8 bytes.
#include <cstdint>
#include <cstring>

#include "official_letters.h"
#include "official_rules.h"
#include "text/unicode.h"

namespace zoriven::official {
namespace {

// The small Cyrillic letter of a small Latin letter with a fixed form, or 0.
char32_t FixedCyrillic(char32_t lower) {
  static const char32_t kBasic[26] = {kA, kB, kTs, kD,  0,  kF, kG, kHa, kI, kZh, kK,  kL, kM,
                                      kN, kO, kP,  kQa, kR, kS, kT, kU,  kV, 0,   kKh, kJ, kZ};
  return lower - 'a' < 26 ? kBasic[lower - 'a'] : 0;
}

inline void PutCyrillic(char32_t lower, bool capital, char*& out) {
  out = PutUtf8(capital ? ToUpper(lower) : lower, out);
}

// Whether the letter c, followed by `next`, is one that Uzbek Latin does not write: w, or c
// outside ch. A word with one (Windows, Microsoft) is left as it is.
inline bool IsForeignLetter(char32_t c, char32_t next) {
  const char32_t lower = c | 0x20;
  return lower == 'w' || (lower == 'c' && (next | 0x20) != 'h');
}
template <class Char>
bool IsForeignWord(const Char* w, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    if (w[k] < 0x80 && IsForeignLetter(w[k], k + 1 < n ? static_cast<char32_t>(w[k + 1]) : 0)) {
      return true;
    }
  }
  return false;
}

// Whether the apostrophe w[i], after the letter `letterBefore`, is an elision before a
// capitalised name ("d'Artanyan", "O'Neil"): a capital follows it, and either a small letter
// comes before it or a small letter follows that capital. In a word in capitals ("O'ZBEKISTON",
// "MA'NO") it is ʻ or the hard sign as anywhere else.
template <class Char>
bool IsElision(const Char* w, size_t n, size_t i, char32_t letterBefore) {
  if (i + 1 >= n || !IsUpper(w[i + 1])) return false;
  if (!IsUpper(letterBefore)) return true;
  return i + 2 < n && IsLetter(w[i + 2]) && !IsUpper(w[i + 2]);
}

// One token of Latin to Cyrillic at w[i] (a letter and what it takes after it, or an
// apostrophe): writes its Cyrillic and returns how many characters it took. Reads w[i - 2] to
// w[i + 3] where they lie within w[0, n), `before` for w[-1].
template <class Char>
size_t LatinToCyrillicToken(const Char* w, size_t n, size_t i, char32_t before, char*& out) {
  const char32_t c = w[i];
  const char32_t lower = ToLower(c);
  const bool capital = lower != c;
  const char32_t next = i + 1 < n ? ToLower(w[i + 1]) : 0;
  if (IsApostrophe(c)) {
    const char32_t prev = i > 0 ? w[i - 1] : before;
    // After the apostrophe of o' or g' a second one is the hard sign ("mo''jiza").
    const bool afterOg =
        IsApostrophe(prev) && i >= 2 && (ToLower(w[i - 2]) == 'o' || ToLower(w[i - 2]) == 'g');
    const char32_t letterBefore = afterOg ? w[i - 2] : prev;
    // (After the word, in a byte run that goes on past it, comes no letter either.)
    if (prev == 0 || (IsApostrophe(prev) && !afterOg) || i + 1 == n || !IsLetter(w[i + 1]) ||
        IsElision(w, n, i, letterBefore)) {
      out = PutUtf8(c, out);  // a quotation mark or an elision
    } else if (!(ToLower(prev) == 's' && next == 'h')) {
      // Between letters: the hard sign (s'h only keeps s and h apart).
      PutCyrillic(kHard, IsUpper(letterBefore) && IsUpper(w[i + 1]), out);
    }
    return 1;
  }
  // e right after a vowel is э: the official Latin writes the е that follows a vowel as "ye",
  // so a bare e there can only be э ("poeziya", "maestro", "siluet").
  if (next == 'e' && IsLatinVowel(lower)) {
    char32_t own = FixedCyrillic(lower);
    if (lower == 'e') own = (i > 0 ? w[i - 1] : before) == 0 ? kEh : kE;
    PutCyrillic(own, capital, out);
    PutCyrillic(kEh, IsUpper(w[i + 1]), out);
    return 2;
  }
  size_t used = 1;
  switch (lower) {
    case 'o':
    case 'g':
      // (A small o' or g' is never an elision.)
      if (IsApostrophe(next) && !(capital && IsElision(w, n, i + 1, c))) {
        PutCyrillic(lower == 'o' ? kShortU : kGhe, capital, out);
        used = 2;
      } else {
        PutCyrillic(lower == 'o' ? kO : kG, capital, out);
      }
      break;
    case 'y': {
      const bool oBeforeApostrophe = next == 'o' && i + 2 < n && IsApostrophe(w[i + 2]);
      char32_t vowel = 0;
      if (next == 'a') vowel = kYa;
      if (next == 'u') vowel = kYu;
      if (next == 'e') vowel = kE;
      if (next == 'o' && !oBeforeApostrophe) vowel = kYo;
      if (vowel != 0) {
        // ye after a consonant is ье: the soft sign is not written in Latin (vyetnam).
        const char32_t prev = i > 0 ? ToLower(w[i - 1]) : ToLower(before);
        if (vowel == kE && prev - 'a' < 26 && !IsLatinVowel(prev) && prev != 'y') {
          PutCyrillic(kSoft, capital, out);
        }
        PutCyrillic(vowel, capital, out);
        used = 2;
      } else {
        PutCyrillic(kJ, capital, out);
      }
      break;
    }
    case 's':
    case 'c':
      if (next == 'h') {
        PutCyrillic(lower == 's' ? kSh : kCh, capital, out);
        used = 2;
      } else {
        PutCyrillic(lower == 's' ? kS : kTs, capital, out);
      }
      break;
    case 'e':
      PutCyrillic((i > 0 ? w[i - 1] : before) == 0 ? kEh : kE, capital, out);
      break;
    case 't':
      // ts before iy or io is ц: the loanwords' -tsiya, -tsion (native words have no tsiy).
      if (next == 's' && i + 3 < n && ToLower(w[i + 2]) == 'i' &&
          (ToLower(w[i + 3]) == 'y' || ToLower(w[i + 3]) == 'o')) {
        PutCyrillic(kTs, capital, out);
        used = 2;
      } else {
        PutCyrillic(kT, capital, out);
      }
      break;
    default:
      if (const char32_t cyr = FixedCyrillic(lower)) {
        PutCyrillic(cyr, capital, out);
      } else {
        out = PutUtf8(c, out);  // w, other letters, letters already Cyrillic
      }
  }
  return used;
}

// What a token gives for each pair of an ASCII letter and the class of the character after it
// (another character, an apostrophe, or a small letter a to z), for the tokens that depend on
// nothing else: the UTF-8 bytes (at most four), their number, and how many characters it takes;
// `special` for the others (an apostrophe, ye, yo, ts), which are converted one by one.
struct alignas(8) PairToken {
  char bytes[4];
  unsigned char size;
  unsigned char used;
  bool special;
};
constexpr int kNextClasses = 28;  // 0 another character, 1 an apostrophe, 2 to 27 a to z
constexpr int kLetterRows = 53;   // 0 to 25 a to z, 26 to 51 A to Z, 52 anything else

// The rows and classes are indexed by the narrow bytes of a Latin word (see NarrowOf). wordByte
// tells the bytes of a Latin word of ASCII letters and apostrophes, asciiSign the ASCII
// characters other than letters.
struct PairTable {
  unsigned char row[256];
  unsigned char nextClass[256];
  bool wordByte[256];
  bool asciiSign[256];
  PairToken tokens[kLetterRows][kNextClasses];

  PairTable() : row{}, nextClass{}, wordByte{}, asciiSign{}, tokens{} {
    for (int c = 0; c < 256; ++c) {
      row[c] = c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? 26 + c - 'A' : 52;
      nextClass[c] = c >= kNarrowApostrophe && c < kNarrowApostrophe + 4 ? 1
                     : c >= 0x80                                         ? 0
                     : IsLetter(static_cast<char32_t>(c))                ? 2 + ((c | 0x20) - 'a')
                     : IsApostrophe(static_cast<char32_t>(c))            ? 1
                                                                         : 0;
      wordByte[c] = c < 0x80 && (IsLetter(static_cast<char32_t>(c)) || c == '\'' || c == '`');
      asciiSign[c] = c < 0x80 && !IsLetter(static_cast<char32_t>(c));
    }
    for (int r = 0; r < kLetterRows; ++r) {
      for (int k = 0; k < kNextClasses; ++k) {
        PairToken& t = tokens[r][k];
        t.special = true;
        if (r == 52) continue;
        const char32_t c = r < 26 ? 'a' + r : 'A' + (r - 26);
        const char32_t lower = c | 0x20;
        const char32_t next = k == 0 ? U' ' : k == 1 ? U'\'' : U'a' + (k - 2);
        // ye, yo and ts depend on more than the next character, and so do a vowel before e
        // (э, whose case is the e's), O' and G' (an elision before a capital), and c and w (a
        // word with them is not Uzbek Latin).
        if ((lower == 'y' && (next == 'e' || next == 'o')) || (lower == 't' && next == 's') ||
            (IsLatinVowel(lower) && next == 'e') || ((c == 'O' || c == 'G') && next == '\'') ||
            lower == 'w' || (lower == 'c' && next != 'h')) {
          continue;
        }
        const char32_t pair[2] = {c, next};
        char buffer[16];
        char* w = buffer;
        t.used = static_cast<unsigned char>(LatinToCyrillicToken(pair, 2, 0, U'b', w));
        t.size = static_cast<unsigned char>(w - buffer);
        if (t.size > 4) continue;
        std::memcpy(t.bytes, buffer, t.size);
        t.special = false;
      }
    }
  }
};
const PairTable kPairs;

// The forms of a Latin word that the token loop reads: its narrow bytes (Narrow, and Next for
// the byte after the k-th, 0 after the last), and its characters for the tokens outside the
// pair table (`chars`).
//
// A word of ASCII bytes, whose byte after the last is readable and neither a letter nor an
// apostrophe.
struct AsciiWord {
  const unsigned char* chars;
  unsigned char Narrow(size_t k) const { return chars[k]; }
  unsigned char Next(size_t k, size_t) const { return chars[k + 1]; }
};
// A word of narrow bytes with its characters; a 0 follows the last byte.
struct NarrowWord {
  const unsigned char* bytes;
  const char32_t* chars;
  unsigned char Narrow(size_t k) const { return bytes[k]; }
  unsigned char Next(size_t k, size_t) const { return bytes[k + 1]; }
};
// A word of characters.
struct CharWord {
  const char32_t* chars;
  unsigned char Narrow(size_t k) const { return NarrowOf(chars[k]); }
  unsigned char Next(size_t k, size_t n) const { return k + 1 < n ? NarrowOf(chars[k + 1]) : 0; }
};

// The one token loop of Latin to Cyrillic: converts the word's characters from its first on
// until `limit` (n for a whole word; a token reads at most the three characters after its
// first), and returns how many it took (`limit`, or one more when the last token goes past it).
// `before` is the character before the word's first, 0 at the start of a word. `foreign` tells
// whether it met a letter that Uzbek Latin does not write.
//
// Every character is visited in turn, and one that the token before it took writes nothing
// through the same straight code as any other (out does not move), so the next character's
// loads never wait for the token's length: whether a token takes two characters is anyone's
// guess.
template <class Word>
[[gnu::always_inline]] inline size_t LatinTokens(const Word& word, size_t n, size_t limit,
                                                 char32_t before, char*& result, bool& foreign) {
  char* out = result;  // a local the compiler keeps in a register
  size_t i = 0;
  unsigned taken = 0;  // 1: the character at i belongs to the token before it
  if (limit > 0 && before == 0 && (word.Narrow(0) | 0x20) == 'e') {
    // e at the word's start (э) is not in the pair table.
    char* o = out;  // out itself stays in a register
    taken = static_cast<unsigned>(LatinToCyrillicToken(word.chars, n, 0, 0, o)) - 1;
    out = o;
    i = 1;
  }
  bool foreignLetter = false;
  for (; i < limit; ++i) {
    const unsigned char b = word.Narrow(i);
    const unsigned char next = word.Next(i, n);
    const PairToken& t = kPairs.tokens[kPairs.row[b]][kPairs.nextClass[next]];
    const unsigned live = 1 - taken;
    if ((t.special & live) != 0) {
      foreignLetter |= IsForeignLetter(b, next);
      char* o = out;
      taken = static_cast<unsigned>(LatinToCyrillicToken(word.chars, n, i, before, o)) - 1;
      out = o;
    } else {
      std::memcpy(out, t.bytes, 4);  // the space holds four bytes past any token
      out += t.size * live;
      taken = live & (t.used - 1u);
    }
  }
  foreign = foreignLetter;
  result = out;
  return i + taken;
}

// The first-four bit (StartBit) of a word whose first four narrow bytes are readable at b.
inline int StartBitOfBytes(const unsigned char* b, size_t n) {
  return StartBit([b](size_t k) { return b[k]; }, n);
}
template <class Word>
int StartBitOfWord(const Word& word, size_t n) {
  unsigned char b[kStartLength] = {};
  for (size_t k = 0; k < kStartLength && k < n; ++k) b[k] = word.Narrow(k);
  return StartBitOfBytes(b, n);
}

// Converts the whole Latin word of n characters, whose first-four bit is `bit`, with the
// exception table: false when it is not Uzbek Latin (it has w, or c outside ch), and what it
// wrote is to be replaced by the word as it is.
template <class Word>
inline bool LatinWordToCyrillic(const ExceptionTable& table, const Word& word, size_t n, int bit,
                                char*& out) {
  if (table.MayBegin(bit) && !IsForeignWord(word.chars, n)) {
    char* o = out;  // (out itself may stay in a register)
    if (table.Convert(word.chars, n, o)) {
      out = o;
      return true;
    }
  }
  bool foreign;
  LatinTokens(word, n, n, 0, out, foreign);
  return !foreign;
}

// Converts the Latin word of n ASCII letters and apostrophes at p[0], which an ASCII sign ends
// at p[n] < p + avail.
inline void AsciiLatinWord(const ExceptionTable& table, const unsigned char* p, size_t n,
                           size_t avail, char*& out) {
  int bit;
  if (avail >= kStartLength) {
    bit = StartBitOfBytes(p, n);
  } else {
    bit = StartBitOfWord(AsciiWord{p}, n);
  }
  char* const start = out;
  if (!LatinWordToCyrillic(table, AsciiWord{p}, n, bit, out)) {
    std::memcpy(start, p, n);  // not Uzbek Latin: the word stays as it is
    out = start + n;
  }
}

// The bytes among eight (a little-endian load) that are ASCII letters, ' or `: the high bit of
// each. Every byte's sum below stays under 0x100, so no carry crosses into the next byte.
inline uint64_t WordBytes(uint64_t v) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x80 * kOnes, kLow = 0x7F * kOnes;
  const uint64_t low = v & kLow;
  const uint64_t small = low | 0x20 * kOnes;  // the letters' small forms, from 0x61 to 0x7A
  const uint64_t letter = ((small + 0x1F * kOnes) & ~(small + 0x05 * kOnes)) & kHigh;
  const uint64_t quote = low ^ 0x27 * kOnes, grave = low ^ 0x60 * kOnes;  // 0 where ' or `
  const uint64_t apostrophe = ~(((quote + kLow) | quote) & ((grave + kLow) | grave)) & kHigh;
  return (letter | apostrophe) & ~v;  // and ASCII
}

// How many ASCII letters and apostrophes begin p[0, avail). Eight bytes at a time without a
// branch on each, since where a word ends is anyone's guess.
inline size_t AsciiWordLength(const unsigned char* p, size_t avail) {
  size_t n = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; n + 8 <= avail; n += 8) {
    uint64_t v;
    std::memcpy(&v, p + n, 8);
    const uint64_t others = ~WordBytes(v) & 0x8080808080808080u;
    if (others != 0) return n + static_cast<size_t>(__builtin_ctzll(others)) / 8;
  }
#endif
  while (n < avail && kPairs.wordByte[p[n]]) ++n;
  return n;
}

// The length of the character at p[0] when it is whole and valid within p[0, avail) and no
// letter, nor (with `apostrophes`) an apostrophe; 0 for any other. A Latin word ends at such a
// character (not at an apostrophe, which belongs to the word), and the signs between words are
// such characters (there an apostrophe begins no word).
inline size_t SignAt(const unsigned char* p, size_t avail, bool apostrophes) {
  char32_t c = p[0];
  if (c < 0x80) return !IsLetter(c) && !(apostrophes && IsApostrophe(c)) ? 1 : 0;
  const int length = DecodeUtf8Sequence(p, avail, c);
  return length > 0 && !IsLetter(c) && !(apostrophes && IsApostrophe(c))
             ? static_cast<size_t>(length)
             : 0;
}

// A Latin word of ASCII letters and the apostrophes ' ` ʻ ʼ ‘ ’ as narrow bytes and as
// characters.
struct NarrowLatinWord {
  unsigned char bytes[kLongestWord + kStartLength];  // and 0 after the last
  char32_t chars[kLongestWord];
  size_t size = 0;
};

// Reads the word that begins at p[0] into `word`, its first `ascii` bytes known to be ASCII
// letters and apostrophes: the bytes it takes, or 0 unless a sign (SignAt) ends it within
// p[0, avail) after at most kLongestWord characters.
size_t ReadNarrowLatinWord(const unsigned char* p, size_t avail, size_t ascii,
                           NarrowLatinWord& word) {
  size_t i = 0, k = 0;
  // Runs of ASCII letters and apostrophes at once, and ʻ ʼ ‘ ’ between them.
  for (size_t run = ascii;; run = AsciiWordLength(p + i, avail - i)) {
    if (k + run > kLongestWord) return 0;
    std::memcpy(word.bytes + k, p + i, run);
    for (size_t j = 0; j < run; ++j) word.chars[k + j] = p[i + j];
    k += run;
    i += run;
    if (i == avail) return 0;
    char32_t c = 0;
    const int length = p[i] < 0x80 ? 0 : DecodeUtf8Sequence(p + i, avail - i, c);
    if (length <= 0 || !IsApostrophe(c)) break;
    if (k == kLongestWord) return 0;
    word.bytes[k] = NarrowOf(c);
    word.chars[k] = c;
    ++k;
    i += static_cast<size_t>(length);
  }
  if (k == 0 || SignAt(p + i, avail - i, true) == 0) return 0;
  std::memset(word.bytes + k, 0, kStartLength);
  word.size = k;
  return i;
}

}  // namespace

template <class Char>
size_t LatinToCyrillicRules(const Char* w, size_t n, char32_t before, bool end, char*& out) {
  // A token reads at most the three characters after its first.
  const size_t limit = end ? n : (n < 3 ? 0 : n - 3);
  bool foreign;
  if constexpr (sizeof(Char) == 1) {
    return LatinTokens(AsciiWord{w}, n, limit, before, out, foreign);
  } else {
    return LatinTokens(CharWord{w}, n, limit, before, out, foreign);
  }
}

template size_t LatinToCyrillicRules(const unsigned char*, size_t, char32_t, bool, char*&);
template size_t LatinToCyrillicRules(const char32_t*, size_t, char32_t, bool, char*&);

void LatinToCyrillicWord(const ExceptionTable& table, const char32_t* w, size_t n, char*& out) {
  char* const start = out;
  if (!LatinWordToCyrillic(table, CharWord{w}, n, StartBitOfWord(CharWord{w}, n), out)) {
    out = start;  // not Uzbek Latin: the word stays as it is
    for (size_t k = 0; k < n; ++k) out = PutUtf8(w[k], out);
  }
}

size_t ConvertAsciiLatinWord(const ExceptionTable& table, const unsigned char* p, size_t avail,
                             char*& out) {
  const size_t n = AsciiWordLength(p, avail);
  if (n == avail || n > kLongestWord || n == 0 || SignAt(p + n, avail - n, true) == 0) return 0;
  AsciiLatinWord(table, p, n, avail, out);
  return n;
}

namespace {

// ConvertLatinWord, the first `ascii` bytes known to be ASCII letters and apostrophes.
size_t LatinWordWithApostrophes(const ExceptionTable& table, const unsigned char* p, size_t avail,
                                size_t ascii, char*& out) {
  NarrowLatinWord word;
  const size_t length = ReadNarrowLatinWord(p, avail, ascii, word);
  if (length == 0) return 0;
  const NarrowWord narrow{word.bytes, word.chars};
  char* const start = out;
  if (!LatinWordToCyrillic(table, narrow, word.size, StartBitOfBytes(word.bytes, word.size), out)) {
    std::memcpy(start, p, length);  // not Uzbek Latin: the word stays as it is
    out = start + length;
  }
  return length;
}

}  // namespace

size_t ConvertLatinWord(const ExceptionTable& table, const unsigned char* p, size_t avail,
                        char*& out) {
  return LatinWordWithApostrophes(table, p, avail, AsciiWordLength(p, avail), out);
}

size_t ConvertLatinWords(const ExceptionTable& table, const unsigned char* p, size_t avail,
                         char*& result) {
  // Words and the ASCII runs between them alternate: each word is followed straight by its
  // run, and each run by the next word when a letter ends it.
  char* out = result;  // a local the compiler keeps in a register
  size_t i = 0;
  for (;;) {
    const unsigned char* word = p + i;
    const size_t rest = avail - i;
    const size_t n = AsciiWordLength(word, rest);
    if (n == rest) break;  // the word may go on
    size_t length = n;
    if (n > 0 && n <= kLongestWord && (word[n] < 0x80 || SignAt(word + n, rest - n, true) != 0)) {
      AsciiLatinWord(table, word, n, rest, out);
    } else {
      // With ʻ ʼ ‘ ’, or not such a word.
      char* o = out;  // out itself stays in a register
      length = LatinWordWithApostrophes(table, word, rest, n, o);
      out = o;
      if (length == 0) break;
    }
    i += length;
    // The signs after the word (at least the one that ends it), up to the next word's letter.
    do {
      if (p[i] < 0x80) {
        *out++ = static_cast<char>(p[i++]);
      } else {
        const size_t sign = SignAt(p + i, avail - i, false);
        if (sign == 0) break;
        std::memcpy(out, p + i, sign);
        out += sign;
        i += sign;
      }
    } while (i < avail && (p[i] >= 0x80 || kPairs.asciiSign[p[i]]));
    if (i == avail || p[i] >= 0x80) break;
  }
  result = out;
  return i;
}

}  // namespace zoriven::official
