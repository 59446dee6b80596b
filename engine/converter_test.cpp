// SPDX-License-Identifier: GPL-3.0-or-later
// The converter, through its public interface: each case in every encoding its rules support,
// whole and in pieces, and the failures with their offsets.
#include "zoriven/engine/converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sample_text.h"
#include "test_text.h"
#include "text/unicode.h"

namespace zoriven {
namespace {

using Utf16 = std::basic_string<Utf16Unit>;

// UTF-8 to UTF-16 (the test's texts are valid UTF-8).
Utf16 ToUnits(std::string_view utf8) {
  Utf16 out(utf8.size(), 0);
  Utf16Unit* w = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    char32_t ch = 0;
    const int size = DecodeUtf8Sequence(p + i, utf8.size() - i, ch);
    if (size <= 0) throw std::invalid_argument("not UTF-8");
    w = PutUtf16(ch, w);
    i += static_cast<size_t>(size);
  }
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

// The text in Windows-1251, if the code page has every character of it (the Unicode edge's code
// page, which test::Cp writes, has қ ғ ҳ Қ Ғ Ҳ ʻ ʼ besides).
std::optional<std::string> InCp1251(std::string_view utf8) {
  try {
    std::string text = test::Cp(utf8);
    if (text.find_first_of("\x8D\x9D\x81\x83\x8E\x9E\x80\x90") != std::string::npos) {
      return std::nullopt;
    }
    return text;
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

const char* EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kUtf16:
      return "UTF-16";
    case Encoding::kCp1251:
      return "Windows-1251";
  }
  return "?";
}

ConverterOptions Options(Direction direction, Rules rules, Encoding encoding,
                         Apostrophe apostrophe = Apostrophe::kModifier) {
  ConverterOptions o;
  o.direction = direction;
  o.rules = rules;
  o.encoding = encoding;
  o.apostrophe = apostrophe;
  return o;
}

std::string Bytes(const Converter& c) { return std::string(c.Output(), c.OutputSize()); }
Utf16 Units(const Converter& c) { return Utf16(c.Output16(), c.Output16Size()); }

constexpr Direction kToLatin = Direction::kCyrillicToLatin;
constexpr Direction kToCyrillic = Direction::kLatinToCyrillic;

struct Case {
  Direction direction;
  Rules rules;
  Apostrophe apostrophe;
  const char* in;   // UTF-8
  const char* out;  // UTF-8
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.direction == kToLatin ? "to Latin" : "to Cyrillic") << ", " << InfoOf(c.rules).name
      << " rules" << (c.apostrophe == Apostrophe::kAscii ? ", ASCII apostrophe" : "") << ": \""
      << c.in << "\"";
}

class ConverterCase : public ::testing::TestWithParam<Case> {};

// Each case in every encoding its rules support (Windows-1251 where the code page has every
// character of its texts): the whole text at once, the text again through the same converter,
// the text fed a unit at a time, and into the caller's buffer.
TEST_P(ConverterCase, ConvertsInEveryEncoding) {
  const Case& c = GetParam();
  for (const Encoding encoding : {Encoding::kUtf8, Encoding::kUtf16, Encoding::kCp1251}) {
    if ((InfoOf(c.rules).encodings & EncodingBit(encoding)) == 0) continue;
    SCOPED_TRACE(EncodingName(encoding));
    const ConverterOptions options = Options(c.direction, c.rules, encoding, c.apostrophe);
    ASSERT_EQ(CheckOptions(options), Status::kOk);
    Converter converter(options);
    if (encoding == Encoding::kUtf16) {
      const Utf16 in = ToUnits(c.in), want = ToUnits(c.out);
      for (int again = 0; again < 2; ++again) {
        ASSERT_EQ(converter.Convert(in.data(), in.size()), Status::kOk);
        EXPECT_TRUE(Units(converter) == want);
        EXPECT_EQ(converter.OutputSize(), 0u);
      }
      Utf16 fed;
      for (const Utf16Unit unit : in) {
        ASSERT_EQ(converter.Feed(&unit, 1), Status::kOk);
        fed += Units(converter);
      }
      ASSERT_EQ(converter.Finish(), Status::kOk);
      fed += Units(converter);
      EXPECT_TRUE(fed == want);
      continue;
    }
    std::string in = c.in, want = c.out;
    const auto Readable = [encoding](const std::string& text) {
      return encoding == Encoding::kCp1251 ? test::Utf(text) : text;
    };
    if (encoding == Encoding::kCp1251) {
      const std::optional<std::string> in1251 = InCp1251(c.in), want1251 = InCp1251(c.out);
      if (!in1251 || !want1251) continue;
      in = *in1251;
      want = *want1251;
    }
    for (int again = 0; again < 2; ++again) {
      ASSERT_EQ(converter.Convert(in.data(), in.size()), Status::kOk);
      EXPECT_EQ(Readable(Bytes(converter)), Readable(want));
      EXPECT_EQ(converter.Output16Size(), 0u);
    }
    std::string fed;
    for (const char byte : in) {
      ASSERT_EQ(converter.Feed(&byte, 1), Status::kOk);
      fed += Bytes(converter);
    }
    ASSERT_EQ(converter.Finish(), Status::kOk);
    fed += Bytes(converter);
    EXPECT_EQ(Readable(fed), Readable(want));
    // Room for exactly the output, and then one byte less.
    std::string room(want.size(), '\0');
    size_t size = 0;
    ASSERT_EQ(converter.ConvertInto(in.data(), in.size(), room.data(), room.size(), &size),
              Status::kOk);
    EXPECT_EQ(Readable(room.substr(0, size)), Readable(want));
    if (!want.empty()) {
      EXPECT_EQ(converter.ConvertInto(in.data(), in.size(), room.data(), room.size() - 1, &size),
                Status::kBufferTooSmall);
      EXPECT_EQ(size, want.size());
      EXPECT_STREQ(converter.ErrorMessage(), "output buffer too small");
    }
  }
}

constexpr Apostrophe kModifier = Apostrophe::kModifier;
constexpr Apostrophe kAscii = Apostrophe::kAscii;

INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterCase,
    ::testing::Values(
        // Both directions by both rule sets.
        Case{kToLatin, Rules::kClassic, kModifier, "Шаҳар ва қишлоқ, цирк",
             "Shahar va qishloq, cirk"},
        Case{kToLatin, Rules::kOfficial, kModifier, "Шаҳар ва қишлоқ, компьютер, цирк",
             "Shahar va qishloq, kompyuter, sirk"},
        Case{kToCyrillic, Rules::kClassic, kModifier, "Oʻzbekiston, yoʻl", "Ўзбекистон, йўл"},
        Case{kToCyrillic, Rules::kOfficial, kModifier, "O‘zbekiston kompyuterlari, ma'no",
             "Ўзбекистон компьютерлари, маъно"},
        Case{kToLatin, Rules::kOfficial, kModifier, "Ўзбекистон", "Oʻzbekiston"},
        Case{kToLatin, Rules::kOfficial, kAscii, "Ўзбекистон", "O'zbekiston"},
        // Windows-1251 text by the classic tables: "е" first in a text becomes "ye".
        Case{kToLatin, Rules::kClassic, kModifier, "ер ва ер", "yer va er"},
        Case{kToCyrillic, Rules::kClassic, kModifier, "ye er", "е эр"},
        // An empty text, and one the rules leave alone.
        Case{kToLatin, Rules::kClassic, kModifier, "", ""},
        Case{kToCyrillic, Rules::kOfficial, kModifier, "", ""},
        Case{kToLatin, Rules::kClassic, kModifier, "12:30, (7) - \"!\"\r\n",
             "12:30, (7) - \"!\"\r\n"},
        // A byte order mark stays in front, and the text starts after it.
        Case{kToLatin, Rules::kClassic, kModifier, "\uFEFFер", "\uFEFFyer"},
        Case{kToLatin, Rules::kOfficial, kModifier, "\uFEFFЕр", "\uFEFFYer"},
        Case{kToCyrillic, Rules::kClassic, kModifier, "\uFEFF", "\uFEFF"},
        // Only at the start: further on it is a character like any other.
        Case{kToCyrillic, Rules::kClassic, kModifier, "\uFEFFEkin \uFEFFekin",
             "\uFEFFЭкин \uFEFFекин"},
        // Characters that Windows-1251 lacks stand in for themselves, in place and in order.
        Case{kToLatin, Rules::kClassic, kModifier, "ер 😀 Ќ ‐ 😀ер", "yer 😀 Ќ ‐ 😀er"},
        Case{kToCyrillic, Rules::kClassic, kModifier, "😀ye Ќ", "😀е Ќ"},
        Case{kToLatin, Rules::kOfficial, kModifier, "ер 😀 Ќ", "yer 😀 Ќ"}));

