// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion request against a fake of the window's five operations.
#include "conversion_request.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zoriven {
namespace {

// Records each call's name in order, so a test can check the sequence of window operations; output
// starts as "stale" so an empty result shows the request really wrote it.
class FakeWindow : public ConversionWindow {
 public:
  std::string input;
  bool latinToCyrillic = false;
  bool cyrillicToLatin = true;
  std::string output = "stale";
  std::vector<std::string> calls;

  void ReadInputText(Cp1251Text& text) override {
    calls.push_back("read");
    text = input;
  }
  bool LatinToCyrillicChosen() override {
    calls.push_back("latin?");
    return latinToCyrillic;
  }
  bool CyrillicToLatinChosen() override {
    calls.push_back("cyrillic?");
    return cyrillicToLatin;
  }
  void WriteOutputText(const Cp1251Text& text) override {
    calls.push_back("write");
    output = text;
  }
  void FocusInput() override { calls.push_back("focus"); }
};

struct Choice {
  bool latinToCyrillic;
  bool cyrillicToLatin;
  const char* expected;
};

void PrintTo(const Choice& c, std::ostream* os) {
  *os << "Latin to Cyrillic " << (c.latinToCyrillic ? "on" : "off") << ", Cyrillic to Latin "
      << (c.cyrillicToLatin ? "on" : "off");
}

class ConversionRequestChoice : public ::testing::TestWithParam<Choice> {};

// The input holds text for both directions: "ye" in Latin, "\xE5\xF0" ("ер") in Cyrillic.
TEST_P(ConversionRequestChoice, RunsTheChosenRuleSetsInOrder) {
  FakeWindow window;
  // Latin to Cyrillic gives "\xE5 \xE5\xF0" (ye becomes е, the Cyrillic bytes pass through);
  // Cyrillic to Latin gives "ye er" (Latin passes through, and е after a space becomes "e"); both
  // give the two results joined.
  window.input = "ye \xE5\xF0";
  window.latinToCyrillic = GetParam().latinToCyrillic;
  window.cyrillicToLatin = GetParam().cyrillicToLatin;
  RunConversionRequest(window);
  EXPECT_EQ(window.output, GetParam().expected);
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"read", "latin?", "cyrillic?", "write", "focus"}));
  // The request only reads the input box; it never writes it.
  EXPECT_EQ(window.input, "ye \xE5\xF0");
}

INSTANTIATE_TEST_SUITE_P(Choices, ConversionRequestChoice,
                         ::testing::Values(Choice{false, true, "ye er"},
                                           Choice{true, false, "\xE5 \xE5\xF0"},
                                           Choice{true, true, "\xE5 \xE5\xF0ye er"},
                                           Choice{false, false, ""}));

TEST(ConversionRequest, EmptyInputEmptiesTheOutputAndFocusesTheInput) {
  FakeWindow window;
  // Default input is empty with Cyrillic to Latin chosen, so "stale" must be replaced by an empty
  // text.
  RunConversionRequest(window);
  EXPECT_EQ(window.output, "");
  EXPECT_EQ(window.calls.back(), "focus");
}

TEST(ConversionRequest, NothingLeaksFromOneRequestIntoTheNext) {
  FakeWindow window;
  window.input = "\xD8\xE0\xF5\xE0\xF0 \xE5";  // "Шахар е"
  RunConversionRequest(window);
  const std::string first = window.output;
  // A second run over the same input must give the same text, not the first result with more
  // appended.
  RunConversionRequest(window);
  EXPECT_EQ(window.output, first);
  EXPECT_EQ(first, "Shahar e");
  // The one-byte text is still converted as a whole text of its own, so its е counts as the first
  // byte and gives "ye".
  window.input = "\xE5";  // a shorter text after a longer one: "е" at the start again
  RunConversionRequest(window);
  EXPECT_EQ(window.output, "ye");
  // Both shared strings must be empty after release.
  ReleaseConversionText();
  EXPECT_TRUE(SourceText.empty() && ResultText.empty());
}

}  // namespace
}  // namespace zoriven
