// SPDX-License-Identifier: GPL-3.0-or-later
#include "sample_text.h"

#include <cctype>
#include <random>

#include "classic/transliterate.h"

namespace zoriven {
namespace {

// Everyday Uzbek words, written the way the Latin rules read them ("h" for "х").
constexpr const char* kWords[] = {
    "va",        "bu",         "bir",      "uchun",     "bilan",      "o'zbek",  "til",
    "shahar",    "qishloq",    "yo'l",     "maktab",    "o'qituvchi", "bola",    "ona",
    "ota",       "kitob",      "yangi",    "yaxshi",    "katta",      "kichik",  "ish",
    "ishchi",    "g'alaba",    "o'g'il",   "qiz",       "yer",        "suv",     "havo",
    "tog'",      "daryo",      "bog'",     "choy",      "non",        "osh",     "bozor",
    "yurak",     "sevgi",      "do'st",    "kecha",     "bugun",      "ertaga",  "hamma",
    "har",       "kun",        "yil",      "oy",        "hafta",      "soat",    "vaqt",
    "hayot",     "inson",      "jamiyat",  "davlat",    "respublika", "poytaht", "Toshkent",
    "Samarqand", "Buhoro",     "Farg'ona", "Namangan",  "Andijon",    "Hiva",    "Termiz",
    "emas",      "edi",        "ekan",     "bo'ladi",   "qildi",      "keldi",   "ketdi",
    "yozdi",     "o'qidi",     "aytdi",    "ko'rdi",    "sho'rva",    "yomg'ir", "qor",
    "yoz",       "qish",       "bahor",    "kuz",       "ilm",        "fan",     "san'at",
    "ma'no",     "mas'uliyat", "yoshlar",  "chiroyli",  "shirin",     "achchiq", "yashil",
    "yuz",       "ming",       "million",  "2024",      "15",         "ming",    "Yevropa",
    "Osiyo",     "jahon",      "tarih",    "madaniyat", "an'ana",     "mehnat",  "ta'lim",
};

}  // namespace

// The text comes from one fixed-seed generator and is cut to `bytes` only at the end, so a shorter
// sample is always the beginning of a longer one; a size of 0 gives an empty string.
std::string UzbekLatinSample(size_t bytes) {
  std::mt19937 random(2024);
  std::string text;
  // The loop overshoots by at most one word (ten characters at most), one punctuation mark and a
  // CR LF, so 16 spare bytes avoid reallocation.
  text.reserve(bytes + 16);
  bool sentenceStart = true;
  int wordsOnLine = 0;
  while (text.size() < bytes) {
    std::string word = kWords[random() % std::size(kWords)];
    // Only the first byte is raised; words already capitalised and numbers such as "2024" stay as
    // they are.
    if (sentenceStart)
      word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    text += word;
    sentenceStart = false;
    // Of each 100 draws, 0–7 end a sentence with a period, 8–12 add a comma, 13 ends one with a
    // question mark, and 14–99 add nothing.
    const unsigned r = random() % 100;
    if (r < 8) {
      text += '.';
      sentenceStart = true;
    } else if (r < 13) {
      text += ',';
    } else if (r < 14) {
      text += '?';
      sentenceStart = true;
    }
    // A line breaks only at a sentence end after at least 12 words, so a long sentence can stretch
    // a line past a dozen.
    if (++wordsOnLine >= 12 && sentenceStart) {
      text += "\r\n";
      wordsOnLine = 0;
    } else {
      text += ' ';
    }
  }
  // This can cut a word in half or leave a lone CR at the end.
  text.resize(bytes);
  return text;
}

Cp1251Text UzbekCyrillicSample(size_t bytes) {
  // The Cyrillic text can differ in length from the Latin (a digraph such as "sh" becomes one
  // byte), so it is padded with spaces or cut to reach exactly `bytes`.
  Cp1251Text text = Transliterate(LatinToCyrillic, UzbekLatinSample(bytes));
  text.resize(bytes, ' ');
  return text;
}

}  // namespace zoriven