// Prose with what the edges must carry: letters Windows-1251 lacks, a modifier letter, emoji
// (surrogate pairs), unpaired surrogates and U+FFFF, and a byte order mark in front.
Utf16 EdgyProse(bool cyrillic) {
  std::deque<char32_t> none;
  std::string utf8;
  AppendUtf8(cyrillic ? UzbekCyrillicSample(3000) : UzbekLatinSample(3000), none, utf8);
  Utf16 text = ToUnits("\uFEFF" + utf8 + (cyrillic ? " Қўқон, ҳа 😀" : " Oʻzbek 😀"));
  for (size_t at = 5; at + 2 < text.size(); at += 97) {
    const Utf16Unit odd[] = {0xD800, 0xDFFF, 0xFFFF};
    text[at] = odd[at % 3];
  }
  return text;
}

// A UTF-16 text fed in pieces of every size (a surrogate pair cut between two among them) comes
// out as the whole text does.
TEST(Converter, Utf16InPiecesGivesTheWholeText) {
  std::mt19937 random(5);
  for (const Rules rules : {Rules::kClassic, Rules::kOfficial}) {
    for (const Direction direction : {kToLatin, kToCyrillic}) {
      SCOPED_TRACE(std::string(InfoOf(rules).name) + (direction == kToLatin ? " to Latin" : ""));
      Converter converter(Options(direction, rules, Encoding::kUtf16));
      const Utf16 text = EdgyProse(direction == kToLatin);
      ASSERT_EQ(converter.Convert(text.data(), text.size()), Status::kOk);
      const Utf16 whole = Units(converter);
      for (int round = 0; round < 4; ++round) {
        Utf16 fed;
        for (size_t at = 0; at < text.size();) {
          const size_t size = std::min<size_t>(text.size() - at, random() % (round == 0 ? 3 : 200));
          ASSERT_EQ(converter.Feed(text.data() + at, size), Status::kOk);
          fed += Units(converter);
          at += size;
        }
        ASSERT_EQ(converter.Finish(), Status::kOk);
        fed += Units(converter);
        ASSERT_EQ(fed.size(), whole.size());
        EXPECT_TRUE(fed == whole);
      }
    }
  }
}

