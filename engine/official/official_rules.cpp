// SPDX-License-Identifier: GPL-3.0-or-later
// The word rules of the official alphabet and the exception table's lookup.
#include "official_rules.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zoriven::official {

extern const char kExceptionData[];

char32_t ToLowerRare(char32_t c) {
  if (c < 0x80) return c - 'A' < 26 ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c < 0x180) {
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return oddUpper ? (c & 1 ? c + 1 : c) : (c & 1 ? c : c + 1);
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) {
    return c & 1 ? c : c + 1;
  }
  if (c >= 0x4C1 && c <= 0x4CE) return c & 1 ? c + 1 : c;
  if (c == 0x4C0) return 0x4CF;
  return c;
}

char32_t ToUpperRare(char32_t c) {
  if (c < 0x80) return c - 'a' < 26 ? c - 0x20 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c >= 0x100 && c < 0x180) {
    const char32_t up = c - 1;
    return ToLowerRare(up) == c && up != c ? up : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if (c >= 0x460 && c <= 0x52F) {
    if (c == 0x4CF) return 0x4C0;
    const char32_t up = c - 1;
    return ToLowerRare(up) == c ? up : c;
  }
  return c;
}

namespace {

constexpr char32_t kTurnedComma = 0x2BB;  // ʻ of oʻ and gʻ
constexpr char32_t kApostrophe = 0x2BC;   // ʼ, the hard sign

// Small Cyrillic letters used by the rules.
enum : char32_t {
  kA = 0x430,
  kB,
  kV,
  kG,
  kD,
  kE,
  kZh,
  kZ,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kR,
  kS,
  kT,
  kU,
  kF,
  kKh,
  kTs,
  kCh,
  kSh,
  kShch,
  kHard,
  kYery,
  kSoft,
  kEh,
  kYu,
  kYa,
  kYo = 0x451,
  kShortU = 0x45E,
  kGhe = 0x493,
  kQa = 0x49B,
  kHa = 0x4B3,
};

bool IsCyrillicVowel(char32_t lower) {
  switch (lower) {
    case kA:
    case kE:
    case kYo:
    case kI:
    case kO:
    case kU:
    case kYery:
    case kEh:
    case kYu:
    case kYa:
    case kShortU:
    case 0x456:  // і
      return true;
    default:
      return false;
  }
}

bool IsLatinVowel(char32_t lower) {
  return lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u';
}

// The Latin form of a small Cyrillic letter whose form is fixed, or nullptr.
const char* FixedLatin(char32_t lower) {
  static const char* const kBasic[32] = {"a",  "b",  "v",     "g", "d",     nullptr, "j",     "z",
                                         "i",  "y",  "k",     "l", "m",     "n",     "o",     "p",
                                         "r",  "s",  "t",     "u", "f",     "x",     nullptr, "ch",
                                         "sh", "sh", nullptr, "i", nullptr, "e",     "yu",    "ya"};
  if (lower >= kA && lower <= kYa) return kBasic[lower - kA];
  switch (lower) {
    case kYo:
      return "yo";
    case kQa:
      return "q";
    case kHa:
      return "h";
    case 0x456:
      return "i";  // і
    case 0x454:
      return "ye";  // є
    case 0x457:
      return "yi";  // ї
    case 0x491:
      return "g";  // ґ
    default:
      return nullptr;
  }
}

// The Latin form of each small letter а to я whose form is fixed and needs nothing else (с does,
// before ҳ), as up to two bytes and their number (0: not such a letter).
struct SmallLatin {
  char bytes[2];
  unsigned char size;
};
struct SmallLatinTable {
  SmallLatin letters[32] = {};
  SmallLatinTable() {
    for (char32_t c = kA; c <= kYa; ++c) {
      const char* latin = FixedLatin(c);
      if (latin == nullptr || c == kS) continue;
      SmallLatin& l = letters[c - kA];
      l.size = static_cast<unsigned char>(std::strlen(latin));
      std::memcpy(l.bytes, latin, l.size);
    }
  }
};
const SmallLatinTable kSmallLatin;

// Appends a Latin form, capitalised as its Cyrillic letter was: the first letter if `capital`,
// the rest too if `allCaps`.
void PutLatin(const char* latin, bool capital, bool allCaps, char*& out) {
  for (size_t k = 0; latin[k] != '\0'; ++k) {
    const char c = latin[k];
    *out++ = (capital && (k == 0 || allCaps) && c >= 'a' && c <= 'z') ? c - 0x20 : c;
  }
}

size_t CyrillicToLatinRules(Apostrophe apostrophe, const char32_t* w, size_t n, char32_t before,
                            bool end, char*& result) {
  char* out = result;  // a local the compiler keeps in a register
  const size_t limit = end ? n : (n == 0 ? 0 : n - 1);
  const char32_t turned = apostrophe == Apostrophe::kAscii ? U'\'' : kTurnedComma;
  const char32_t hard = apostrophe == Apostrophe::kAscii ? U'\'' : kApostrophe;
  for (size_t i = 0; i < limit; ++i) {
    const char32_t c = w[i];
    if (c - kA < 32) {
      // Most letters are small letters of the basic block with one form: two bytes at most,
      // from the table, without the look around below.
      const SmallLatin& l = kSmallLatin.letters[c - kA];
      if (l.size != 0) {
        std::memcpy(out, l.bytes, 2);  // the space holds three bytes per byte of a letter
        out += l.size;
        continue;
      }
    }
    const char32_t lower = ToLower(c);
    const bool capital = lower != c;
    const char32_t prev = i > 0 ? w[i - 1] : before;
    const char32_t prevLower = ToLower(prev);
    // A capital that becomes two letters is written in capitals when the next letter is a
    // capital, or at the end of a word written in capitals.
    bool allCaps = false;
    if (capital) {
      allCaps = i + 1 < n ? IsUpper(w[i + 1]) : (prev != 0 && IsUpper(prev));
    }
    if (const char* latin = FixedLatin(lower)) {
      PutLatin(latin, capital, allCaps, out);
      // s and h that are two sounds are written apart: сҳ is sʼh, not sh.
      if (lower == kS && i + 1 < n && ToLower(w[i + 1]) == kHa) out = PutUtf8(hard, out);
      continue;
    }
    switch (lower) {
      case kE: {
        const bool ye = prev == 0 || IsCyrillicVowel(prevLower) || IsLatinVowel(prevLower) ||
                        prevLower == kHard || prevLower == kSoft;
        PutLatin(ye ? "ye" : "e", capital, allCaps, out);
        break;
      }
      case kTs: {
        const bool afterVowel = IsCyrillicVowel(prevLower) || IsLatinVowel(prevLower);
        PutLatin(afterVowel ? "ts" : "s", capital, allCaps, out);
        break;
      }
      case kSoft:
        // ьо is "yo" (бульон: bulyon); elsewhere ь is not written.
        if (i + 1 < n && ToLower(w[i + 1]) == kO) PutLatin("y", capital, allCaps, out);
        break;
      case kHard: {
        // Not written after ў (мўъжиза: moʻjiza) nor before е ё ю я, whose y already parts
        // the sounds (объект: obyekt).
        const char32_t nextLower = i + 1 < n ? ToLower(w[i + 1]) : 0;
        if (prevLower != kShortU && nextLower != kE && nextLower != kYo && nextLower != kYu &&
            nextLower != kYa) {
          out = PutUtf8(hard, out);
        }
        break;
      }
      case kShortU:
        *out++ = capital ? 'O' : 'o';
        out = PutUtf8(turned, out);
        break;
      case kGhe:
        *out++ = capital ? 'G' : 'g';
        out = PutUtf8(turned, out);
        break;
      default:
        out = PutUtf8(c, out);
    }
  }
  result = out;
  return limit;
}

// The small Cyrillic letter of a small Latin letter with a fixed form, or 0.
char32_t FixedCyrillic(char32_t lower) {
  static const char32_t kBasic[26] = {kA, kB, kTs, kD,  0,  kF, kG, kHa, kI, kZh, kK,  kL, kM,
                                      kN, kO, kP,  kQa, kR, kS, kT, kU,  kV, 0,   kKh, kJ, kZ};
  return lower - 'a' < 26 ? kBasic[lower - 'a'] : 0;
}

// Every Cyrillic letter is two bytes of UTF-8.
inline void PutCyrillic(char32_t lower, bool capital, char*& out) {
  const char32_t c = capital ? ToUpper(lower) : lower;
  *out++ = static_cast<char>(0xC0 | (c >> 6));
  *out++ = static_cast<char>(0x80 | (c & 0x3F));
}

// Whether a byte belongs to a Latin word of ASCII letters and apostrophes.
inline bool IsAsciiWordByte(unsigned char b) {
  return b < 0x80 && (IsLetter(b) || b == '\'' || b == '`');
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
constexpr int kNarrowApostrophe = 0x80;
constexpr int kNextClasses = 28;  // 0 another character, 1 an apostrophe, 2 to 27 a to z
constexpr int kLetterRows = 53;   // 0 to 25 a to z, 26 to 51 A to Z, 52 anything else

// The rows and classes are indexed by any byte: a byte from 0x80 on is another character (a
// byte of a longer UTF-8 sequence never stands for an apostrophe here). wordByte tells the bytes
// of a Latin word of ASCII letters and apostrophes.
struct PairTable {
  unsigned char row[256];
  unsigned char nextClass[256];
  bool wordByte[256];
  bool asciiSign[256];  // ASCII characters other than letters
  // The same for a word written one byte a character, the apostrophes ʻ ʼ ‘ ’ as the bytes
  // kNarrowApostrophe to kNarrowApostrophe + 3 (see NarrowLatinWord).
  unsigned char narrowNextClass[256];
  PairToken tokens[kLetterRows][kNextClasses];

  PairTable() : row{}, nextClass{}, wordByte{}, asciiSign{}, narrowNextClass{}, tokens{} {
    for (int c = 0; c < 256; ++c) {
      row[c] = c >= 'a' && c <= 'z' ? c - 'a' : c >= 'A' && c <= 'Z' ? 26 + c - 'A' : 52;
      nextClass[c] = c >= 0x80                                ? 0
                     : IsLetter(static_cast<char32_t>(c))     ? 2 + ((c | 0x20) - 'a')
                     : IsApostrophe(static_cast<char32_t>(c)) ? 1
                                                              : 0;
      wordByte[c] = IsAsciiWordByte(static_cast<unsigned char>(c));
      asciiSign[c] = c < 0x80 && !IsLetter(static_cast<char32_t>(c));
      narrowNextClass[c] = c >= kNarrowApostrophe && c < kNarrowApostrophe + 4 ? 1 : nextClass[c];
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

// Latin to Cyrillic over characters (char32_t) or, for a word of ASCII bytes, over its bytes.
template <class Char>
size_t LatinToCyrillicRules(const Char* w, size_t n, char32_t before, bool end, char*& result) {
  // A token reads at most the three characters after its first.
  const size_t limit = end ? n : (n < 3 ? 0 : n - 3);
  //
  // Every character is visited in turn; one that the token before it took is skipped. So the
  // next character's loads never wait for the token's length, and a taken character writes
  // nothing through the same straight code as any other (out does not move).
  size_t i = 0;
  char* out = result;  // a local the compiler keeps in a register
  bool taken = false;  // w[i] belongs to the token before it
  while (i < limit) {
    const char32_t c = w[i];
    // A token of an ASCII letter comes from the pair table, but for e at the word's start (э).
    if (c < 0x80 && (i > 0 || before != 0 || (c | 0x20) != 'e')) {
      const char32_t next = i + 1 < n ? static_cast<char32_t>(w[i + 1]) : 0;
      const int nextClass = next < 0x80 ? kPairs.nextClass[next] : IsApostrophe(next) ? 1 : 0;
      const PairToken& t = kPairs.tokens[kPairs.row[c]][nextClass];
      if (!t.special || taken) {
        std::memcpy(out, t.bytes, 4);  // the space holds four bytes past any token
        out += taken ? 0 : t.size;
        taken = !taken && t.used == 2;
        ++i;
        continue;
      }
    }
    if (!taken) {
      char* o = out;  // out itself stays in a register
      taken = LatinToCyrillicToken(w, n, i, before, o) == 2;
      out = o;
    } else {
      taken = false;
    }
    ++i;
  }
  result = out;
  return taken ? i + 1 : i;
}

// LatinToCyrillicRules over the Latin word of ASCII letters and apostrophes that begins at p[0]
// (nothing before it) and ends at the first other byte of p[0, avail): the same tokens through
// the byte tables, with fewer branches. The rules' look past the word finds no letter or
// apostrophe there, as at the end of a word.
size_t LatinToCyrillicAsciiWord(const unsigned char* p, size_t avail, char*& result) {
  size_t i = 0;
  char* out = result;
  unsigned taken = 0;  // 1: p[i] belongs to the token before it
  if ((p[0] | 0x20) == 'e') {
    // e at the word's start (э) is not in the pair table.
    char* o = out;  // out itself stays in a register
    taken = LatinToCyrillicToken(p, avail, 0, 0, o) - 1;
    out = o;
    i = 1;
  }
  // Arithmetic rather than branches on `taken`: whether a token takes two characters is
  // anyone's guess.
  bool foreign = false;
  while (i < avail && kPairs.wordByte[p[i]]) {
    const unsigned char next = i + 1 < avail ? p[i + 1] : 0;
    const PairToken& t = kPairs.tokens[kPairs.row[p[i]]][kPairs.nextClass[next]];
    const unsigned live = 1 - taken;
    if ((t.special & live) != 0) {
      foreign |= IsForeignLetter(p[i], next);
      char* o = out;
      taken = LatinToCyrillicToken(p, avail, i, 0, o) - 1;
      out = o;
    } else {
      std::memcpy(out, t.bytes, 4);
      out += t.size * live;
      taken = live & (t.used - 1u);
    }
    ++i;
  }
  if (foreign) {
    std::memcpy(result, p, i);  // not Uzbek Latin: the word stays as it is
    out = result + i;
  }
  result = out;
  return i + taken;
}

// The exception table with its index: an open-addressing hash of the Latin forms, and a bitset
// of their hashes that turns away most words' beginnings without touching the table.
struct Table {
  std::string text;
  std::vector<Exception> entries;
  std::vector<uint32_t> slots;  // entry index + 1, 0 empty
  std::vector<uint64_t> filter;
  uint32_t mask = 0;
  // The first four characters of every entry (or all and the word's end), hashed: a word that
  // begins otherwise has no entry, which most words learn from one bit.
  std::vector<uint64_t> starts;
  bool shortPrefix = false;  // an entry of fewer than four characters stands for a beginning
};

// The index of a small Latin form's character among the 28 that the first-four bitmap knows:
// the apostrophe, a to z, and the end of the word; -1 for any other.
inline int StartCode(char c) {
  if (c == '\'') return 0;
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  return -1;
}
constexpr int kStartEnd = 27;

// StartCode of each ASCII character's small form ("`" is an apostrophe too).
std::array<signed char, 128> MakeStartCodes() {
  std::array<signed char, 128> codes{};
  for (int c = 0; c < 128; ++c) {
    const char small = IsLetter(static_cast<char32_t>(c)) ? static_cast<char>(c | 0x20)
                       : c == '`'                         ? '\''
                                                          : static_cast<char>(c);
    codes[c] = static_cast<signed char>(StartCode(small));
  }
  return codes;
}
const std::array<signed char, 128> kStartCodes = MakeStartCodes();

// StartCode of each byte of a Latin word of ASCII letters and apostrophes, kStartEnd for the
// bytes that end one.
std::array<unsigned char, 256> MakeWordStartCodes() {
  std::array<unsigned char, 256> codes{};
  for (int b = 0; b < 256; ++b) {
    codes[b] = b < 0x80 && kStartCodes[b] >= 0 ? kStartCodes[b] : kStartEnd;
  }
  return codes;
}
const std::array<unsigned char, 256> kWordStartCodes = MakeWordStartCodes();
constexpr size_t kStartLength = 4;
// The beginnings are hashed into a bitmap small enough to stay in the first-level cache.
constexpr uint32_t kStartSlots = 1u << 16;
inline uint32_t StartSlot(int bit) { return (static_cast<uint32_t>(bit) * 2654435761u) >> 16; }

// The bit of a word's beginning in the first-four bitmap, or -1.
inline int StartBit(const char* key, size_t n) {
  int bit = 0;
  for (size_t k = 0; k < kStartLength; ++k) {
    const int code = k < n ? StartCode(key[k]) : kStartEnd;
    if (code < 0) return -1;
    bit = bit * 28 + code;
    if (k >= n) break;
  }
  return bit;
}

constexpr uint32_t kFilterBits = 1u << 19;

inline uint32_t HashStep(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr uint32_t kHashStart = 2166136261u;

uint32_t Hash(std::string_view s) {
  uint32_t h = kHashStart;
  for (unsigned char c : s) h = HashStep(h, c);
  return h;
}

std::unique_ptr<Table> BuildTable(std::string text) {
  auto t = std::make_unique<Table>();
  t->text = std::move(text);
  std::string_view rest = t->text;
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
    // The output's bound (kOutputPerByte) holds for every entry.
    if (e.latin.empty() || e.cyrillic.size() > kOutputPerByte * e.latin.size()) continue;
    t->entries.push_back(e);
  }
  size_t size = 16;
  while (size < 2 * t->entries.size()) size *= 2;
  t->slots.assign(size, 0);
  t->mask = static_cast<uint32_t>(size - 1);
  t->filter.assign(kFilterBits / 64, 0);
  t->starts.assign(kStartSlots / 64, 0);
  for (size_t k = 0; k < t->entries.size(); ++k) {
    const Exception& e = t->entries[k];
    const int bit = StartBit(e.latin.data(), e.latin.size());
    if (bit >= 0) t->starts[StartSlot(bit) / 64] |= uint64_t{1} << (StartSlot(bit) % 64);
    if (e.latin.size() < kStartLength && !e.wholeWord) t->shortPrefix = true;
    const uint32_t h = Hash(t->entries[k].latin);
    t->filter[(h % kFilterBits) / 64] |= uint64_t{1} << (h % 64);
    uint32_t s = h & t->mask;
    while (t->slots[s] != 0) s = (s + 1) & t->mask;
    t->slots[s] = static_cast<uint32_t>(k + 1);
  }
  return t;
}

// The table in use; built before main (no conversion runs during static initialisation).
std::unique_ptr<Table> table = BuildTable(kExceptionData);
const Table* currentTable = table.get();

const Table& CurrentTable() { return *currentTable; }

const Exception* Find(const Table& t, std::string_view key, uint32_t h) {
  if ((t.filter[(h % kFilterBits) / 64] & (uint64_t{1} << (h % 64))) == 0) return nullptr;
  for (uint32_t s = h & t.mask; t.slots[s] != 0; s = (s + 1) & t.mask) {
    const Exception& e = t.entries[t.slots[s] - 1];
    if (e.latin == key) return &e;
  }
  return nullptr;
}

}  // namespace

// No token of two letters (o', g', sh, ch, ya, yu, ye, yo, a vowel and e, the ts of tsiy and
// tsio) is cut.
bool CutsNoToken(std::string_view word, size_t length) {
  if (length >= word.size()) return true;
  const char a = word[length - 1], b = word[length];
  if ((a == 'o' || a == 'g') && b == '\'') return false;
  if ((a == 's' || a == 'c') && b == 'h') return false;
  if (b == 'e' && IsLatinVowel(static_cast<unsigned char>(a))) return false;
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

namespace {

constexpr size_t kLongestKey = 48;

// Converts a Latin word by the exception table; false if no entry applies.
template <class Char>
bool LatinToCyrillicException(const Char* w, size_t n, char*& out) {
  if (n < 2 || n > kLongestKey) return false;
  const Table& t = CurrentTable();
  if (!t.shortPrefix) {
    int bit = 0;
    const size_t m = n < kStartLength ? n : kStartLength;
    for (size_t k = 0; k < m; ++k) {
      const char32_t c = w[k];
      const int code = c < 0x80 ? kStartCodes[c] : IsApostrophe(c) ? 0 : -1;
      if (code < 0) return false;
      bit = bit * 28 + code;
    }
    if (m < kStartLength) bit = bit * 28 + kStartEnd;
    const uint32_t slot = StartSlot(bit);
    if (((t.starts[slot / 64] >> (slot % 64)) & 1) == 0) return false;
  }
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
  if (t.entries.empty()) return false;
  const std::string_view word(key, n);
  for (size_t length = n; length >= 1; --length) {
    const Exception* e = Find(t, word.substr(0, length), hashes[length - 1]);
    if (e == nullptr || (e->wholeWord && length != n) || !CutsNoToken(word, length)) continue;
    // The entry's Cyrillic, capitalised like the word, then the rest by the rules.
    size_t at = 0;
    bool first = true;
    while (at < e->cyrillic.size()) {
      const auto b = static_cast<unsigned char>(e->cyrillic[at]);
      char32_t c = b;
      size_t len = 1;
      if (b >= 0xC0) {
        len = b >= 0xE0 ? 3 : 2;
        c = b & (len == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < len; ++k) {
          c = (c << 6) | (static_cast<unsigned char>(e->cyrillic[at + k]) & 0x3F);
        }
      }
      at += len;
      out = PutUtf8((upper || (first && capitals == 1)) ? ToUpper(c) : c, out);
      first = false;
    }
    if (length < n) LatinToCyrillicRules(w + length, n - length, w[length - 1], true, out);
    return true;
  }
  return false;
}

}  // namespace

size_t ConvertRules(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                    char32_t before, bool end, char*& out) {
  return IsCyrillicToLatin(direction) ? CyrillicToLatinRules(apostrophe, w, n, before, end, out)
                                      : LatinToCyrillicRules(w, n, before, end, out);
}

void ConvertWord(RuleSet direction, Apostrophe apostrophe, const char32_t* w, size_t n,
                 char*& out) {
  if (!IsCyrillicToLatin(direction)) {
    if (IsForeignWord(w, n)) {
      for (size_t k = 0; k < n; ++k) out = PutUtf8(w[k], out);  // not Uzbek Latin
      return;
    }
    if (LatinToCyrillicException(w, n, out)) return;
  }
  ConvertRules(direction, apostrophe, w, n, 0, true, out);
}

namespace {

// Converts by the rules alone the Latin word of ASCII letters and apostrophes (' and `) that
// begins at p[0], when the exception table has no entry for its beginning and an ASCII sign ends
// it within p[0, avail) after at most kLongestWord bytes: returns its length. Otherwise writes
// nothing and returns 0.
inline size_t PlainAsciiLatinWord(const unsigned char* p, size_t avail, char*& out) {
  const Table& t = CurrentTable();
  if (t.shortPrefix) return 0;
  // The exception table's first-four bitmap turns the word away, or it takes the longer road.
  int bit = 0;
  if (avail > kStartLength) {
    // Without branches: where the word ends among its first four bytes is anyone's guess.
    int inWord = 1;
    for (size_t k = 0; k < kStartLength; ++k) {
      const int code = kWordStartCodes[p[k]];
      bit = bit * (1 + 27 * inWord) + code * inWord;
      inWord &= static_cast<int>(code != kStartEnd);
    }
  } else {
    size_t k = 0;
    for (; k < kStartLength && k < avail && IsAsciiWordByte(p[k]); ++k) {
      bit = bit * 28 + kStartCodes[p[k]];
    }
    if (k < kStartLength) {
      if (k == avail) return 0;
      bit = bit * 28 + kStartEnd;
    }
  }
  const uint32_t slot = StartSlot(bit);
  if (((t.starts[slot / 64] >> (slot % 64)) & 1) != 0) return 0;
  char* const start = out;
  const size_t length = LatinToCyrillicAsciiWord(p, avail, out);
  if (length == avail || p[length] >= 0x80 || length > kLongestWord) {
    out = start;  // the word may go on, or is too long: not this road
    return 0;
  }
  return length;
}

// A Latin word of ASCII letters and the apostrophes ' ` ʻ ʼ ‘ ’, one byte a character (each of
// ʻ ʼ ‘ ’ as a byte from kNarrowApostrophe on) and as characters.
struct NarrowLatinWord {
  unsigned char bytes[kLongestWord + 1];  // and a 0 after the last
  char32_t chars[kLongestWord];
  size_t size = 0;
};

constexpr char32_t kNarrowChars[4] = {0x2BB, 0x2BC, 0x2018, 0x2019};

// Reads the word that begins at p[0] into `word`: the bytes it takes, or 0 unless an ASCII sign
// ends it within p[0, avail) after at most kLongestWord characters.
size_t ReadNarrowLatinWord(const unsigned char* p, size_t avail, NarrowLatinWord& word) {
  size_t i = 0, k = 0;
  while (i < avail && k <= kLongestWord) {
    const unsigned char b = p[i];
    int code;  // the narrow byte
    size_t len = 1;
    if (kPairs.wordByte[b]) {
      code = b;
    } else if (b == 0xCA && i + 1 < avail && (p[i + 1] == 0xBB || p[i + 1] == 0xBC)) {
      code = kNarrowApostrophe + (p[i + 1] - 0xBB);
      len = 2;
    } else if (b == 0xE2 && i + 2 < avail && p[i + 1] == 0x80 &&
               (p[i + 2] == 0x98 || p[i + 2] == 0x99)) {
      code = kNarrowApostrophe + 2 + (p[i + 2] - 0x98);
      len = 3;
    } else {
      break;
    }
    if (k == kLongestWord) return 0;
    word.bytes[k] = static_cast<unsigned char>(code);
    word.chars[k] = len == 1 ? b : kNarrowChars[code - kNarrowApostrophe];
    ++k;
    i += len;
  }
  if (i == avail || p[i] >= 0x80 || k == 0) return 0;
  word.bytes[k] = 0;
  word.size = k;
  return i;
}

// Converts the Latin word of ASCII letters and the apostrophes ' ` ʻ ʼ ‘ ’ that begins at p[0],
// with the exception table (as ConvertWord on its characters), when an ASCII sign ends it within
// p[0, avail) after at most kLongestWord characters: returns its length in bytes. Otherwise
// writes nothing and returns 0.
size_t LatinWord(const unsigned char* p, size_t avail, char*& result) {
  NarrowLatinWord word;
  const size_t length = ReadNarrowLatinWord(p, avail, word);
  if (length == 0) return 0;
  const size_t n = word.size;
  const Table& exceptions = CurrentTable();
  bool maybeException = exceptions.shortPrefix;
  if (!maybeException) {
    // The first-four bitmap, without branches; the apostrophes' code is the same for all forms.
    int bit = 0;
    for (size_t k = 0; k < kStartLength; ++k) {
      const unsigned char b = k < n ? word.bytes[k] : 0;
      const int code = k < n ? kStartCodes[b < kNarrowApostrophe ? b : '\''] : kStartEnd;
      bit = k <= n ? bit * 28 + code : bit;
    }
    const uint32_t slot = StartSlot(bit);
    maybeException = ((exceptions.starts[slot / 64] >> (slot % 64)) & 1) != 0;
  }
  if (maybeException && !IsForeignWord(word.chars, n) &&
      LatinToCyrillicException(word.chars, n, result)) {
    return length;
  }
  // LatinToCyrillicRules(word.chars, n, 0, true, ...) through the byte tables.
  // (As in LatinToCyrillicAsciiWord.)
  char* out = result;
  unsigned taken = 0;
  size_t i = 0;
  if ((word.bytes[0] | 0x20) == 'e') {
    char* o = out;
    taken = LatinToCyrillicToken(word.chars, n, 0, 0, o) - 1;
    out = o;
    i = 1;
  }
  bool foreign = false;
  for (; i < n; ++i) {
    const PairToken& t =
        kPairs.tokens[kPairs.row[word.bytes[i]]][kPairs.narrowNextClass[word.bytes[i + 1]]];
    const unsigned live = 1 - taken;
    if ((t.special & live) != 0) {
      foreign |= IsForeignLetter(word.bytes[i], word.bytes[i + 1]);
      char* o = out;
      taken = LatinToCyrillicToken(word.chars, n, i, 0, o) - 1;
      out = o;
    } else {
      std::memcpy(out, t.bytes, 4);
      out += t.size * live;
      taken = live & (t.used - 1u);
    }
  }
  if (foreign) {
    std::memcpy(result, p, length);  // not Uzbek Latin: the word stays as it is
    out = result + length;
  }
  result = out;
  return length;
}

}  // namespace

size_t ConvertPlainAsciiLatinWord(const unsigned char* p, size_t avail, char*& out) {
  return PlainAsciiLatinWord(p, avail, out);
}

size_t ConvertLatinWord(const unsigned char* p, size_t avail, char*& out) {
  return LatinWord(p, avail, out);
}

size_t ConvertLatinWords(const unsigned char* p, size_t avail, char*& result) {
  // Words and the ASCII runs between them alternate: each word is followed straight by its
  // run, and each run by the next word when a letter ends it.
  char* out = result;  // a local the compiler keeps in a register
  size_t i = 0;
  for (;;) {
    size_t length = PlainAsciiLatinWord(p + i, avail - i, out);
    if (length == 0) length = LatinWord(p + i, avail - i, out);
    if (length == 0) break;
    i += length;
    // An ASCII sign ends the word.
    do {
      *out++ = static_cast<char>(p[i++]);
    } while (i < avail && kPairs.asciiSign[p[i]]);
    if (i == avail || p[i] >= 0x80) break;
  }
  result = out;
  return i;
}

void SetExceptionTable(std::string text) {
  table = BuildTable(std::move(text));
  currentTable = table.get();
}

const std::vector<Exception>& ExceptionTable() { return CurrentTable().entries; }

}  // namespace zoriven::official
