// The shape of the rule tables: which bytes have rules, and that every list ends in a branch
// that always holds.
#include <gtest/gtest.h>

#include "rule_table.h"

namespace zoriven::rules {
namespace {

TEST(RuleTables, LatinToCyrillicCoversApostropheAndLettersButX) {
  for (unsigned b = 0; b < 256; ++b) {
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    const bool expected = b == '\'' || (letter && b != 'X' && b != 'x');
    EXPECT_EQ(HasRule(LatinToCyrillic, static_cast<uint8_t>(b)), expected) << b;
  }
}

TEST(RuleTables, CyrillicToLatinCoversTheUzbekLetters) {
  for (unsigned b = 0; b < 256; ++b) {
    const bool noRule = b == 0xD9 || b == 0xDB || b == 0xDC || b == 0xF9 || b == 0xFB || b == 0xFC;
    const bool expected =
        b == 0xA1 || b == 0xA2 || b == 0xA8 || b == 0xB8 || (b >= 0xC0 && !noRule);
    EXPECT_EQ(HasRule(CyrillicToLatin, static_cast<uint8_t>(b)), expected) << b;
  }
}

// The rule sets for Unicode text add rules for the bytes that the edge gives to ʻ ʼ (as
// apostrophes) and to қ ғ ҳ Қ Ғ Ҳ, and only for those.
TEST(RuleTables, UnicodeRuleSetsAddTheEdgeBytes) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const bool apostrophe = b == 0x80 || b == 0x90;
    const bool letter = b == 0x81 || b == 0x83 || b == 0x8D || b == 0x8E || b == 0x9D || b == 0x9E;
    EXPECT_EQ(HasRule(LatinToCyrillicUnicode, byte), HasRule(LatinToCyrillic, byte) || apostrophe)
        << b;
    EXPECT_EQ(HasRule(CyrillicToLatinUnicode, byte), HasRule(CyrillicToLatin, byte) || letter) << b;
    EXPECT_EQ(Reach(LatinToCyrillicUnicode, byte), apostrophe ? 1 : Reach(LatinToCyrillic, byte));
  }
}

TEST(RuleTables, EachByteHasOneGroupEndingInOtherwise) {
  for (RuleSet rules :
       {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
    const BranchList list = BranchesOf(rules);
    bool seen[256] = {};
    for (size_t i = 0; i < list.size; ++i) {
      const uint8_t in = list.data[i].input;
      const bool last = i + 1 == list.size || list.data[i + 1].input != in;
      EXPECT_FALSE(seen[in]) << "branches of byte " << int{in} << " are split";
      EXPECT_EQ(list.data[i].test == rules::Test::kAlways, last)
          << "byte " << int{in} << " branch " << i;
      if (last) seen[in] = true;
    }
  }
}

}  // namespace
}  // namespace zoriven::rules