// The rules' errors come with the offset of the first byte of the faulty sequence, counted from
// the start of the text, a byte order mark included; whole or fed byte by byte.
TEST(Converter, ReportsInvalidUtf8WithItsOffset) {
  struct Failure {
    std::string text;
    Status status;
    uint64_t offset;
    const char* message;
  };
  const Failure failures[] = {
      {"ab\xFF"
       "cd",
       Status::kInvalidUtf8, 2, "invalid UTF-8 at byte 2"},
      {"\xD0\xB5\xC0\xB0", Status::kInvalidUtf8, 2, "invalid UTF-8 at byte 2"},  // overlong
      {"ab\xED\xA0\x80", Status::kInvalidUtf8, 2, "invalid UTF-8 at byte 2"},    // surrogate
      {"\xEF\xBB\xBF"
       "a\xFF",
       Status::kInvalidUtf8, 4, "invalid UTF-8 at byte 4"},
      {"ab\xD0", Status::kTruncatedUtf8, 2, "text ends inside a UTF-8 sequence at byte 2"},
      {"\xEF\xBB", Status::kTruncatedUtf8, 0, "text ends inside a UTF-8 sequence at byte 0"},
  };
  for (const Rules rules : {Rules::kClassic, Rules::kOfficial}) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(InfoOf(rules).name) + ": " + test::Utf(f.text));
      Converter converter(Options(kToLatin, rules, Encoding::kUtf8));
      EXPECT_EQ(converter.Convert(f.text.data(), f.text.size()), f.status);
      EXPECT_EQ(converter.ErrorOffset(), f.offset);
      EXPECT_STREQ(converter.ErrorMessage(), f.message);

      Status status = Status::kOk;
      for (size_t i = 0; i < f.text.size() && status == Status::kOk; ++i) {
        status = converter.Feed(&f.text[i], 1);
      }
      if (status == Status::kOk) status = converter.Finish();
      EXPECT_EQ(status, f.status);
      EXPECT_EQ(converter.ErrorOffset(), f.offset);
      EXPECT_STREQ(converter.ErrorMessage(), f.message);

      // The failed text leaves nothing behind: the next converts as if it were the first.
      ASSERT_EQ(converter.Convert("\xD0\xB5", 2), Status::kOk);  // "е"
      EXPECT_EQ(Bytes(converter), "ye");
    }
  }
}

