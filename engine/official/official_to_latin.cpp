// SPDX-License-Identifier: GPL-3.0-or-later
// The official rules from Cyrillic to Latin over a word's characters.
#include <cstring>

#include "official_letters.h"
#include "official_rules.h"
#include "text/unicode.h"

namespace zoriven::official {
namespace {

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

}  // namespace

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

}  // namespace zoriven::official
