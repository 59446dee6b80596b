// SPDX-License-Identifier: GPL-3.0-or-later
#include "Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace toolkit {
namespace {

// The error box ends a message with a full stop when its last character sorts after '.': after
// letters and digits, so a sentence is closed, but not after '.', '!' or ',', which sort before
// it. '?' sorts after it and so gets one too, as the box has always done.
TEST(ErrorBoxText, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"Out of memory", L"Out of memory."},  // a letter
      {L"error 5", L"error 5."},              // a digit
      {L"Done.", L"Done."},                   // the full stop itself
      {L"Stop!", L"Stop!"},                   // sorts before '.'
      {L"a, b,", L"a, b,"},                   // sorts before '.'
      {L"Why?", L"Why?."},                    // sorts after '.'
      {L"xato: ш", L"xato: ш."},              // any letter, Cyrillic too
      {L"", L""},                             // nothing to close
  };
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(ErrorBoxText(message), shown) << toolkit::Utf8(message);
  }
}

TEST(WidenMessage, ReadsUtf8) {
  EXPECT_EQ(WidenMessage("Xato: \xD1\x88"), L"Xato: \u0448");
  EXPECT_EQ(WidenMessage(""), L"");
}

TEST(Error, CarriesWhatFailedAndTheSystemsReason) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  try {
    ThrowLastError("Cannot open x");
    FAIL() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    const std::string what = e.what();
    EXPECT_EQ(what, "Cannot open x: " + SystemErrorText(ERROR_FILE_NOT_FOUND));
    // The system's text, not a number; the error box adds the one full stop.
    EXPECT_GT(what.size(), std::string("Cannot open x: ").size() + 8);
    EXPECT_NE(what.back(), '.');
    EXPECT_NE(what.back(), '\n');
  }
  EXPECT_EQ(SystemErrorText(0xDEADBEEF), "error 3735928559");
}

}  // namespace
}  // namespace toolkit
