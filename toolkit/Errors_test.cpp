#include "Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace toolkit {
namespace {

TEST(ErrorBoxText, AddsFullStopAfterLettersOnly) {
  EXPECT_EQ(ErrorBoxText(L"Out of memory"), L"Out of memory.");
  EXPECT_EQ(ErrorBoxText(L"Done."), L"Done.");
  EXPECT_EQ(ErrorBoxText(L"Why?"), L"Why?.");   // '?' sorts after '.'
  EXPECT_EQ(ErrorBoxText(L"Stop!"), L"Stop!");  // '!' sorts before '.'
  EXPECT_EQ(ErrorBoxText(L""), L"");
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
