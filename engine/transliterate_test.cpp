// Conversion of whole texts: every branch of both rule tables, the edges of the text, and the
// streaming form against the whole-text form.
#include "transliterate.h"

#include <gtest/gtest.h>

#include <random>

#include "rule_table.h"
#include "test_text.h"

namespace zoriven {
namespace {

using test::Cp;
using test::Utf;

struct Case {
  const char* input;     // UTF-8, converted to Windows-1251 for the pass
  const char* expected;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class LatinToCyrillicCase : public ::testing::TestWithParam<Case> {};

TEST_P(LatinToCyrillicCase, Converts) {
  EXPECT_EQ(Utf(Transliterate(LatinToCyrillic, Cp(GetParam().input))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, LatinToCyrillicCase,
    ::testing::Values(
        // Digraphs: written by the first letter, silent second letter.
        Case{"Shahar", "Шахар"}, Case{"SHAHAR", "ШАХАР"}, Case{"sHahar", "сХахар"},
        Case{"choy Choy CHOY cHoy", "чой Чой ЧОЙ цХой"}, Case{"hech hosil", "хеч хосил"},
        Case{"CHH SHH Hh", "ЧХ ШХ Хх"},
        // y + vowel, capital Y taking either case, small y only small.
        Case{"yaxshi Yaxshi YAXSHI yA", "яxши Яxши ЯXШИ йА"},
        Case{"yurak Yurak YURAK yU", "юрак Юрак ЮРАК йУ"}, Case{"yer Yer YER yE", "ер Ер ЕР йЕ"},
        Case{"yol Yol YOL yO", "ёл Ёл ЁЛ йО"}, Case{"yo'l Yo'l YO'L yO'l", "йўл Йўл ЙЎЛ йЎл"},
        Case{"toy", "той"}, Case{"bo'y", "бўй"},
        // o' and the apostrophe as hard sign.
        Case{"o'g'il", "ўгъил"}, Case{"O'G'IL", "ЎГЪИЛ"}, Case{"O'g'il", "Ўгъил"},
        Case{"a'lo", "аъло"}, Case{"'a", "ъа"}, Case{"'A", "ЪА"}, Case{"B'", "БЪ"}, Case{"'", "ъ"},
        Case{"o' '", "ў ъ"},
        // "э" only at the very start and after a space.
        Case{"ekin", "экин"}, Case{"bir ekin", "бир экин"}, Case{"bir\r\nekin", "бир\r\nекин"},
        Case{"Ekin EKIN", "Экин ЭКИН"}, Case{"bir\tekin,ekin", "бир\tекин,екин"},
        Case{"tez", "тез"},
        // Letters with one output, and what has no rule.
        Case{"abdfgijklmnpqrtvwz", "абдфгижклмнпкртвыз"},
        Case{"ABDFGIJKLMNPQRTVWZ", "АБДФГИЖКЛМНПКРТВЫЗ"}, Case{"c C", "ц Ц"},
        Case{"taxi TAXI", "таxи ТАXИ"}, Case{"12:30, 5-6!? \"()\"", "12:30, 5-6!? \"()\""},
        Case{"Шахар ва qishloq", "Шахар ва кишлок"},
        // Edges: nothing after the last byte.
        Case{"y", "й"}, Case{"ko", "ко"}, Case{"c", "ц"}, Case{"Y", "Й"}, Case{"", ""}));

class CyrillicToLatinCase : public ::testing::TestWithParam<Case> {};

TEST_P(CyrillicToLatinCase, Converts) {
  EXPECT_EQ(Utf(Transliterate(CyrillicToLatin, Cp(GetParam().input))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CyrillicToLatinCase,
    ::testing::Values(
        // Two-letter capitals: capital-then-small before a small Cyrillic letter.
        Case{"Шахар", "Shahar"}, Case{"ШАХАР", "SHAHAR"}, Case{"Чой", "Choy"}, Case{"ЧОЙ", "CHOY"},
        Case{"Ёл", "Yol"}, Case{"ЁЛ", "YOL"}, Case{"Юрак", "Yurak"}, Case{"ЮРАК", "YURAK"},
        Case{"Яхши", "Yahshi"}, Case{"ЯХШИ", "YAHSHI"}, Case{"Я", "YA"}, Case{"Я ", "YA "},
        Case{"Яш", "Yash"}, Case{"Ч\r\n", "CH\r\n"}, Case{"Шё Шў Шa Ю.", "SHyo SHo' SHa YU."},
        // ў, ё and the hard signs.
        Case{"Ўзбек", "O'zbek"}, Case{"ўк", "o'k"}, Case{"ЎЗБЕК", "O'ZBEK"},
        Case{"подъезд", "pod'ezd"}, Case{"объект", "ob'ekt"}, Case{"ЪЁ", "'YO"}, Case{"ёш", "yosh"},
        // е / Е: "ye" only as the first byte of the text.
        Case{"ер", "yer"}, Case{"бир ер", "bir er"}, Case{"а\r\nе", "a\r\ne"}, Case{"Ер", "Yer"},
        Case{"ЕР", "YER"}, Case{"Е", "YE"}, Case{"бЕ", "bE"}, Case{"эЭ", "eE"},
        // Letters with one output.
        Case{"абвгдежзийклмнопрстуфхцчшъэюя", "abvgdejziyklmnoprstufhcchsh'eyuya"},
        Case{"АБВГДЖЗИЙКЛМНОПРСТУФХЦЪЭ", "ABVGDJZIYKLMNOPRSTUFHC'E"},
        // No rule: copied through.
        Case{"щётка", "щyotka"}, Case{"Щ Ы Ь щ ы ь", "Щ Ы Ь щ ы ь"}, Case{"ІЄЇ №", "ІЄЇ №"},
        Case{"abc 123, x!", "abc 123, x!"}, Case{"", ""}));

TEST(Transliterate, NulAsPreviousByteCountsAsTheStart) {
  // A text from a file may hold NUL; the "е" rule tests the previous byte for NUL itself.
  EXPECT_EQ(Transliterate(CyrillicToLatin, std::string("\0\xE5", 2)), std::string("\0ye", 3));
  EXPECT_EQ(Transliterate(LatinToCyrillic, std::string("\0e", 2)), std::string("\0\xE5", 2));
}

TEST(Transliterate, DigitsPunctuationAndLineBreaksPassUnchanged) {
  std::string text;
  for (int b = 1; b < 0x80; ++b) {
    if (!std::isalpha(b) && b != '\'') text.push_back(static_cast<char>(b));
  }
  text += "\r\n\r\n";
  EXPECT_EQ(Transliterate(LatinToCyrillic, text), text);
  EXPECT_EQ(Transliterate(CyrillicToLatin, text), text);
}

// The pass interpreted byte by byte straight from the rule table.
std::string Reference(RuleSet rules, std::string_view text) {
  std::string out;
  const auto at = [&](size_t i) {
    return i < text.size() ? static_cast<uint8_t>(text[i]) : uint8_t{0};
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const rules::Context c{i > 0 ? at(i - 1) : uint8_t{0}, at(i), at(i + 1), at(i + 2), i == 0};
    out += rules::Apply(rules, c).View();
  }
  return out;
}

bool IsConditional(RuleSet rules, unsigned byte) {
  for (const rules::Branch& br : rules::BranchesOf(rules)) {
    if (br.input == byte && br.test != rules::Test::kAlways) return true;
  }
  return false;
}

// Every (previous, current, next) triple of a byte whose rule looks around, with an apostrophe
// or a letter after next, converts exactly as the interpreter does; so does every other byte in
// a few neighbourhoods.
TEST(Transliterate, CompiledTablesMatchTheRulesForEveryNeighbourhood) {
  const std::string few = std::string("\0", 1) + " a'\xE0\xFF";
  for (RuleSet rules : {LatinToCyrillic, CyrillicToLatin}) {
    for (unsigned c = 0; c < 256; ++c) {
      const bool all = IsConditional(rules, c);
      for (char afterNext : {'\'', 'a'}) {
        std::string text;
        for (unsigned p = 0; p < 256; ++p) {
          for (unsigned n = 0; n < 256; ++n) {
            if (!all && (few.find(static_cast<char>(p)) == std::string::npos ||
                         few.find(static_cast<char>(n)) == std::string::npos)) {
              continue;
            }
            text += {static_cast<char>(p), static_cast<char>(c), static_cast<char>(n), afterNext};
          }
        }
        ASSERT_EQ(Transliterate(rules, text), Reference(rules, text)) << "byte " << c;
      }
    }
  }
}

// Short texts of the letters whose rules look around, in every combination: the edges of the
// text (the first byte, the last two) meet every rule.
TEST(Transliterate, ShortTextsMatchTheRules) {
  const std::string alphabet = std::string("yYoOaAeEcChHsS' \0", 17) + "\xC5\xE5\xD8\xE0";
  for (RuleSet rules : {LatinToCyrillic, CyrillicToLatin}) {
    for (size_t length = 0; length <= 4; ++length) {
      std::vector<size_t> digits(length, 0);
      for (;;) {
        std::string text;
        for (size_t d : digits) text += alphabet[d];
        ASSERT_EQ(Transliterate(rules, text), Reference(rules, text)) << Utf(text);
        size_t k = 0;
        while (k < length && ++digits[k] == alphabet.size()) digits[k++] = 0;
        if (k == length) break;
      }
    }
  }
}

TEST(Transliterate, AppendsAndKeepsEarlierOutput) {
  std::string out = "x";
  AppendTransliteration(LatinToCyrillic, "ye", out);
  AppendTransliteration(CyrillicToLatin, Cp("ер"), out);
  EXPECT_EQ(out, "x" + Cp("е") + "yer");
}

// Feeding a text in pieces of any size gives the whole-text result.
TEST(StreamTransliterator, PiecesGiveTheWholeTextResult) {
  std::mt19937 random(7);
  const std::string letters = Cp("yo'Yo'shShchCHeE е\r\nЕШёЁЯя");
  for (RuleSet rules : {LatinToCyrillic, CyrillicToLatin}) {
    for (int round = 0; round < 200; ++round) {
      std::string text;
      const size_t length = random() % 40;
      for (size_t i = 0; i < length; ++i) text += letters[random() % letters.size()];
      StreamTransliterator stream(rules);
      std::string out;
      for (size_t at = 0; at < text.size();) {
        const size_t piece = std::min<size_t>(random() % 9, text.size() - at);
        stream.Feed(std::string_view(text).substr(at, piece), out);
        at += piece;
      }
      stream.Finish(out);
      ASSERT_EQ(out, Transliterate(rules, text)) << Utf(text);
      // After Finish the next text starts afresh: its first byte is the start of a text.
      stream.Feed(Cp("е"), out);
      stream.Finish(out);
      ASSERT_EQ(out, Transliterate(rules, text) + Transliterate(rules, Cp("е")));
    }
  }
}

}  // namespace
}  // namespace zoriven