// A failed Feed gives the text up; the next Feed starts a new one.
TEST(Converter, AFailedFeedStartsANewText) {
  Converter converter(Options(kToLatin, Rules::kClassic, Encoding::kUtf8));
  ASSERT_EQ(converter.Feed("\xD0\xB0\xD0", 3), Status::kOk);  // "а" and half a letter
  EXPECT_EQ(converter.Feed("\xFF", 1), Status::kInvalidUtf8);
  EXPECT_EQ(converter.ErrorOffset(), 2u);
  ASSERT_EQ(converter.Feed("\xD0\xB5", 2), Status::kOk);
  std::string out = Bytes(converter);
  ASSERT_EQ(converter.Finish(), Status::kOk);
  out += Bytes(converter);
  EXPECT_EQ(out, "ye");
}

TEST(Converter, ResetGivesUpTheTextBeingFed) {
  Converter converter(Options(kToLatin, Rules::kOfficial, Encoding::kUtf8));
  ASSERT_EQ(converter.Feed("\xEF\xBB\xBF\xD0\xB5\xD1", 6), Status::kOk);
  converter.Reset();
  ASSERT_EQ(converter.Convert("\xD0\xB5", 2), Status::kOk);
  EXPECT_EQ(Bytes(converter), "ye");
}

// A part of a larger text (ContinueAt): errors are placed in the larger text, a byte order mark
// at the part's start is no mark of its own, and only the next text is such a part.
TEST(Converter, ContinueAtMakesTheNextTextAPartOfALargerOne) {
  const std::string bomAndE = "\xEF\xBB\xBF\xD0\xB5";  // U+FEFF and "е"
  for (const Rules rules : {Rules::kClassic, Rules::kOfficial}) {
    SCOPED_TRACE(InfoOf(rules).name);
    Converter converter(Options(kToLatin, rules, Encoding::kUtf8));
    converter.ContinueAt(1000);
    EXPECT_EQ(converter.Convert("a\xFF", 2), Status::kInvalidUtf8);
    EXPECT_EQ(converter.ErrorOffset(), 1001u);
    EXPECT_STREQ(converter.ErrorMessage(), "invalid UTF-8 at byte 1001");
    converter.ContinueAt(7);
    ASSERT_EQ(converter.Feed("ab\xD0", 3), Status::kOk);
    EXPECT_EQ(converter.Finish(), Status::kTruncatedUtf8);
    EXPECT_STREQ(converter.ErrorMessage(), "text ends inside a UTF-8 sequence at byte 9");

    // The mark inside a text goes through as it is, and the letter after it is no first letter
    // of a text: what the whole text gives after its line end.
    const std::string whole = "\xD0\xB0\n" + bomAndE;
    ASSERT_EQ(converter.Convert(whole.data(), whole.size()), Status::kOk);
    const std::string wholeOut = Bytes(converter);
    ASSERT_EQ(wholeOut.substr(0, 2), "a\n");
    converter.ContinueAt(3);
    ASSERT_EQ(converter.Convert(bomAndE.data(), bomAndE.size()), Status::kOk);
    EXPECT_EQ(Bytes(converter), wholeOut.substr(2));

    // The text after it starts anew: its mark is kept in front, its errors count from 0.
    ASSERT_EQ(converter.Convert(bomAndE.data(), bomAndE.size()), Status::kOk);
    EXPECT_EQ(Bytes(converter), "\xEF\xBB\xBFye");
    EXPECT_EQ(converter.Convert("\xFF", 1), Status::kInvalidUtf8);
    EXPECT_EQ(converter.ErrorOffset(), 0u);
  }
}

