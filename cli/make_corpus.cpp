// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a realistic Uzbek Cyrillic text in UTF-8, for measuring the converter's speed and
// memory on large inputs:
//
//   zoriven_make_corpus BYTES > corpus.txt
//
// Sentences of common words with capitals, commas, quotes, dashes, numbers and paragraph
// breaks; the same size always gives the same text. The output stops at the last whole
// paragraph that fits in BYTES.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// AppendWord reads the first two bytes of each entry, so every word here must be at least two
// bytes long; all of them start with a two-byte Cyrillic letter.
constexpr std::string_view kWords[] = {
    "мен",         "сен",       "у",         "биз",     "сиз",         "улар",       "бу",
    "шу",          "ўша",       "ҳам",       "ва",      "лекин",       "аммо",       "чунки",
    "агар",        "жуда",      "кўп",       "оз",      "яхши",        "ёмон",       "катта",
    "кичик",       "янги",      "эски",      "гўзал",   "баланд",      "узоқ",       "яқин",
    "тез",         "секин",     "бугун",     "эртага",  "кеча",        "ҳозир",      "доим",
    "ҳар",         "куни",      "йил",       "ой",      "ҳафта",       "вақт",       "уй",
    "мактаб",      "китоб",     "дафтар",    "қалам",   "ўқитувчи",    "ўқувчи",     "талаба",
    "университет", "шаҳар",     "қишлоқ",    "кўча",    "бозор",       "дўкон",      "нон",
    "сув",         "чой",       "гўшт",      "мева",    "олма",        "узум",       "қовун",
    "тарвуз",      "пахта",     "ер",        "осмон",   "қуёш",        "юлдуз",      "ёмғир",
    "қор",         "шамол",     "тоғ",       "дарё",    "кўл",         "денгиз",     "дарахт",
    "гул",         "боғ",       "ота",       "она",     "ака",         "ука",        "опа",
    "сингил",      "бобо",      "буви",      "бола",    "қиз",         "ўғил",       "дўст",
    "одам",        "халқ",      "тил",       "сўз",     "жумла",       "матн",       "хат",
    "газета",      "журнал",    "иш",        "ишчи",    "деҳқон",      "шифокор",    "муҳандис",
    "ҳайдовчи",    "келди",     "кетди",     "борди",   "айтди",       "сўради",     "жавоб",
    "берди",       "олди",      "кўрди",     "билади",  "ишлайди",     "ўқийди",     "ёзади",
    "гапиради",    "яшайди",    "севади",    "кутади",  "юради",       "ўтирди",     "турди",
    "ёрдам",       "савол",     "масала",    "тарих",   "маданият",    "санъат",     "мусиқа",
    "қўшиқ",       "рақс",      "тўй",       "байрам",  "мустақиллик", "ватан",      "келажак",
    "ёшлар",       "оила",      "соғлиқ",    "билим",   "тажриба",     "меҳнат",     "муваффақият",
    "эркинлик",    "тинчлик",   "дунё",      "юрт",     "давлат",      "ҳукумат",    "қонун",
    "иқтисодиёт",  "савдо",     "банк",      "пул",     "нарх",        "сотиб",      "ёзги",
    "қишки",       "баҳор",     "куз",       "ёз",      "қиш",         "эрталаб",    "кечқурун",
    "тушлик",      "нонушта",   "овқат",     "палов",   "сомса",       "лағмон",     "ширин",
    "аччиқ",       "иссиқ",     "совуқ",     "ёруғ",    "қоронғи",     "қизил",      "кўк",
    "яшил",        "оқ",        "қора",      "сариқ",   "биринчи",     "иккинчи",    "учинчи",
    "ўн",          "юз",        "минг",      "эшик",    "дераза",      "стол",       "стул",
    "компьютер",   "телефон",   "интернет",  "электр",  "поезд",       "автобус",    "машина",
    "самолёт",     "йўл",       "кўприк",    "вокзал",  "аэропорт",    "меҳмонхона", "ресторан",
    "театр",       "музей",     "кутубхона", "шахмат",  "футбол",      "спорт",      "ғалаба",
    "ғоя",         "ғишт",      "ҳаво",      "ҳаёт",    "ҳикоя",       "ҳисоб",      "эътибор",
    "маълумот",    "таълим",    "съезд",     "объект",  "мўъжиза",     "луғат",      "ёрдамчи",
    "юзлаб",       "ярим",      "ёнида",     "ичида",   "орқали",      "билан",      "учун",
    "кейин",       "олдин",     "бошқа",     "ҳамма",   "барча",       "ҳеч",        "нима",
    "ким",         "қаерда",    "қачон",     "нега",    "қандай",      "неча",       "цирк",
    "Тошкент",     "Самарқанд", "Бухоро",    "Фарғона", "Ўзбекистон",  "Навоий",
};
// Derived from the array, so words can be added or removed with no other change.
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A small fixed generator, so the text is the same on every system.
struct Random {
  // A fixed seed, so a given BYTES always yields the same text.
  uint64_t state = 0x9E3779B97F4A7C15u;
  uint32_t Below(uint32_t n) {
    // A 64-bit linear congruential step; only the top 31 bits are used below, because the low bits
    // of such a generator repeat with short periods.
    state = state * 6364136223846793005u + 1442695040888963407u;
    // n must be nonzero; the modulo leaves a slight bias toward small values, which is harmless
    // here.
    return static_cast<uint32_t>((state >> 33) % n);
  }
};

