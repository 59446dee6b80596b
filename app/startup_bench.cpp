// SPDX-License-Identifier: GPL-3.0-or-later
// How long zoriven.exe takes from its start until its window is up and ready for typing, with no
// saved choice of rules and with the official rules saved. Not a test: prints the figures, for
// checking by hand and for comparing builds. Built with the Windows build (target startup_bench)
// and run under Wine from the source root:
//
//   cmake --build BUILD --target run_startup_bench
//
// or tools/wine-session.sh run BUILD/wine-prefix tools/wine-run BUILD/app/startup_bench.exe [N],
// N starts of each case (default 20). It uses the registry of the prefix it runs in and leaves
// the setting removed.
//
// What is measured: from just before CreateProcess to the moment the main window, with the
// caption of the rules in force, is visible and the program waits for input (WaitForInputIdle):
// what the user waits for before typing. Each start is closed with WM_CLOSE and waited for
// before the next.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing.h"

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\zoriven";
constexpr wchar_t kOfficialRulesValue[] = L"OfficialRules";

struct Search {
  DWORD process;
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM lp) {
  auto& s = *reinterpret_cast<Search*>(lp);
  DWORD process = 0;
  ::GetWindowThreadProcessId(hwnd, &process);
  if (process != s.process || !::IsWindowVisible(hwnd) ||
      toolkit::testing::TextOf(hwnd) != s.caption) {
    return TRUE;
  }
  s.found = hwnd;
  return FALSE;
}

double Now() {
  LARGE_INTEGER t, f;
  ::QueryPerformanceCounter(&t);
  ::QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// One start: milliseconds until the window is ready, or a negative number when it failed.
double TimeOneStart(const std::wstring& program, const wchar_t* caption) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + program + L"\"";
  const double start = Now();
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return -1;
  }
  Search search{process.dwProcessId, caption, nullptr};
  toolkit::testing::WaitFor(
      [&] {
        ::EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      toolkit::testing::kWaitMs);
  ::WaitForInputIdle(process.hProcess, toolkit::testing::kWaitMs);
  const double elapsed = search.found ? Now() - start : -1;
  if (search.found) ::PostMessageW(search.found, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process.hProcess, toolkit::testing::kWaitMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
  }
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  return elapsed;
}

bool SaveOfficialRules() {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD one = 1;
  const bool saved =
      ::RegSetValueExW(key, kOfficialRulesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                       sizeof one) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::wstring program = toolkit::testing::WindowsPath(ZORIVEN_EXE);
  struct Case {
    const char* name;
    bool saved;
    const wchar_t* caption;
  };
  const Case cases[] = {{"no saved choice (classic rules)", false, L"tulvemana"},
                        {"official rules saved", true, L"tulvemana \u2014 rasmiy imlo"}};
  std::vector<std::vector<double>> times(2);
  // The cases take turns, so a change in the machine's load touches both alike.
  for (int i = 0; i < starts; ++i) {
    for (size_t c = 0; c < 2; ++c) {
      ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
      if (cases[c].saved && !SaveOfficialRules()) {
        std::fprintf(stderr, "cannot save the setting\n");
        return 1;
      }
      const double ms = TimeOneStart(program, cases[c].caption);
      if (ms < 0) {
        std::fprintf(stderr, "start %d of \"%s\" failed\n", i + 1, cases[c].name);
        return 1;
      }
      times[c].push_back(ms);
    }
  }
  ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  std::printf("%d starts each, alternating; ms from CreateProcess to the window ready for input\n",
              starts);
  for (size_t c = 0; c < 2; ++c) {
    std::vector<double>& t = times[c];
    std::sort(t.begin(), t.end());
    std::printf("%-34s median %7.1f  min %7.1f  max %7.1f\n", cases[c].name, t[t.size() / 2],
                t.front(), t.back());
  }
  return 0;
}