// A whole text cannot be converted in the middle of one being fed; the fed text goes on.
TEST(Converter, ConvertWhileFeedingIsBusy) {
  Converter converter(Options(kToLatin, Rules::kClassic, Encoding::kUtf8));
  ASSERT_EQ(converter.Feed("\xD0\xB5", 2), Status::kOk);
  std::string out = Bytes(converter);
  EXPECT_EQ(converter.Convert("a", 1), Status::kBusy);
  size_t size = 0;
  char room[8];
  EXPECT_EQ(converter.ConvertInto("a", 1, room, sizeof room, &size), Status::kBusy);
  EXPECT_STREQ(converter.ErrorMessage(), "a text is being fed in pieces");
  ASSERT_EQ(converter.Finish(), Status::kOk);
  out += Bytes(converter);
  EXPECT_EQ(out, "ye");
  EXPECT_EQ(converter.Convert("a", 1), Status::kOk);
}

TEST(Converter, TextOfTheOtherKindIsRefused) {
  Converter bytes(Options(kToLatin, Rules::kClassic, Encoding::kUtf8));
  const Utf16 units = ToUnits("ер");
  EXPECT_EQ(bytes.Convert(units.data(), units.size()), Status::kWrongEncoding);
  EXPECT_EQ(bytes.Feed(units.data(), units.size()), Status::kWrongEncoding);
  Converter utf16(Options(kToLatin, Rules::kClassic, Encoding::kUtf16));
  EXPECT_EQ(utf16.Convert("a", 1), Status::kWrongEncoding);
  EXPECT_EQ(utf16.Feed("a", 1), Status::kWrongEncoding);
  EXPECT_STREQ(utf16.ErrorMessage(), StatusText(Status::kWrongEncoding));
}

// An unpaired surrogate in UTF-16 is no error: it passes through as it is.
TEST(Converter, UnpairedSurrogatesPassThrough) {
  for (const Rules rules : {Rules::kClassic, Rules::kOfficial}) {
    SCOPED_TRACE(InfoOf(rules).name);
    Converter converter(Options(kToLatin, rules, Encoding::kUtf16));
    Utf16 in = ToUnits("ер  ер");
    in[2] = static_cast<Utf16Unit>(0xD800);
    in[3] = static_cast<Utf16Unit>(0xDC00);
    std::swap(in[2], in[3]);  // a low surrogate, then a high one: two unpaired
    ASSERT_EQ(converter.Convert(in.data(), in.size()), Status::kOk);
    // By the official rules "е" after a character that is no letter starts a word.
    Utf16 want = ToUnits(rules == Rules::kOfficial ? "yer  yer" : "yer  er");
    want[3] = static_cast<Utf16Unit>(0xDC00);
    want[4] = static_cast<Utf16Unit>(0xD800);
    EXPECT_TRUE(Units(converter) == want);
  }
}

