// SPDX-License-Identifier: GPL-3.0-or-later
// The index over the rule tables for Unicode text (the tables' own shape is checked by
// static_assert beside them, in rules.cpp).
#include <gtest/gtest.h>

#include "rule_table.h"

namespace zoriven::rules {
namespace {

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

}  // namespace
}  // namespace zoriven::rules
