// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextSpan.h"

#include <gtest/gtest.h>

#include <string>

namespace toolkit {
namespace {

// Wraps the out-parameter form so expectations can compare values.
std::wstring Normalized(std::wstring_view text) {
  std::wstring out;
  NormalizeLineBreaks(text, out);
  return out;
}

TEST(NormalizeLineBreaks, EveryBreakBecomesCrLf) {
  // "\r\r\n" is a lone CR then a CR LF, two breaks; "\n\r" is a lone LF then a lone CR, also two.
  EXPECT_EQ(Normalized(L"a\r\nb\rc\nd\r\r\ne\n\r"), L"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n");
  EXPECT_EQ(Normalized(L""), L"");
  EXPECT_EQ(Normalized(L"plain"), L"plain");
}

// Applying the span to `before` must give `after`.
std::wstring Applied(std::wstring_view before, std::wstring_view after) {
  // Checks the span's shape (start no later than either end, and the same kept tail on both
  // sides), then splices: head of `before`, middle of `after`, tail of `before`.
  const ChangedSpan span = FindChangedSpan(before, after);
  EXPECT_LE(span.start, span.beforeEnd);
  EXPECT_LE(span.start, span.afterEnd);
  EXPECT_EQ(before.size() - span.beforeEnd, after.size() - span.afterEnd);
  std::wstring result(before.substr(0, span.start));
  result += after.substr(span.start, span.afterEnd - span.start);
  result += before.substr(span.beforeEnd);
  return result;
}

TEST(FindChangedSpan, ReplacesOnlyWhatDiffers) {
  // The head "salom" (5) and the tail " dunyo" (6) match, so before is 11 - 6 = 5 and after is 12
  // - 6 = 6: a pure insertion of ",".
  const ChangedSpan span = FindChangedSpan(L"salom dunyo", L"salom, dunyo");
  EXPECT_EQ(span.start, 5u);
  EXPECT_EQ(span.beforeEnd, 5u);
  EXPECT_EQ(span.afterEnd, 6u);
  // Equal texts: the head runs the whole length (3) and no tail is left to match, so all three are
  // 3.
  const ChangedSpan same = FindChangedSpan(L"abc", L"abc");
  EXPECT_EQ(same.start, same.beforeEnd);
  EXPECT_EQ(same.start, same.afterEnd);
}

TEST(FindChangedSpan, KeepsPairsWhole) {
  // A break added after a break: the span must not start between CR and LF.
  const ChangedSpan lines = FindChangedSpan(L"a\r\nb", L"a\r\n\r\nb");
  EXPECT_NE(std::wstring(L"a\r\n\r\nb")[lines.start], L'\n');
  EXPECT_EQ(Applied(L"a\r\nb", L"a\r\n\r\nb"), L"a\r\n\r\nb");
  // Two emoji sharing their high surrogate.
  const std::wstring grin = L"x\U0001F600y", grimace = L"x\U0001F601y";
  // The high surrogates match, so the head reaches 2; stepping back over the high surrogate gives
  // start 1, and the tail keeps only "y".
  const ChangedSpan emoji = FindChangedSpan(grin, grimace);
  EXPECT_EQ(emoji.start, 1u);
  EXPECT_EQ(emoji.beforeEnd, 3u);
  EXPECT_EQ(Applied(grin, grimace), grimace);
  // Edge cases: an empty side, a repeated letter ("aaa" to "aa" gives {2, 3, 2}), and breaks added
  // or removed at the ends.
  for (const auto& [before, after] : {std::pair<std::wstring, std::wstring>{L"", L"abc"},
                                      {L"abc", L""},
                                      {L"aaa", L"aa"},
                                      {L"ab\r\n", L"ab\r\n\r\n"},
                                      {L"\r\n\r\n", L"\r\n"},
                                      {L"sh\r\nx", L"sh\r\ny\r\nx"}}) {
    EXPECT_EQ(Applied(before, after), after);
  }
}

TEST(BoxPosition, CountsEachBreakOnce) {
  // Offset 4 is 'c', after one LF, so 3; offset 10 is the end, after two LFs, so 8.
  EXPECT_EQ(BoxPosition(L"ab\r\ncd\r\nef", 0), 0u);
  EXPECT_EQ(BoxPosition(L"ab\r\ncd\r\nef", 4), 3u);
  EXPECT_EQ(BoxPosition(L"ab\r\ncd\r\nef", 10), 8u);
}

}  // namespace
}  // namespace toolkit
