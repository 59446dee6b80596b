// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the official rules: a table of cases per rule and per exception class, streaming in
// pieces against the whole text, invalid UTF-8, long words, and the window's UTF-16 path.
#include "official.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "official_rules.h"

namespace zoriven {
namespace {

constexpr Direction kToLatin = Direction::kCyrillicToLatin;
constexpr Direction kToCyrillic = Direction::kLatinToCyrillic;

std::string Convert(Direction direction, const std::string& in,
                    Apostrophe apostrophe = Apostrophe::kModifier) {
  OfficialStream stream(direction, apostrophe);
  std::string out;
  EXPECT_TRUE(stream.Feed(in, out));
  EXPECT_TRUE(stream.Finish(out));
  return out;
}

// The text fed in pieces of 0 to `longest` bytes, cut anywhere (inside a UTF-8 sequence too).
std::string ConvertInRandomPieces(Direction direction, const std::string& text, size_t longest,
                                  std::mt19937& random) {
  OfficialStream stream(direction, Apostrophe::kModifier);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t n = std::uniform_int_distribution<size_t>(0, longest)(random);
    EXPECT_TRUE(stream.Feed(std::string_view(text).substr(at, n), out));
    at += n;
  }
  EXPECT_TRUE(stream.Finish(out));
  return out;
}

struct Case {
  const char* in;
  const char* out;
};

class ToLatin : public ::testing::TestWithParam<Case> {};
TEST_P(ToLatin, Converts) { EXPECT_EQ(Convert(kToLatin, GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Letters, ToLatin,
                         ::testing::Values(Case{"қишлоқ", "qishloq"}, Case{"ғалаба", "gʻalaba"},
                                           Case{"шаҳар", "shahar"}, Case{"халқ", "xalq"},
                                           Case{"ўзбек", "oʻzbek"}, Case{"маъно", "maʼno"},
                                           Case{"жўжа", "joʻja"}, Case{"чой", "choy"},
                                           Case{"ёз юлдуз ярим", "yoz yulduz yarim"},
                                           Case{"рубль", "rubl"}, Case{"эшик", "eshik"}));

INSTANTIATE_TEST_SUITE_P(YeAndTs, ToLatin,
                         ::testing::Values(Case{"ер", "yer"}, Case{"поезд", "poyezd"},
                                           Case{"съезд", "syezd"}, Case{"мўъжиза", "moʻjiza"},
                                           Case{"бельё", "belyo"}, Case{"келди", "keldi"},
                                           Case{"(ер) 5-етаж", "(yer) 5-yetaj"},
                                           Case{"цирк", "sirk"}, Case{"функция", "funksiya"},
                                           Case{"лицензия", "litsenziya"},
                                           Case{"милиция", "militsiya"}));

INSTANTIATE_TEST_SUITE_P(
    Capitals, ToLatin,
    ::testing::Values(Case{"Шаҳар", "Shahar"}, Case{"ШАҲАР", "SHAHAR"}, Case{"АҚШ", "AQSH"},
                      Case{"Ш", "Sh"}, Case{"ШЎХ", "SHOʻX"}, Case{"Ўзбекистон", "Oʻzbekiston"},
                      Case{"ЎЗБЕКИСТОН", "OʻZBEKISTON"}, Case{"Ёқимли", "Yoqimli"},
                      Case{"ЁҚИМЛИ", "YOQIMLI"}, Case{"Ер", "Yer"}, Case{"ЕР", "YER"},
                      Case{"ЧЎҚҚИ", "CHOʻQQI"}, Case{"Ғ", "Gʻ"}, Case{"Цирк", "Sirk"},
                      Case{"ЛИЦЕНЗИЯ", "LITSENZIYA"}, Case{"ЮНЕСКОнинг", "YUNESKOning"}));

INSTANTIATE_TEST_SUITE_P(OtherText, ToLatin,
                         ::testing::Values(Case{"Исҳоқ", "Isʼhoq"}, Case{"ёқ-ёқ", "yoq-yoq"},
                                           Case{"2024 йил, 5-март.", "2024 yil, 5-mart."},
                                           Case{"Salom, дунё!", "Salom, dunyo!"},
                                           Case{"«китоб»", "«kitob»"}, Case{"😀 ер", "😀 yer"},
                                           Case{"", ""}, Case{"\r\nер\n", "\r\nyer\n"}));

// ьо is "yo": the soft sign parts the sounds as y does (a Russian loanword's ьо, never a native
// word's).
INSTANTIATE_TEST_SUITE_P(SoftSignBeforeO, ToLatin,
                         ::testing::Values(Case{"бульон", "bulyon"}, Case{"павильон", "pavilyon"},
                                           Case{"шампиньон", "shampinyon"},
                                           Case{"БУЛЬОН", "BULYON"}, Case{"Бульонда", "Bulyonda"},
                                           // ь elsewhere is still not written
                                           Case{"рубль", "rubl"}, Case{"фильм", "film"}));

TEST(ToLatinApostrophe, AsciiWritesOneApostropheForBoth) {
  EXPECT_EQ(Convert(kToLatin, "Ўзбекистон ғалаба маъно Исҳоқ", Apostrophe::kAscii),
            "O'zbekiston g'alaba ma'no Is'hoq");
}

class ToCyrillic : public ::testing::TestWithParam<Case> {};
TEST_P(ToCyrillic, Converts) { EXPECT_EQ(Convert(kToCyrillic, GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Letters, ToCyrillic,
                         ::testing::Values(Case{"qishloq", "қишлоқ"}, Case{"shahar", "шаҳар"},
                                           Case{"xalq", "халқ"}, Case{"choy", "чой"},
                                           Case{"yoz yulduz yarim", "ёз юлдуз ярим"},
                                           Case{"yer", "ер"}, Case{"keldi", "келди"},
                                           Case{"yo'l", "йўл"}, Case{"qo'yib", "қўйиб"},
                                           Case{"Is'hoq", "Исҳоқ"}, Case{"mash'al", "машъал"},
                                           Case{"mo''jiza", "мўъжиза"}));

// Every apostrophe form that people type reads the same.
INSTANTIATE_TEST_SUITE_P(
    Apostrophes, ToCyrillic,
    ::testing::Values(Case{"O'zbekiston g'alaba ma'no", "Ўзбекистон ғалаба маъно"},
                      Case{"Oʻzbekiston gʻalaba maʼno", "Ўзбекистон ғалаба маъно"},
                      Case{"Oʼzbekiston gʼalaba maʻno", "Ўзбекистон ғалаба маъно"},
                      Case{"O‘zbekiston g‘alaba ma’no", "Ўзбекистон ғалаба маъно"},
                      Case{"O’zbekiston g’alaba ma‘no", "Ўзбекистон ғалаба маъно"},
                      Case{"O`zbekiston g`alaba ma`no", "Ўзбекистон ғалаба маъно"},
                      Case{"tog' bog'", "тоғ боғ"}));

// An apostrophe at the start of a word, or at the end of one after a letter other than o and g,
// is a quotation mark and stays as typed.
INSTANTIATE_TEST_SUITE_P(Quotes, ToCyrillic,
                         ::testing::Values(Case{"'salom'", "'салом'"}, Case{"‘kitob’", "‘китоб’"},
                                           Case{"`non`", "`нон`"}, Case{"'qo'l'", "'қўл'"},
                                           Case{"'tog''", "'тоғ'"}));

INSTANTIATE_TEST_SUITE_P(WordStartE, ToCyrillic,
                         ::testing::Values(Case{"ekran", "экран"}, Case{"Ekran", "Экран"},
                                           Case{"(ekran)", "(экран)"}, Case{"e-mail", "э-маил"},
                                           Case{"5-etaj", "5-этаж"},
                                           Case{"so'z\nesda", "сўз\nэсда"},
                                           Case{"\"eshik\"", "\"эшик\""},
                                           Case{"telefon", "телефон"}));

INSTANTIATE_TEST_SUITE_P(Capitals, ToCyrillic,
                         ::testing::Values(Case{"SHAHAR", "ШАҲАР"}, Case{"Shahar", "Шаҳар"},
                                           Case{"SHahar", "Шаҳар"},
                                           Case{"O'ZBEKISTON", "ЎЗБЕКИСТОН"}, Case{"YO'L", "ЙЎЛ"},
                                           Case{"MA'NO", "МАЪНО"}, Case{"Ma'no", "Маъно"},
                                           Case{"CHOY", "ЧОЙ"}, Case{"AQSH", "АҚШ"},
                                           Case{"Yer", "Ер"}));

INSTANTIATE_TEST_SUITE_P(OtherText, ToCyrillic,
                         ::testing::Values(Case{"Привет, dunyo!", "Привет, дунё!"},
                                           Case{"2024-yil", "2024-йил"}, Case{"😀 non", "😀 нон"},
                                           Case{"", ""}));

// What no rule can know comes from the exception table, also with suffixes and capitals.
INSTANTIATE_TEST_SUITE_P(SoftSign, ToCyrillic,
                         ::testing::Values(Case{"kompyuter", "компьютер"},
                                           Case{"kompyuterlarimiz", "компьютерларимиз"},
                                           Case{"Kompyuter", "Компьютер"},
                                           Case{"KOMPYUTER", "КОМПЬЮТЕР"}, Case{"aprel", "апрель"},
                                           Case{"sentyabr", "сентябрь"},
                                           Case{"Stokgolmda", "Стокгольмда"}));

INSTANTIATE_TEST_SUITE_P(Ts, ToCyrillic,
                         ::testing::Values(Case{"sirk", "цирк"}, Case{"funksiya", "функция"},
                                           Case{"funksiyasiga", "функциясига"},
                                           Case{"litsenziya", "лицензия"},
                                           Case{"Litsenziya", "Лицензия"},
                                           Case{"operatsiya", "операция"},
                                           // native words keep т and с
                                           Case{"ko'rsatsa", "кўрсатса"}, Case{"otsiz", "отсиз"}));

// Rules for loanwords: ye after a consonant is ье, ts before iy or io is ц.
INSTANTIATE_TEST_SUITE_P(Loanwords, ToCyrillic,
                         ::testing::Values(Case{"pyesa", "пьеса"}, Case{"PYESA", "ПЬЕСА"},
                                           Case{"dissertatsiyalar", "диссертациялар"},
                                           Case{"innovatsion", "инновацион"},
                                           Case{"Yevropa", "Европа"}, Case{"qayer", "қаер"},
                                           Case{"otsiz", "отсиз"}, Case{"tutsin", "тутсин"}));

INSTANTIATE_TEST_SUITE_P(Eh, ToCyrillic,
                         ::testing::Values(Case{"aeroport", "аэропорт"}, Case{"duet", "дуэт"},
                                           Case{"teleekran", "телеэкран"}));

// e right after a vowel is э: the official Latin writes the е that follows a vowel as "ye",
// which the native words keep.
INSTANTIATE_TEST_SUITE_P(EAfterVowel, ToCyrillic,
                         ::testing::Values(Case{"poeziya", "поэзия"}, Case{"siluet", "силуэт"},
                                           Case{"maestro", "маэстро"}, Case{"Poeziya", "Поэзия"},
                                           Case{"POEZIYA", "ПОЭЗИЯ"}, Case{"poEziya", "поЭзия"},
                                           Case{"ee", "ээ"}, Case{"ishonch'e", "ишончъе"},
                                           // ye after a vowel stays е
                                           Case{"poyezd", "поезд"}, Case{"qayer", "қаер"},
                                           Case{"oyeq", "оеқ"}, Case{"Poyezd", "Поезд"}));

// An apostrophe before a capitalised name is an elision and stays; in a word in capitals it
// is ʻ or the hard sign as elsewhere.
INSTANTIATE_TEST_SUITE_P(Elision, ToCyrillic,
                         ::testing::Values(Case{"d'Artanyan", "д'Артанян"},
                                           Case{"O'Neil", "О'Неил"}, Case{"O‘Neil", "О‘Неил"},
                                           Case{"l'Oreal", "л'Ореал"},
                                           Case{"O'ZBEKISTON", "ЎЗБЕКИСТОН"},
                                           Case{"G'ALABA", "ҒАЛАБА"}, Case{"MA'NO", "МАЪНО"},
                                           Case{"O'zbekiston", "Ўзбекистон"},
                                           Case{"MO''JIZA", "МЎЪЖИЗА"}, Case{"O'Z", "ЎЗ"}));

// A word with w, or with c outside ch, is not Uzbek Latin and stays as it is, and so do web and
// e-mail addresses; the text around them converts.
INSTANTIATE_TEST_SUITE_P(
    NotUzbek, ToCyrillic,
    ::testing::Values(
        Case{"Windows", "Windows"}, Case{"Microsoft Word", "Microsoft Word"},
        Case{"Chicago", "Chicago"}, Case{"c", "c"}, Case{"Facebook'da", "Facebook'da"},
        Case{"chempion", "чемпион"}, Case{"CHOY", "ЧОЙ"},
        Case{"https://kun.uz/news?id=5", "https://kun.uz/news?id=5"},
        Case{"info@gov.uz", "info@gov.uz"},
        Case{"Sayt: www.gov.uz, pochta: ali.vali@mail.uz.",
             "Сайт: www.gov.uz, почта: ali.vali@mail.uz."},
        Case{"(https://kun.uz)", "(https://kun.uz)"},
        Case{"«https://kun.uz» sayti", "«https://kun.uz» сайти"},
        Case{"manzil:https://x.uz", "манзил:https://x.uz"},
        Case{"salomhttps://x.uz", "salomhttps://x.uz"}, Case{"қишлоқinfo@x.uz", "қишлоқinfo@x.uz"},
        // not addresses
        Case{"soat 9:30 da", "соат 9:30 да"}, Case{"@kun_uz", "@кун_уз"}, Case{"a@b", "а@б"},
        Case{"kun.uz", "кун.уз"}, Case{"sinfwww.uz", "sinfwww.уз"}));

// A run of more than 256 printable ASCII characters is not taken for an address.
TEST(ToCyrillicAddresses, LongRunIsConverted) {
  std::string longRun = "https://kun.uz/";
  while (longRun.size() <= 256) longRun += "a";
  EXPECT_EQ(Convert(kToCyrillic, longRun).substr(0, 10), "ҳттпс");
  EXPECT_EQ(Convert(kToCyrillic, "https://kun.uz/" + std::string(241, 'a')),
            "https://kun.uz/" + std::string(241, 'a'));
}

// Addresses in pieces cut anywhere give the whole text's output, and one fed in pieces is held
// back only until its run ends.
TEST(ToCyrillicAddresses, PiecesGiveTheWholeText) {
  const std::string text =
      "Sayt: https://kun.uz/news?id=5 va info@gov.uz, www.kun.uz; qishloq 9:30 «e@x.uz» "
      "d'Artanyan Windows poeziya \xD0\x9E'zbek";
  std::mt19937 random(3);
  const std::string whole = Convert(kToCyrillic, text);
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(ConvertInRandomPieces(kToCyrillic, text, 12, random), whole);
  }
  OfficialStream stream(kToCyrillic, Apostrophe::kModifier);
  std::string out;
  ASSERT_TRUE(stream.Feed("info@gov", out));
  EXPECT_EQ(out, "");
  ASSERT_TRUE(stream.Feed(".uz salom", out));
  EXPECT_EQ(out, "info@gov.uz ");
}

// An unfinished UTF-8 sequence before an address is reported where it begins, whole or in pieces.
TEST(ToCyrillicAddresses, InvalidUtf8BeforeAnAddress) {
  const std::string text = "ab \xD0info@gov.uz x";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    OfficialStream stream(kToCyrillic, Apostrophe::kModifier);
    std::string out;
    bool ok = stream.Feed(text.substr(0, cut), out);
    if (ok) ok = stream.Feed(text.substr(cut), out);
    if (ok) ok = stream.Finish(out);
    EXPECT_FALSE(ok) << cut;
    EXPECT_EQ(stream.ErrorOffset(), 3u) << cut;
  }
}

// The exception table changes no word that the rules alone get right: native words with a
// stem's t before a suffix's s, and ties between two spellings go to the rules' result.
INSTANTIATE_TEST_SUITE_P(
    TableSpoilsNoWord, ToCyrillic,
    ::testing::Values(Case{"ishlatsak", "ишлатсак"}, Case{"qanotsiz", "қанотсиз"},
                      Case{"ehtiyotsizlikda", "эҳтиётсизликда"}, Case{"deyarli", "деярли"},
                      Case{"yodlamoq", "ёдламоқ"}, Case{"pensiya", "пенсия"},
                      // native words that a Russian word also spells
                      Case{"tish", "тиш"}, Case{"alma", "алма"}, Case{"kalit", "калит"},
                      Case{"tilda", "тилда"}, Case{"kelmasidan", "келмасидан"}));

// Loanwords spelt as the Russian word list spells their stem, the stem and its forms alike; a
// stem's final ь is not written before a suffix.
INSTANTIATE_TEST_SUITE_P(
    LoanwordStems, ToCyrillic,
    ::testing::Values(Case{"kalkulyator", "калькулятор"}, Case{"kalkulyatorni", "калькуляторни"},
                      Case{"sikl", "цикл"}, Case{"siklda", "циклда"}, Case{"filtr", "фильтр"},
                      Case{"konsert", "концерт"}, Case{"opsiya", "опция"}, Case{"bulyon", "бульон"},
                      Case{"mototsikl", "мотоцикл"}, Case{"aksiyadorlik", "акциядорлик"},
                      Case{"sotsialistik", "социалистик"}, Case{"syezd", "съезд"},
                      Case{"subyekt", "субъект"}, Case{"film", "фильм"},
                      Case{"filmlar", "фильмлар"}));

// The months are spelt as one family: the stem with ь where Russian has it, without it before
// a suffix.
TEST(ToCyrillicExceptions, MonthsAreOneFamily) {
  const std::pair<const char*, const char*> months[] = {
      {"yanvar", "январь"},   {"fevral", "февраль"}, {"mart", "март"},
      {"aprel", "апрель"},    {"may", "май"},        {"iyun", "июнь"},
      {"iyul", "июль"},       {"avgust", "август"},  {"sentyabr", "сентябрь"},
      {"oktyabr", "октябрь"}, {"noyabr", "ноябрь"},  {"dekabr", "декабрь"}};
  for (const auto& [latin, cyrillic] : months) {
    std::string stem = cyrillic;
    if (stem.size() > 2 && stem.compare(stem.size() - 2, 2, "ь") == 0) stem.resize(stem.size() - 2);
    EXPECT_EQ(Convert(kToCyrillic, latin), cyrillic);
    for (const char* suffix : {"da", "dan", "ga", "ning", "gacha"}) {
      const std::string word = std::string(latin) + suffix;
      const std::string converted = Convert(kToCyrillic, word);
      EXPECT_EQ(converted.compare(0, stem.size(), stem), 0) << word << " " << converted;
      EXPECT_EQ(converted.find("ь"), std::string::npos) << word << " " << converted;
    }
  }
}

// A mixed-case word is not an exception's word: the rules alone convert it.
TEST(ToCyrillicExceptions, MixedCaseWordsUseTheRules) {
  EXPECT_EQ(Convert(kToCyrillic, "kOMPYUTER"), "кОМПЮТЕР");
}

// A table the generator might try: the longest entry that stands for a word's beginning wins,
// also one of fewer than four characters; a whole-word entry stands for that word alone; of
// two entries of the same Latin form only the first is ever used; no entry cuts o' apart; and
// the word's capitals carry over.
TEST(ToCyrillicExceptions, ChosenTableGivesTheLongestEntryThatApplies) {
  const official::ExceptionTable table(
      "ko\tку\n"
      "kit\tкыт\t=\n"
      "kitob\tкитоп\t=\n"
      "kitob\tкитап\n");
  official::TableStream stream(kToCyrillic, Apostrophe::kModifier, table);
  std::string out;
  ASSERT_TRUE(stream.Feed("kotib Kotib KOTIB kOtib ko'cha kit kitob kitobim KITOBIM", out));
  ASSERT_TRUE(stream.Finish(out));
  EXPECT_EQ(out, "кутиб Кутиб КУТИБ кОтиб кўча кыт китоп китобим КИТОБИМ");
}

TEST(ToCyrillicExceptions, TableIsSortedAndEveryEntryConverts) {
  const auto& table = official::ExceptionTable::BuiltIn().Entries();
  ASSERT_FALSE(table.empty());
  for (size_t k = 0; k < table.size(); ++k) {
    if (k > 0) {
      EXPECT_LT(table[k - 1].latin, table[k].latin);
    }
    // Each entry's own word comes out as the entry says.
    const std::string word(table[k].latin);
    EXPECT_EQ(Convert(kToCyrillic, word), std::string(table[k].cyrillic)) << word;
  }
}

// The byte paths of Latin words (straight from the bytes when the exception table cannot apply,
// one byte a character otherwise) give what the word cutter gives from the characters: random
// words of letters, digraphs, apostrophes of every form, exception-table words and e at the
// start, each followed by a sign that ends it: a space, or a character of two or three bytes
// that is no letter.
TEST(ToCyrillicBytePaths, SameAsTheCharacters) {
  const std::vector<std::pair<std::string, std::u32string>> pieces = {{"a", U"a"},
                                                                      {"b", U"b"},
                                                                      {"e", U"e"},
                                                                      {"E", U"E"},
                                                                      {"g", U"g"},
                                                                      {"o", U"o"},
                                                                      {"O", U"O"},
                                                                      {"s", U"s"},
                                                                      {"S", U"S"},
                                                                      {"t", U"t"},
                                                                      {"y", U"y"},
                                                                      {"Y", U"Y"},
                                                                      {"h", U"h"},
                                                                      {"i", U"i"},
                                                                      {"c", U"c"},
                                                                      {"u", U"u"},
                                                                      {"w", U"w"},
                                                                      {"'", U"'"},
                                                                      {"`", U"`"},
                                                                      {"ʻ", U"\u02BB"},
                                                                      {"ʼ", U"\u02BC"},
                                                                      {"‘", U"\u2018"},
                                                                      {"’", U"\u2019"},
                                                                      {"sh", U"sh"},
                                                                      {"ts", U"ts"},
                                                                      {"tsiy", U"tsiy"},
                                                                      {"ye", U"ye"},
                                                                      {"yo'", U"yo'"},
                                                                      {"kompyuter", U"kompyuter"},
                                                                      {"aksiya", U"aksiya"}};
  const std::string ends[] = {" ", "»", "—"};
  const official::ExceptionTable& table = official::ExceptionTable::BuiltIn();
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    std::u32string chars;
    const size_t count = 1 + random() % 8;
    for (size_t k = 0; k < count; ++k) {
      const auto& piece = pieces[random() % pieces.size()];
      bytes += piece.first;
      chars += piece.second;
    }
    if (!official::IsLetter(chars[0]) || chars.size() > official::kLongestWord) continue;
    std::string expected(official::kOutputPerByte * bytes.size() + official::kWordOutput, '\0');
    char* w = expected.data();
    official::ConvertWord(kToCyrillic, Apostrophe::kModifier, table, chars.data(), chars.size(), w);
    expected.resize(static_cast<size_t>(w - expected.data()));
    const std::string& end = ends[random() % 3];
    expected += end;
    bytes += end;
    std::string out(expected.size() + 4 * bytes.size() + official::kWordOutput, '\0');
    w = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    ASSERT_EQ(official::ConvertLatinWords(table, p, bytes.size(), w), bytes.size()) << bytes;
    out.resize(static_cast<size_t>(w - out.data()));
    EXPECT_EQ(out, expected) << bytes;
    // Each single-word path, where it takes the word, gives the same.
    for (const auto convert : {official::ConvertAsciiLatinWord, official::ConvertLatinWord}) {
      std::string one(out.size() + 4 * bytes.size() + official::kWordOutput, '\0');
      w = one.data();
      if (convert(table, p, bytes.size(), w) == 0) continue;
      one.resize(static_cast<size_t>(w - one.data()));
      EXPECT_EQ(one + end, expected) << bytes;
    }
  }
}

// Random pieces, cut anywhere (also inside a UTF-8 sequence), give the whole text's output.
TEST(OfficialStreaming, PiecesGiveTheWholeText) {
  const std::string texts[] = {
      "Ўзбекистон Республикаси — ШАҲАР, қишлоқ; поезд ер-юрт. Компьютерлар 😀 АҚШ\n",
      "O‘zbekiston Respublikasi — SHAHAR, qishloq; kompyuterlar 'salom' yo'l e-mail mo''jiza\n"};
  std::mt19937 random(7);
  for (Direction direction : {kToLatin, kToCyrillic}) {
    for (const std::string& one : texts) {
      std::string text;
      for (int k = 0; k < 20; ++k) text += one;
      const std::string whole = Convert(direction, text);
      for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(ConvertInRandomPieces(direction, text, 9, random), whole);
      }
    }
  }
}

// A word goes out as soon as the character after it arrives.
TEST(OfficialStreaming, WordGoesOutWhenComplete) {
  OfficialStream stream(kToCyrillic, Apostrophe::kModifier);
  std::string out;
  ASSERT_TRUE(stream.Feed("kompyuter", out));
  EXPECT_EQ(out, "");
  ASSERT_TRUE(stream.Feed(" ", out));
  EXPECT_EQ(out, "компьютер ");
  ASSERT_TRUE(stream.Feed("yo'", out));
  ASSERT_TRUE(stream.Feed("l\n", out));
  EXPECT_EQ(out, "компьютер йўл\n");
}

// A "word" of megabytes is converted a part at a time by the rules, the same whole and in
// pieces, and what is held back stays small.
TEST(OfficialStreaming, OverlongWordIsBounded) {
  for (Direction direction : {kToLatin, kToCyrillic}) {
    const std::string unit = direction == kToLatin ? "шаҳарцеъ" : "shaharo'g'yo'";
    std::string text;
    while (text.size() < (1u << 20)) text += unit;
    const std::string whole = Convert(direction, text);
    OfficialStream stream(direction, Apostrophe::kModifier);
    std::string out;
    for (size_t at = 0; at < text.size(); at += 1000) {
      ASSERT_TRUE(stream.Feed(std::string_view(text).substr(at, 1000), out));
      // What went out is the beginning of the whole conversion, and all of it but the last
      // few characters: the word is not held back.
      ASSERT_EQ(whole.compare(0, out.size(), out), 0);
      const size_t fed = std::min(text.size(), at + 1000);
      ASSERT_GE(out.size() + 300, whole.size() * fed / text.size());
    }
    ASSERT_TRUE(stream.Finish(out));
    EXPECT_EQ(out, whole);
  }
}

struct BadCase {
  const char* name;
  std::string text;
  uint64_t offset;
};

class OfficialInvalidUtf8 : public ::testing::TestWithParam<BadCase> {};

// The offset of the bad sequence's first byte, whole and fed a byte at a time.
TEST_P(OfficialInvalidUtf8, ReportsTheOffset) {
  for (bool bytewise : {false, true}) {
    OfficialStream stream(kToLatin, Apostrophe::kModifier);
    std::string out;
    const std::string& text = GetParam().text;
    bool ok = true;
    if (bytewise) {
      for (size_t k = 0; k < text.size() && ok; ++k) ok = stream.Feed(text.substr(k, 1), out);
    } else {
      ok = stream.Feed(text, out);
    }
    if (ok) ok = stream.Finish(out);
    EXPECT_FALSE(ok);
    EXPECT_EQ(stream.ErrorOffset(), GetParam().offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficialInvalidUtf8,
                         ::testing::Values(BadCase{"StrayContinuation", "ер \x80", 5},
                                           BadCase{"Overlong", "ab\xC0\xAF", 2},
                                           BadCase{"Surrogate", "x\xED\xA0\x80", 1},
                                           BadCase{"PastMax", "\xF4\x90\x80\x80", 0},
                                           BadCase{"Truncated", "ер\xD0 ", 4},
                                           BadCase{"EndsInside", "ер \xE2\x80", 5}),
                         [](const auto& param) { return std::string(param.param.name); });

// After Finish the stream starts a new text: the first word is at the start of a text again.
TEST(OfficialStreaming, FinishStartsANewText) {
  OfficialStream stream(kToLatin, Apostrophe::kModifier);
  std::string out;
  ASSERT_TRUE(stream.Feed("Ер", out));
  ASSERT_TRUE(stream.Finish(out));
  ASSERT_TRUE(stream.Feed("ер", out));
  ASSERT_TRUE(stream.Finish(out));
  EXPECT_EQ(out, "Yeryer");
}

TEST(OfficialUtf16, SameAsUtf8AndKeepsUnpairedSurrogates) {
  std::u16string out;
  TransliterateOfficialUtf16(kToCyrillic, Apostrophe::kModifier,
                             u"O\u2018zbekiston \U0001F600 kompyuter\xD800!", out);
  EXPECT_EQ(out, u"Ўзбекистон \U0001F600 компьютер\xD800!");
  TransliterateOfficialUtf16(kToLatin, Apostrophe::kAscii, u"Ўзбекистон ШАҲАР", out);
  EXPECT_EQ(out, u"O'zbekiston SHAHAR");
  // Addresses stay, in UTF-16 as in UTF-8.
  TransliterateOfficialUtf16(kToCyrillic, Apostrophe::kModifier,
                             u"Sayt: https://kun.uz, info@gov.uz; www.kun.uz Windows", out);
  EXPECT_EQ(out, u"Сайт: https://kun.uz, info@gov.uz; www.kun.uz Windows");
}

}  // namespace
}  // namespace zoriven