// Options that do not go together make a converter that refuses every text.
TEST(Converter, RefusesOptionsThatDoNotGoTogether) {
  struct Options_ {
    Rules rules;
    Encoding encoding;
    Apostrophe apostrophe;
    Status status;
  };
  const Options_ cases[] = {
      {Rules::kOfficial, Encoding::kCp1251, kModifier, Status::kUnsupported},
      {Rules::kClassic, Encoding::kUtf8, kAscii, Status::kUnsupported},
      {Rules::kClassic, Encoding::kUtf16, kAscii, Status::kUnsupported},
      {Rules::kClassic, Encoding::kCp1251, kModifier, Status::kOk},
      {Rules::kOfficial, Encoding::kUtf16, kAscii, Status::kOk},
  };
  for (const Options_& c : cases) {
    const ConverterOptions options = Options(kToLatin, c.rules, c.encoding, c.apostrophe);
    EXPECT_EQ(CheckOptions(options), c.status);
    if (c.status == Status::kOk) continue;
    Converter converter(options);
    EXPECT_EQ(converter.Convert("a", 1), Status::kUnsupported);
    EXPECT_EQ(converter.Feed("a", 1), Status::kUnsupported);
    EXPECT_EQ(converter.Finish(), Status::kUnsupported);
  }
}

// Each text starts afresh, shorter after longer: nothing of one leaks into the next.
TEST(Converter, NothingLeaksFromOneTextIntoTheNext) {
  for (const Rules rules : {Rules::kClassic, Rules::kOfficial}) {
    SCOPED_TRACE(InfoOf(rules).name);
    Converter converter(Options(kToLatin, rules, Encoding::kUtf16));
    const Utf16 first = ToUnits("😀 Шаҳар е"), second = ToUnits("е 😀");
    ASSERT_EQ(converter.Convert(first.data(), first.size()), Status::kOk);
    // "е" after a space: "ye" by the official rules, "e" by the classic ones, which see only
    // the text's very first letter as a start.
    EXPECT_TRUE(Units(converter) ==
                ToUnits(rules == Rules::kOfficial ? "😀 Shahar ye" : "😀 Shahar e"));
    ASSERT_EQ(converter.Convert(second.data(), second.size()), Status::kOk);
    EXPECT_TRUE(Units(converter) == ToUnits("ye 😀"));
  }
}

TEST(RuleSets, AreListedOnceAndFoundByName) {
  ASSERT_EQ(kRuleSetCount, 2u);
  for (const RuleSetInfo& info : kRuleSets) {
    EXPECT_EQ(&InfoOf(info.rules), &info);
    EXPECT_EQ(FindRuleSet(info.name), &info);
  }
  EXPECT_EQ(FindRuleSet("OFFICIAL"), &InfoOf(Rules::kOfficial));
  EXPECT_EQ(FindRuleSet("Classic"), &InfoOf(Rules::kClassic));
  EXPECT_EQ(FindRuleSet("classi"), nullptr);
  EXPECT_EQ(FindRuleSet("classics"), nullptr);
  EXPECT_EQ(FindRuleSet(""), nullptr);
  EXPECT_EQ(DefaultRules(Encoding::kUtf8), Rules::kOfficial);
  EXPECT_EQ(DefaultRules(Encoding::kUtf16), Rules::kOfficial);
  EXPECT_EQ(DefaultRules(Encoding::kCp1251), Rules::kClassic);
}

}  // namespace
}  // namespace zoriven