// Appends a word, its first letter made capital if asked. Capitals of the two-byte Cyrillic
// letters а..я are 0x20 below them; ў, ё, қ, ғ, ҳ have their own.
void AppendWord(std::string_view word, bool capital, std::string& out) {
  const auto b0 = static_cast<unsigned char>(word[0]);
  const auto b1 = static_cast<unsigned char>(word[1]);
  // A lead byte in 0xC0..0xDF starts a two-byte UTF-8 letter; anything else, or a word not to be
  // capitalised, is copied unchanged.
  if (!capital || b0 < 0xC0 || b0 >= 0xE0) {
    out += word;
    return;
  }
  // Decodes the letter: for "м" (D0 BC), (0x10 << 6) | 0x3C gives U+043C, and 0x20 below that is
  // U+041C, "М".
  const unsigned ch = ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu);
  unsigned up = ch;
  if (ch >= 0x430 && ch <= 0x44F) up = ch - 0x20;
  // ў U+045E becomes U+040E and ё U+0451 becomes U+0401.
  if (ch == 0x45E || ch == 0x451) up = ch - 0x50;              // ў ё
  // In the extended Cyrillic block each capital sits one below its small letter, as U+049A is to
  // U+049B.
  if (ch == 0x49B || ch == 0x493 || ch == 0x4B3) up = ch - 1;  // қ ғ ҳ
  // Every capital is below U+0800, so it still fits in two bytes and the rest of the word follows
  // unchanged.
  out += static_cast<char>(0xC0 | (up >> 6));
  out += static_cast<char>(0x80 | (up & 0x3F));
  out += word.substr(2);
}

void AppendSentence(Random& r, std::string& out) {
  // From 4 to 13 words.
  const uint32_t words = 4 + r.Below(10);
  bool quoted = false;
  for (uint32_t i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    // A quote opens only after the first word and with at least two words still to come; it closes
    // with chance one in three after each word, or at the sentence's end.
    if (!quoted && i > 0 && i + 2 < words && r.Below(20) == 0) {
      out += "«";
      quoted = true;
    }
    // About one word in 25 is preceded by a number from 1 to 2024.
    if (i > 0 && r.Below(25) == 0) {
      out += std::to_string(1 + r.Below(2024));
      out += ' ';
    }
    // Only the sentence's first word is capitalised.
    AppendWord(kWords[r.Below(kWordCount)], i == 0, out);
    if (quoted && r.Below(3) == 0) {
      out += "»";
      quoted = false;
    }
    // Marks go only between words: 4 in 40 a comma, 1 in 40 a dash and 1 in 40 a colon.
    if (i + 1 < words) {
      const uint32_t mark = r.Below(40);
      if (mark < 4) out += ',';
      if (mark == 4) out += " —";
      if (mark == 5) out += ':';
    }
  }
  if (quoted) out += "»";
  const uint32_t end = r.Below(100);
  // 80% full stops, 10% question marks, 7% exclamations and 3% ellipses.
  out += end < 80 ? "." : end < 90 ? "?" : end < 97 ? "!" : "...";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: zoriven_make_corpus BYTES > FILE\n", stderr);
    return 2;
  }
  // A non-numeric argument reads as 0, and then the first paragraph already does not fit, so
  // nothing is written.
  const uint64_t limit = std::strtoull(argv[1], nullptr, 10);
  Random r;
  std::string buffer, paragraph;
  uint64_t written = 0;
  for (;;) {
    paragraph.clear();
    // Each paragraph has 2 to 7 sentences.
    const uint32_t sentences = 2 + r.Below(6);
    for (uint32_t i = 0; i < sentences; ++i) {
      if (i > 0) paragraph += ' ';
      AppendSentence(r, paragraph);
    }
    // One paragraph in ten is followed by a blank line.
    paragraph += r.Below(10) == 0 ? "\n\n" : "\n";
    // Counts both the flushed and the buffered bytes, so the total never exceeds the limit. The
    // loop stops at the first paragraph that does not fit, so a larger BYTES gives a text that
    // begins with the smaller one's output.
    if (written + buffer.size() + paragraph.size() > limit) break;
    buffer += paragraph;
    // Flushes in blocks of about 1 MiB, so memory stays bounded however large BYTES is.
    if (buffer.size() >= (1u << 20)) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), stdout) != buffer.size()) return 1;
      written += buffer.size();
      buffer.clear();
    }
  }
  if (std::fwrite(buffer.data(), 1, buffer.size(), stdout) != buffer.size()) return 1;
  // fclose reports write errors that were held back in stdio's buffer, so they also give exit
  // status 1.
  return std::fclose(stdout) == 0 ? 0 : 1;
}
