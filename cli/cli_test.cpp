// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the command-line converter: the built program runs as a child process through the
// system's shell (cmd.exe on Windows, where these tests run under Wine too), with standard
// input, output and error redirected to files. Expected conversions come from the engine
// converting each whole text at once.
#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "classic/transliterate.h"
#include "official/official.h"
#include "parallel_conversion.h"
#include "text/unicode_edge.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
// after windows.h
#include <sddl.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zoriven::cli {
namespace {

namespace fs = std::filesystem;

// The whole-text conversion of a UTF-8 text, through the same Unicode edge as the program.
std::string Reference(RuleSet rules, const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(TransliterateUtf8(rules, utf8, out));
  return out;
}

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = static_cast<int>(getpid());
#endif
    dir_ = fs::temp_directory_path() /
           ("zoriven-cli-" + std::string(info->name()) + "-" + std::to_string(pid));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A path in the test's working directory, by UTF-8 name, as UTF-8 text for the command line.
  std::string P(const std::string& name) const {
    return (dir_ / "work" / fs::u8path(name)).u8string();
  }

  void Write(const std::string& name, const std::string& data) const {
    std::ofstream f(fs::u8path(P(name)), std::ios::binary);
    f << data;
    ASSERT_TRUE(f.good()) << name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(fs::u8path(P(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static std::string ReadPath(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Names in the working directory: a failed run leaves no temporary file among them.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "work")) {
      names.insert(e.path().filename().u8string());
    }
    return names;
  }

  static std::string Quote(const std::string& arg) {
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
#endif
  }

  // Runs the program with `args`, `input` as standard input. `stdoutTo`, when given, replaces
  // the redirection of standard output (e.g. to a full device).
  Result Run(const std::vector<std::string>& args, const std::string& input = "",
             const std::string& stdoutTo = "") const {
    const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
    std::ofstream(in, std::ios::binary) << input;
    std::string program = ZORIVEN_CLI_PATH;
#ifdef _WIN32
    // Under Wine the build tree's Unix path is reached through drive Z:.
    if (!program.empty() && program[0] == '/') program = "Z:" + program;
    std::replace(program.begin(), program.end(), '/', '\\');
#endif
    std::string command = prefix_ + Quote(program);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " <" + Quote(in.u8string()) + " 2>" + Quote(err.u8string()) + " " +
               (stdoutTo.empty() ? ">" + Quote(out.u8string()) : stdoutTo);
    Result result{-1, "", ""};
#ifdef _WIN32
    // cmd /c drops the outermost quotes; wrap the whole line so the program's quotes stay.
    command = "\"" + command + "\"";
    std::wstring wide(command.size(), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_UTF8, 0, command.data(), static_cast<int>(command.size()),
                            wide.data(), static_cast<int>(wide.size()))));
    result.exitCode = _wsystem(wide.c_str());
#else
    const int status = std::system(command.c_str());
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
#endif
    result.out = ReadPath(out);
    result.err = ReadPath(err);
    // Messages end in CR LF on Windows; compare them as lines.
    result.err.erase(std::remove(result.err.begin(), result.err.end(), '\r'), result.err.end());
    return result;
  }

  fs::path dir_;
  std::string prefix_;  // put before the program on the command line (POSIX shell only)
};

#ifdef _WIN32
// Whether the tests run under Wine.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Linux name of a path, under Wine; empty elsewhere.
std::string UnixName(const fs::path& path) {
  using UnixFileName = char*(__cdecl*)(const wchar_t*);
  const auto get = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = get == nullptr ? nullptr : get(path.wstring().c_str());
  if (name == nullptr) return "";
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a command line of the Linux system's shell under Wine (which starts a Linux program by
// its Linux name) and waits for it; true if it ran and succeeded. `scratch` is a directory for a
// file that tells when it has finished. The command must not contain double quotes.
bool RunLinuxShell(const std::string& command, const fs::path& scratch) {
  const fs::path done = scratch / "linux-shell-status";
  const std::string doneName = UnixName(done);
  if (doneName.empty()) return false;
  fs::remove(done);
  const std::string line = "sh -c \"if " + command + "; then s=0; else s=1; fi; echo $s >'" +
                           doneName + ".tmp'; mv '" + doneName + ".tmp' '" + doneName + "'\"";
  std::wstring wline = fs::u8path(line).wstring();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 1000 && !fs::exists(done); ++i) Sleep(10);
  std::ifstream status(done);
  int code = -1;
  status >> code;
  return code == 0;
}

// A running program whose standard input is a pipe the test writes.
struct PipedRun {
  HANDLE process = nullptr;
  HANDLE input = nullptr;  // the writing end
  DWORD id = 0;
};

// Starts the program with `args` (UTF-8), a pipe as its standard input and `output` as its
// standard output and `error` as its standard error (the test's own when null). On Windows it gets
// a process group of its own, for Ctrl+Break; not under Wine, where such a process ignores the
// Ctrl+C that SIGINT becomes.
PipedRun StartWithPipedInput(const std::vector<std::string>& args, HANDLE output = nullptr,
                             HANDLE error = nullptr) {
  PipedRun run;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd;
  if (!CreatePipe(&readEnd, &run.input, &inherit, 0)) return run;
  SetHandleInformation(run.input, HANDLE_FLAG_INHERIT, 0);
  std::string program = ZORIVEN_CLI_PATH;
  if (!program.empty() && program[0] == '/') program = "Z:" + program;
  std::replace(program.begin(), program.end(), '/', '\\');
  std::string line = "\"" + program + "\"";
  for (const std::string& arg : args) line += " \"" + arg + "\"";
  std::wstring wline = fs::u8path(line).wstring();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = readEnd;
  si.hStdOutput = output != nullptr ? output : GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = error != nullptr ? error : GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(nullptr, wline.data(), nullptr, nullptr, TRUE,
                     UnderWine() ? 0 : CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    run.process = pi.hProcess;
    run.id = pi.dwProcessId;
  } else {
    CloseHandle(run.input);
    run.input = nullptr;
  }
  CloseHandle(readEnd);
  return run;
}

bool WriteTo(HANDLE h, const std::string& data) {
  DWORD written = 0;
  return WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

// Waits for a program started by StartWithPipedInput and gives its exit code (-1: it did not
// end within 30 seconds and was ended).
long Finish(PipedRun& run) {
  if (run.input != nullptr) CloseHandle(run.input);
  run.input = nullptr;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(run.process, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(run.process, static_cast<UINT>(-1));
    WaitForSingleObject(run.process, INFINITE);
  } else {
    GetExitCodeProcess(run.process, &code);
  }
  CloseHandle(run.process);
  run.process = nullptr;
  return static_cast<long>(code);
}
#endif

TEST_F(Cli, OptionsAndExitCodes) {
  Write("in.txt", "салом");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // expected standard output
    std::string err;  // text standard error contains
  };
  const std::string usage = "Usage: zoriven --to";
  const Case cases[] = {
      {{}, 2, "", usage},
      {{"--to"}, 2, "", "needs an argument"},
      {{"--to", "greek"}, 2, "", usage},
      {{"--to=latin", "--encoding", "utf-16"}, 2, "", usage},
      {{"--to=latin", "--encoding"}, 2, "", usage},
      {{"--to=latin", "--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"--to=latin", "-x"}, 2, "", usage},
      {{"--to=latin", "-o"}, 2, "", usage},
      {{"--to=latin", "--output"}, 2, "", usage},
      {{"--encoding=cp1251", P("in.txt")}, 2, "", "missing --to"},
      {{"--version"}, 0, kVersionLine, ""},
      {{"--to=latin", "--version"}, 0, kVersionLine, ""},
      {{"--to", "latin", P("in.txt")}, 0, "salom", ""},
      {{"--to=latin", "--encoding=utf-8", P("in.txt")}, 0, "salom", ""},
      {{"--to=latin", "--encoding", "UTF-8", "-"}, 0, "dunyo", ""},
      {{"--to=latin"}, 0, "dunyo", ""},
      {{"--to=latin", "--", "-"}, 0, "dunyo", ""},
      {{"--to=latin", P("missing.txt")}, 1, "", "missing.txt"},
      {{"--to=latin", P("in.txt"), P("missing.txt")}, 1, "salom", "missing.txt"},
      {{"--to=latin", "-o", P("nodir/out.txt"), P("in.txt")}, 1, "", "nodir"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = Run(c.args, "дунё");
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(r.err.rfind("zoriven: ", 0), 0u) << r.err;
    }
  }
  const Result help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u);
  EXPECT_EQ(help.err, "");
}

TEST_F(Cli, ConvertsThroughFilesStdinAndOutputFile) {
  struct Case {
    const char* to;
    RuleSet rules;
    std::string text;
  };
  const Case cases[] = {
      {"latin", CyrillicToLatin, "Ер юзида Ўзбекистон — гўзал юрт.\nЧой ичамиз, ШАҲАР, Шаҳар.\n"},
      {"cyrillic", LatinToCyrillic,
       "Yer yuzida O'zbekiston - go'zal yurt.\nChoy SHAHAR, o'g'il.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string expected = Reference(c.rules, c.text);
    Write("матн.txt", c.text);  // a non-ASCII file name reaches the program intact
    EXPECT_EQ(Run({"--to", c.to, "--rules=classic", P("матн.txt")}).out, expected);
    EXPECT_EQ(Run({"--to", c.to, "--rules=classic"}, c.text).out, expected);
    EXPECT_EQ(Run({"--to", c.to, "--rules=classic", "-o", P("out.txt"), P("матн.txt")}).exitCode,
              0);
    EXPECT_EQ(Read("out.txt"), expected);
    // The output may be one of the inputs: it is replaced only at the end.
    EXPECT_EQ(
        Run({"--to", c.to, "--rules=classic", "--output=" + P("матн.txt"), P("матн.txt")}).exitCode,
        0);
    EXPECT_EQ(Read("матн.txt"), expected);
  }
  EXPECT_EQ(Reference(CyrillicToLatin, "Ер"), "Yer");
  EXPECT_EQ(Run({"--to=latin", "--rules=classic"}, "Салом, дунё!").out, "Salom, dunyo!");
  EXPECT_EQ(Run({"--to=cyrillic", "--rules=classic"}, "shahar").out, "шахар");
  EXPECT_EQ(Listing(), (std::set<std::string>{"матн.txt", "out.txt"}));
}

TEST_F(Cli, EachInputIsOneText) {
  // Small "е" is "ye" only at the start of a text, so it shows where each text begins.
  Write("a.txt", "ота");
  Write("b.txt", "ер");
  const Result r =
      Run({"--to=latin", "--rules=classic", P("a.txt"), "-", P("b.txt"), P("b.txt")}, "елка");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "ota" + std::string("yelka") + "yer" + "yer");
  EXPECT_EQ(r.out, Reference(CyrillicToLatin, "ота") + Reference(CyrillicToLatin, "елка") +
                       Reference(CyrillicToLatin, "ер") + Reference(CyrillicToLatin, "ер"));
  EXPECT_NE(r.out, Reference(CyrillicToLatin, "отаелкаерер"));
}

TEST_F(Cli, Cp1251PassesEveryByte) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (int b = 255; b >= 0; --b) bytes += static_cast<char>(b);
  bytes += std::string("\0sh\0\xE5\xE5", 6);
  Write("bytes.bin", bytes);
  const std::pair<const char*, RuleSet> directions[] = {{"latin", CyrillicToLatin},
                                                        {"cyrillic", LatinToCyrillic}};
  for (const auto& [to, rules] : directions) {
    SCOPED_TRACE(to);
    const Result viaFile = Run({"--to", to, "--encoding", "cp1251", P("bytes.bin")});
    EXPECT_EQ(viaFile.exitCode, 0);
    EXPECT_EQ(viaFile.out, Transliterate(rules, bytes));
    EXPECT_EQ(Run({"--to", to, "--encoding=cp1251"}, bytes).out, Transliterate(rules, bytes));
  }
}

// In UTF-8 the Uzbek letters and apostrophes that Windows-1251 lacks convert, and every other
// character outside it stays in place. The raw cp1251 mode reads their bytes as Windows-1251.
TEST_F(Cli, UzbekLettersConvertAndOtherCharactersStayInPlace) {
  const std::string text = "қизил ғишт, ҳа; Ёқимли ШҲ Шҳ oʻgʻil 😀 Қўқон Ќ\xC2\x98 €";
  const Result r = Run({"--to=latin", "--rules=classic"}, text);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Reference(CyrillicToLatin, text));
  EXPECT_EQ(r.out, "qizil g'isht, ha; Yoqimli SHH Shh oʻgʻil 😀 Qo'qon Ќ\xC2\x98 €");
  const std::string latin = "Oʻzbekiston, yoʻl, maʼno; қ Ђ";
  EXPECT_EQ(Run({"--to=cyrillic", "--rules=classic"}, latin).out, "Ўзбекистон, йўл, маъно; қ Ђ");
  EXPECT_EQ(Run({"--to=cyrillic", "--rules=classic"}, latin).out,
            Reference(LatinToCyrillic, latin));
  // Windows-1251 bytes of Ќ, ќ, Ђ: no rule reads them.
  EXPECT_EQ(Run({"--to=latin", "--encoding=cp1251"}, "\x8D\x9D\xE0").out,
            "\x8D\x9D"
            "a");
  EXPECT_EQ(Run({"--to=cyrillic", "--encoding=cp1251"}, "o\x80z").out, "\xEE\x80\xE7");
}

TEST_F(Cli, InvalidUtf8NamesFileAndOffset) {
  std::string late(kChunkSize + 5, 'a');
  late += "\xC0\xAF";  // overlong, in the second piece read
  Write("bad.txt", "салом\xFFx");
  Write("cut.txt", "са\xD0");
  Write("late.txt", late);
  Write("split.txt", std::string(kChunkSize - 1, 'a') + "\xD0");  // ends right after a piece
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{P("bad.txt")}, "bad.txt: invalid UTF-8 at byte 10\n"},
      {{P("cut.txt")}, "cut.txt: text ends inside a UTF-8 sequence at byte 4\n"},
      {{P("late.txt")}, "late.txt: invalid UTF-8 at byte " + std::to_string(kChunkSize + 5)},
      {{P("split.txt")},
       "split.txt: text ends inside a UTF-8 sequence at byte " + std::to_string(kChunkSize - 1)},
      {{"-"}, "zoriven: standard input: invalid UTF-8 at byte 2\n"},
  };
  for (const auto& [files, message] : cases) {
    SCOPED_TRACE(message);
    std::vector<std::string> args = {"--to=latin"};
    args.insert(args.end(), files.begin(), files.end());
    const Result r = Run(args, "ab\x80");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

TEST_F(Cli, FailedRunLeavesOutputUntouched) {
  Write("good.txt", "салом");
  Write("bad.txt", "салом\n\xED\xA0\x80");  // a surrogate
  Write("out.txt", "old");
  const std::vector<std::string> failing[] = {
      {P("good.txt"), P("missing.txt")},
      {P("good.txt"), P("bad.txt"), P("good.txt")},
      {P("good.txt"), P("..")},  // a directory cannot be read
  };
  for (const auto& inputs : failing) {
    SCOPED_TRACE(inputs.back());
    std::vector<std::string> args = {"--to=latin", "-o", P("out.txt")};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Result r = Run(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(Listing(), (std::set<std::string>{"bad.txt", "good.txt", "out.txt"}));
  }
  EXPECT_EQ(Run({"--to=latin", "-o" + P("out.txt"), P("good.txt"), P("good.txt")}).exitCode, 0);
  EXPECT_EQ(Read("out.txt"), "salomsalom");
  EXPECT_EQ(Listing(), (std::set<std::string>{"bad.txt", "good.txt", "out.txt"}));
}

// Fills a text up to `size` bytes with short ASCII words and line breaks.
void FillTo(std::string& text, size_t size) {
  while (text.size() < size) text += text.size() % 7 == 0 ? "\n" : "ab ";
  text.resize(size);
}

TEST_F(Cli, PiecesJoinLikeTheWholeText) {
  // Character boundaries and digraphs fall on the edges of the pieces the program reads.
  std::string text;
  const auto fillTo = [&text](size_t size) { FillTo(text, size); };
  fillTo(kChunkSize - 1);
  text += "шаҳар Ёш ";  // "ш" spans the first edge
  fillTo(2 * kChunkSize - 1);
  text += "Shahar ";  // "Sh" spans the second edge
  fillTo(3 * kChunkSize - 2);
  text += "oʻgʻil yo'l";  // the three bytes of "ʻ" span the third edge
  fillTo(4 * kChunkSize - 1);
  text += "ёки ";  // "ё", a two-byte letter that is one Windows-1251 byte, spans the fourth
  Write("big.txt", text);
  const std::pair<const char*, RuleSet> directions[] = {{"latin", CyrillicToLatin},
                                                        {"cyrillic", LatinToCyrillic}};
  for (const auto& [to, rules] : directions) {
    SCOPED_TRACE(to);
    const Result r = Run({"--to", to, "--rules=classic", P("big.txt")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out == Reference(rules, text));
  }
  // cp1251 mode: "s" ends the first piece, "h" begins the second.
  std::string raw(kChunkSize - 1, 'x');
  raw += "sh\xD8\xE0";
  const Result r = Run({"--to=cyrillic", "--encoding=cp1251"}, raw);
  EXPECT_TRUE(r.out == Transliterate(LatinToCyrillic, raw));
}

// The whole-text conversion of a UTF-8 text by the official rules.
std::string OfficialReference(RuleSet rules, const std::string& utf8,
                              Apostrophe apostrophe = Apostrophe::kModifier) {
  OfficialStream stream(DirectionOf(rules), apostrophe);
  std::string out;
  EXPECT_TRUE(stream.Feed(utf8, out) && stream.Finish(out));
  return out;
}

TEST_F(Cli, OfficialRulesOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string out;
    std::string err;  // text standard error contains
  };
  const Case cases[] = {
      {{"--to=latin", "--rules=official"},
       "Шаҳар, ШАҲАР, Ўзбекистон",
       0,
       "Shahar, SHAHAR, O\u02BBzbekiston",
       ""},
      {{"--to=latin", "--rules", "OFFICIAL", "--apostrophe", "ascii"},
       "Ўзбекистон маъно",
       0,
       "O'zbekiston ma'no",
       ""},
      {{"--to=latin", "--rules=official", "--apostrophe=modifier"}, "маъно", 0, "ma\u02BCno", ""},
      {{"--to=cyrillic", "--rules=official"},
       "O\u2018zbekiston kompyuterlari",
       0,
       "\u040E\u0437\u0431\u0435\u043A\u0438\u0441\u0442\u043E\u043D "
       "\u043A\u043E\u043C\u043F\u044C\u044E\u0442\u0435\u0440\u043B\u0430\u0440\u0438",
       ""},
      {{"--to=latin", "--rules=classic"}, "салом", 0, "salom", ""},
      // A byte order mark is kept, and the text starts after it ("е" is "ye").
      {{"--to=latin", "--rules=official"},
       "\xEF\xBB\xBF"
       "ер",
       0,
       "\xEF\xBB\xBF"
       "yer",
       ""},
      {{"--to=latin", "--rules=official", "--encoding=cp1251"},
       "",
       2,
       "",
       "--rules official works on Unicode text only"},
      {{"--to=latin", "--encoding=cp1251", "--rules=official"}, "", 2, "", "Usage: zoriven"},
      {{"--to=latin", "--rules=classic", "--apostrophe=ascii"},
       "",
       2,
       "",
       "--apostrophe needs --rules official"},
      {{"--to=latin", "--encoding=cp1251", "--apostrophe=ascii"},
       "",
       2,
       "",
       "--apostrophe needs the official rules, which --encoding cp1251 cannot use"},
      {{"--to=latin", "--rules=official", "--apostrophe=curly"}, "", 2, "", "--apostrophe must"},
      {{"--to=latin", "--rules=new"}, "", 2, "", "--rules must be 'classic' or 'official'"},
      {{"--to=latin", "--rules"}, "", 2, "", "needs an argument"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = Run(c.args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_NE(Run({"--help"}).out.find("--rules classic|official"), std::string::npos);
}

// Sets an environment variable of this process (and so of the programs it starts) for a scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
  }
  ~ScopedEnvironment() {
#ifdef _WIN32
    _putenv_s(name_, "");
#else
    unsetenv(name_);
#endif
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// Every vector width, forced through ZORIVEN_SIMD (or the widest below it the processor has),
// gives the same bytes on real text, in both directions, both rule sets and both encodings; a
// value that names no width is refused with the variable's name.
TEST_F(Cli, EveryVectorWidthGivesTheSameBytes) {
  std::string cyrillic, latin;
  while (cyrillic.size() < 200000) {
    cyrillic +=
        "Ёқимли ШАҲАР, Шаҳар ва қишлоқ. Ер юзида — «Ўзбекистон», объект, цирк, "
        "компьютер; Исҳоқ, мўъжиза, ЮНЕСКОнинг 😀 ер елка.\n";
    latin +=
        "O'zbekiston yo'llari, Oʻzbekiston, ma'no, SHAHAR, Shahar, choy, yer, pyesa, "
        "dissertatsiya, otsiz, e-mail, kompyuter; Is'hoq, mo''jiza, g‘oz 😀\n";
  }
  Write("cyrillic.txt", cyrillic);
  Write("latin.txt", latin);
  Write("cyrillic1251.txt", "\xD8\xE0\xF5\xE0\xF0 \xA8\xEB\xEA\xE0, \xF6\xE8\xF0\xEA " +
                                std::string(70000, 'x') + " \xE5\xF0");
  Write("latin1251.txt", std::string("Shahar yo'l, choy; Ye ") + std::string(70000, 'y') + " sh");
  const std::vector<std::vector<std::string>> runs = {
      {"--to=latin", P("cyrillic.txt")},
      {"--to=latin", "--rules=classic", P("cyrillic.txt")},
      {"--to=cyrillic", P("latin.txt")},
      {"--to=cyrillic", "--rules=classic", P("latin.txt")},
      {"--to=latin", "--encoding=cp1251", P("cyrillic1251.txt")},
      {"--to=cyrillic", "--encoding=cp1251", P("latin1251.txt")},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Result usual = Run(args);
    ASSERT_EQ(usual.exitCode, 0) << usual.err;
    for (const char* width : {"scalar", "ssse3", "avx2", "AVX512"}) {
      SCOPED_TRACE(width);
      const ScopedEnvironment simd("ZORIVEN_SIMD", width);
      const Result forced = Run(args);
      EXPECT_EQ(forced.exitCode, 0) << forced.err;
      EXPECT_TRUE(forced.out == usual.out) << "differs from the default width's output";
    }
  }
  const ScopedEnvironment simd("ZORIVEN_SIMD", "sse2");
  const Result refused = Run({"--to=latin"}, "салом");
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(
      refused.err.find("ZORIVEN_SIMD must be 'scalar', 'ssse3', 'avx2' or 'avx512', not 'sse2'"),
      std::string::npos)
      << refused.err;
}

// Unicode text gets the official rules unless the classic ones are asked for; Windows-1251 text
// gets the classic tables, the only ones that write it, without a word.
TEST_F(Cli, DefaultRulesFollowTheEncoding) {
  const std::string cyrillic = "Шаҳар, цирк, объект, Ўзбекистон";
  const std::string latin = "O'zbekiston kompyuterlari, sirk, xat";
  const std::string cp1251 = "\xD8\xE0\xF5\xE0\xF0 shahar xat";  // "Шахар shahar xat"
  struct Case {
    std::vector<std::string> args;
    std::string in, out;
  };
  const Case cases[] = {
      {{"--to=latin"}, cyrillic, OfficialReference(CyrillicToLatin, cyrillic)},
      {{"--to=cyrillic"}, latin, OfficialReference(LatinToCyrillic, latin)},
      {{"--to=latin", "--apostrophe=ascii"},
       cyrillic,
       OfficialReference(CyrillicToLatin, cyrillic, Apostrophe::kAscii)},
      {{"--to=latin", "--encoding=utf-8"}, cyrillic, OfficialReference(CyrillicToLatin, cyrillic)},
      {{"--to=latin", "--rules=classic"}, cyrillic, Reference(CyrillicToLatin, cyrillic)},
      {{"--to=cyrillic", "--rules", "CLASSIC"}, latin, Reference(LatinToCyrillic, latin)},
      {{"--to=latin", "--encoding=cp1251"}, cp1251, Transliterate(CyrillicToLatin, cp1251)},
      {{"--to=cyrillic", "--encoding=cp1251"}, cp1251, Transliterate(LatinToCyrillic, cp1251)},
      {{"--to=cyrillic", "--encoding=cp1251", "--rules=classic"},
       cp1251,
       Transliterate(LatinToCyrillic, cp1251)},
  };
  // The texts tell the rule sets apart in both directions.
  ASSERT_NE(OfficialReference(CyrillicToLatin, cyrillic), Reference(CyrillicToLatin, cyrillic));
  ASSERT_NE(OfficialReference(LatinToCyrillic, latin), Reference(LatinToCyrillic, latin));
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = Run(c.args, c.in);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  const std::string help = Run({"--help"}).out;
  EXPECT_NE(help.find("default for UTF-8"), std::string::npos) << help;
  EXPECT_NE(help.find("for --encoding cp1251"), std::string::npos) << help;
}

TEST_F(Cli, OfficialRulesStreamLikeTheWholeText) {
  // Words, and the bytes of one character, span the edges of the pieces the program reads.
  std::string text;
  const auto fillTo = [&text](size_t size) { FillTo(text, size); };
  fillTo(kChunkSize - 3);
  text += "компьютерлар ШАҲАР ";
  fillTo(2 * kChunkSize - 4);
  text += "kompyuterlar SHAHAR yo'l ";
  fillTo(3 * kChunkSize - 2);
  text += "oʻgʻil ёки ";
  Write("big.txt", text);
  for (RuleSet rules : {CyrillicToLatin, LatinToCyrillic}) {
    const std::string to = rules == CyrillicToLatin ? "latin" : "cyrillic";
    SCOPED_TRACE(to);
    const Result r = Run({"--to", to, "--rules=official", P("big.txt")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out == OfficialReference(rules, text));
  }
  // Each file is a text of its own, and a bad byte is reported with its file and offset.
  std::string late(kChunkSize + 5, 'a');
  late += "\xC0\xAF";
  Write("late.txt", late);
  Write("cut.txt", "са\xD0");
  Write("good.txt", "ер");
  EXPECT_EQ(Run({"--to=latin", "--rules=official", P("good.txt"), P("good.txt")}).out, "yeryer");
  const Result bad = Run({"--to=latin", "--rules=official", P("late.txt")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("late.txt: invalid UTF-8 at byte " + std::to_string(kChunkSize + 5)),
            std::string::npos)
      << bad.err;
  const Result cut = Run({"--to=latin", "--rules=official", P("cut.txt")});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("cut.txt: text ends inside a UTF-8 sequence at byte 4"), std::string::npos)
      << cut.err;
}

// Inputs larger than the batches that the official rules convert on several threads: the same
// bytes as one converter's, from a file, from standard input and into -o; an error in a later
// batch is named with its offset in the whole file, and -o leaves its file as it was.
TEST_F(Cli, LargeInputsConvertOnSeveralThreadsAsOneText) {
  const std::string words =
      "Ўзбекистон компьютер ШАҲАР ер Oʻzbekiston kompyuter yo'l SHAHAR https://kun.uz/x?a=1 "
      "info@gov.uz ";
  // Lines of many lengths, CR LF and LF, and one longer than a batch in the middle.
  std::string text;
  for (size_t line = 0; text.size() < 2 * kBatchSize + 12345; ++line) {
    for (size_t i = 0; i < line % 17; ++i) text += words;
    text += line % 3 == 0 ? "\r\n" : "\n";
    if (line == 1000) {
      while (text.size() < kBatchSize + 200000) text += words;
    }
  }
  Write("large.txt", text);
  for (const RuleSet rules : {CyrillicToLatin, LatinToCyrillic}) {
    const std::string to = rules == CyrillicToLatin ? "latin" : "cyrillic";
    SCOPED_TRACE(to);
    const std::string expected = OfficialReference(rules, text);
    const Result file = Run({"--to", to, P("large.txt")});
    EXPECT_EQ(file.exitCode, 0);
    EXPECT_TRUE(file.out == expected);
    const Result in = Run({"--to", to}, text);
    EXPECT_EQ(in.exitCode, 0);
    EXPECT_TRUE(in.out == expected);
    EXPECT_EQ(Run({"--to", to, "-o", P("out.txt"), P("large.txt")}).exitCode, 0);
    EXPECT_TRUE(Read("out.txt") == expected);
  }
  std::string bad = text;
  const size_t at = bad.find('\n', 2 * kBatchSize) + 1;
  bad.insert(at, "\xFF");
  Write("bad.txt", bad);
  Write("out.txt", "old");
  const Result r = Run({"--to=latin", "-o", P("out.txt"), P("bad.txt")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("bad.txt: invalid UTF-8 at byte " + std::to_string(at)), std::string::npos)
      << r.err;
  EXPECT_EQ(Read("out.txt"), "old");
}

TEST_F(Cli, ByteOrderMarkIsKeptAndTheTextStartsAfterIt) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::vector<std::string> args;
    std::string in, out;
  };
  const Case cases[] = {
      {{"--to=latin", "--rules=classic"}, bom + "ер", bom + "yer"},
      {{"--to=latin", "--rules=classic"}, "ер", "yer"},
      {{"--to=cyrillic", "--rules=classic"}, bom + "ekin", bom + "экин"},
      {{"--to=cyrillic", "--rules=classic"},
       bom + "Ekin " + bom + "ekin",
       bom + "Экин " + bom + "екин"},
      {{"--to=cyrillic", "--rules=classic"}, bom, bom},
      {{"--to=cyrillic", "--rules=classic"}, "", ""},
      // Raw Windows-1251 has no byte order mark: these bytes are the letters "п»ї".
      {{"--to=latin", "--encoding=cp1251"},
       "\xEF\xBB\xBF\xE5",
       Transliterate(CyrillicToLatin, "\xEF\xBB\xBF\xE5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const Result r = Run(c.args, c.in);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Each file is a text of its own with its own mark; offsets of errors count the mark.
  Write("a.txt", bom + "ер");
  Write("b.txt", bom + "елка");
  Write("cut.txt", "\xEF\xBB");
  Write("bad.txt", bom + "ab\xFF");
  const Result both = Run({"--to=latin", "-o", P("out.txt"), P("a.txt"), P("b.txt")});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_EQ(Read("out.txt"), bom + "yer" + bom + "yelka");
  const std::pair<std::string, std::string> errors[] = {
      {"cut.txt", "cut.txt: text ends inside a UTF-8 sequence at byte 0\n"},
      {"bad.txt", "bad.txt: invalid UTF-8 at byte 5\n"},
  };
  for (const auto& [file, message] : errors) {
    const Result r = Run({"--to=latin", P(file)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

#ifdef __linux__
TEST_F(Cli, WriteFailuresExitWithOne) {
  Write("in.txt", "салом");
  std::string big;
  FillTo(big, 300000);
  struct Case {
    std::vector<std::string> args;
    std::string redirect;
    std::string prefix;  // put before the program on the command line
    std::string message;
  };
  const Case cases[] = {
      {{"--to=latin", P("in.txt")}, ">/dev/full", "", "write error"},
      {{"--to=latin", P("in.txt")}, ">&-", "", "write error"},
      {{"--version"}, ">/dev/full", "", "write error"},
      {{"--to=latin", "-o", "/dev/full", P("in.txt")}, ">/dev/null", "", "write error"},
      // Past the file-size limit the write fails (no SIGXFSZ ends the program), the message
      // names the limit, and the temporary file is removed.
      {{"--to=latin", "-o", P("out.txt")},
       ">/dev/null",
       "ulimit -f 100; ",
       "out.txt: write error: File too large (the file-size limit, ulimit -f, is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + c.redirect + " " + c.args.back());
    prefix_ = c.prefix;
    const Result r = Run(c.args, big, c.redirect);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  prefix_.clear();
  EXPECT_EQ(Listing(), (std::set<std::string>{"in.txt"}));
}
#endif

#ifndef _WIN32
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

#endif

// A file with more than one name (hard links) is written in place, so every name sees the output;
// the output is still converted completely before the file is touched.
TEST_F(Cli, OutputWithMoreNamesIsWrittenInPlaceForEveryName) {
  Write("a.txt", "old text, longer than the output");
#ifndef _WIN32
  ASSERT_EQ(chmod(P("a.txt").c_str(), 0640), 0);
#endif
  std::error_code error;
  fs::create_hard_link(fs::u8path(P("a.txt")), fs::u8path(P("b.txt")), error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  for (const char* name : {"a.txt", "b.txt"}) {
    SCOPED_TRACE(name);
    const Result r = Run({"--to=latin", "-o", P(name)}, std::string("ер ") + name);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("a.txt"), std::string("yer ") + name);
    EXPECT_EQ(Read("b.txt"), std::string("yer ") + name);
    EXPECT_TRUE(fs::equivalent(fs::u8path(P("a.txt")), fs::u8path(P("b.txt"))));
#ifndef _WIN32
    EXPECT_EQ(StatOf(P(name)).st_nlink, 2u);
    EXPECT_EQ(StatOf(P(name)).st_mode & 07777, 0640u);
#endif
  }
  // A failed run changes neither name.
  EXPECT_EQ(Run({"--to=latin", "-o", P("a.txt")}, "ер\xFF").exitCode, 1);
  EXPECT_EQ(Read("b.txt"), "yer b.txt");
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "b.txt"}));
#ifndef _WIN32
  // Two runs at once, one through each name: the file is locked for the copy, so it ends up
  // holding one whole output, never part of each.
  const std::string x(4000000, 'x'), y(4000000, 'y');
  std::ofstream(dir_ / "x.txt", std::ios::binary) << x;
  std::ofstream(dir_ / "y.txt", std::ios::binary) << y;
  const std::string program = Quote(ZORIVEN_CLI_PATH);
  const std::string line = program + " --to=latin -o " + Quote(P("a.txt")) + " " +
                           Quote((dir_ / "x.txt").u8string()) + " & first=$!; " + program +
                           " --to=latin -o " + Quote(P("b.txt")) + " " +
                           Quote((dir_ / "y.txt").u8string()) +
                           " & second=$!; wait $first; a=$?; wait $second; exit $((a | $?))";
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const int status = std::system(("sh -c " + Quote(line)).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string now = Read("a.txt");
    EXPECT_TRUE(now == x || now == y)
        << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'x') << " of x";
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "b.txt"}));
#else
  // Two runs at once, one through each name, whose inputs end at the same moment: the file is
  // locked for the copy, so both succeed and it ends up holding one whole output.
  const std::string x(8000000, 'x'), y(8000000, 'y');
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    PipedRun first = StartWithPipedInput({"--to=latin", "-o", P("a.txt")});
    PipedRun second = StartWithPipedInput({"--to=latin", "-o", P("b.txt")});
    ASSERT_TRUE(first.process != nullptr && second.process != nullptr);
    std::thread feed([&] { WriteTo(first.input, x); });
    WriteTo(second.input, y);
    feed.join();
    CloseHandle(first.input);
    first.input = nullptr;
    EXPECT_EQ(Finish(second), 0);
    EXPECT_EQ(Finish(first), 0);
    const std::string now = Read("a.txt");
    EXPECT_TRUE(now == x || now == y)
        << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'x') << " of x";
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"a.txt", "b.txt"}));
#endif
}

#ifdef _WIN32
// -o on Windows: the file's attributes are kept; a read-only file is refused, as copy and
// editors refuse it, and left as it was.
TEST_F(Cli, OutputKeepsAttributesAndRefusesReadOnlyFiles) {
  struct Case {
    DWORD attributes;
    int exitCode;
    std::string content;
  };
  const Case cases[] = {
      {FILE_ATTRIBUTE_HIDDEN, 0, "yer"},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, "yer"},
      {FILE_ATTRIBUTE_READONLY, 1, "old"},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, 1, "old"},
  };
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    Write("out.txt", "old");
    const std::wstring name = fs::u8path(P("out.txt")).wstring();
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), c.attributes));
    const Result r = Run({"--to=latin", "-o", P("out.txt")}, "ер");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("out.txt: cannot create: the file is read-only"), std::string::npos)
          << r.err;
    }
    EXPECT_EQ(Read("out.txt"), c.content);
    EXPECT_EQ(GetFileAttributesW(name.c_str()) & kKept, c.attributes & kKept);
    EXPECT_EQ(Listing(), (std::set<std::string>{"out.txt"}));
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove(fs::u8path(P("out.txt")));
  }
}

TEST_F(Cli, OutputThroughASymbolicLinkGoesToTheLinkedFile) {
  Write("real.txt", "old");
  const std::wstring link = fs::u8path(P("link.txt")).wstring();
  // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, for a system in developer mode.
  if (!CreateSymbolicLinkW(link.c_str(), L"real.txt", 2) &&
      !CreateSymbolicLinkW(link.c_str(), L"real.txt", 0)) {
    GTEST_SKIP() << "symbolic links cannot be made here (error " << GetLastError() << ")";
  }
  const auto isLink = [&link] {
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  // Wine 8 reports success but makes no reparse point.
  if (!isLink()) GTEST_SKIP() << "symbolic links are not reparse points here";
  const Result r = Run({"--to=latin", "-o", P("link.txt")}, "ер");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("real.txt"), "yer");
  EXPECT_TRUE(isLink());
  EXPECT_EQ(Listing(), (std::set<std::string>{"link.txt", "real.txt"}));
}

// A link to a file not yet there: the file it names is created, and the link stays. Windows makes
// the link as a reparse point; Wine 8 makes none, so there it is a Linux symbolic link.
TEST_F(Cli, OutputThroughALinkToAFileNotYetThereCreatesThatFile) {
  fs::create_directories(dir_ / "work" / "sub");
  const struct {
    const char* name;
    const wchar_t* to;
    const char* created;
  } cases[] = {{"dangling.lnk", L"new.txt", "new.txt"}, {"other.lnk", L"sub\\n.txt", "sub/n.txt"}};
  // Wine lists no link whose file is gone, so it could not remove them itself.
  struct RemoveLinks {
    std::string names;
    fs::path scratch;
    ~RemoveLinks() {
      if (UnderWine()) RunLinuxShell("rm -f" + names, scratch);
    }
  } removeLinks{"", dir_};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring link = fs::u8path(P(c.name)).wstring();
    bool made = (CreateSymbolicLinkW(link.c_str(), c.to, 2) ||
                 CreateSymbolicLinkW(link.c_str(), c.to, 0)) &&
                (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
    std::string to = fs::path(c.to).u8string();
    std::replace(to.begin(), to.end(), '\\', '/');
    const std::string linuxLink = UnixName(P(c.name));
    removeLinks.names += " '" + linuxLink + "'";
    if (!made && UnderWine()) made = RunLinuxShell("ln -s '" + to + "' '" + linuxLink + "'", dir_);
    if (!made) GTEST_SKIP() << "symbolic links cannot be made here";
    const Result r = Run({"--to=latin", "-o", P(c.name)}, "ер");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read(c.created), "yer");
    if (UnderWine()) {
      EXPECT_TRUE(RunLinuxShell("test -L '" + linuxLink + "'", dir_));
    } else {
      EXPECT_NE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    }
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"dangling.lnk", "new.txt", "other.lnk", "sub"}));
}

// The new file keeps the security (access control list) of the one it replaces. Wine gives the
// new file its own mode instead (see the README); the test says so and skips there.
TEST_F(Cli, OutputKeepsTheSecurityOfTheFileItReplaces) {
  Write("out.txt", "old");
  const std::wstring name = fs::u8path(P("out.txt")).wstring();
  // Only the user running the test may use the file.
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD userSize = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &userSize);
  std::vector<char> user(userSize);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), userSize, &userSize));
  CloseHandle(token);
  wchar_t* sid = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid));
  const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;") + sid + L")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR ownerOnly = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &ownerOnly, nullptr));
  const bool set = SetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, ownerOnly);
  LocalFree(ownerOnly);
  ASSERT_TRUE(set);
  const auto dacl = [&name] {
    DWORD size = 0;
    GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::string sd(size, '\0');
    if (!GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, sd.data(), size, &size))
      return std::string();
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    GetSecurityDescriptorDacl(sd.data(), &present, &acl, &defaulted);
    return present && acl != nullptr ? std::string(reinterpret_cast<const char*>(acl), acl->AclSize)
                                     : std::string();
  };
  const std::string before = dacl();
  ASSERT_FALSE(before.empty());
  const Result r = Run({"--to=latin", "-o", P("out.txt")}, "ер");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("out.txt"), "yer");
  if (dacl() != before && UnderWine()) {
    GTEST_SKIP() << "under Wine the new file gets the mode Wine gives every new file: its "
                    "ReplaceFileW moves the file in without the old one's security, and no access "
                    "list keeps a mode such as 0600 through Wine (it reads back as 0770)";
  }
  EXPECT_TRUE(dacl() == before);
}

// A full disk fails before anything changes, and the message says so. Under Wine only: the small
// file system is a 2 MiB tmpfs, mounted through the Linux shell (as root).
TEST_F(Cli, FullDiskFailsBeforeTheFileChanges) {
  if (!UnderWine()) GTEST_SKIP() << "needs a small file system, mounted under Wine as a tmpfs";
  const fs::path small = dir_ / "work" / "small";
  fs::create_directories(small);
  const std::string linuxName = UnixName(small);
  if (!RunLinuxShell("mount -t tmpfs -o size=2m zoriven-test '" + linuxName + "'", dir_)) {
    GTEST_SKIP() << "a tmpfs cannot be mounted here (it needs root)";
  }
  struct Unmount {
    std::string name;
    fs::path scratch;
    ~Unmount() { RunLinuxShell("umount '" + name + "'", scratch); }
  } unmount{linuxName, dir_};
  const std::string old(100000, 'o');
  struct Case {
    const char* what;
    const char* name;
    bool secondName;
    size_t size;  // of the input and the output
  };
  const Case cases[] = {
      // The file and the temporary file fit; the output copied into the file would not.
      {"file with two names", "f.txt", true, 1700000},
      {"new file", "new.txt", false, 2500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("small/f.txt", old);
    std::error_code error;
    if (c.secondName) fs::create_hard_link(P("small/f.txt"), P("small/g.txt"), error);
    ASSERT_FALSE(error) << error.message();
    std::ofstream(dir_ / "in.txt", std::ios::binary) << std::string(c.size, 'a');
    const Result r =
        Run({"--to=latin", "-o", P(std::string("small/") + c.name), (dir_ / "in.txt").u8string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("write error: No space left on device"), std::string::npos) << r.err;
    EXPECT_TRUE(Read("small/f.txt") == old);
    if (c.secondName) {
      EXPECT_TRUE(Read("small/g.txt") == old);
    }
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(small))
      names.insert(e.path().filename().u8string());
    EXPECT_EQ(names, c.secondName ? (std::set<std::string>{"f.txt", "g.txt"})
                                  : (std::set<std::string>{"f.txt"}));
    fs::remove(P("small/g.txt"));
  }
}

// A closed pipe as standard output is a write error that says so.
TEST_F(Cli, ClosedPipeIsAWriteError) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  CloseHandle(readEnd);
  const fs::path errPath = dir_ / "piped-stderr";
  const HANDLE error = CreateFileW(errPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(error, INVALID_HANDLE_VALUE);
  PipedRun run = StartWithPipedInput({"--to=latin"}, writeEnd, error);
  CloseHandle(writeEnd);
  CloseHandle(error);
  ASSERT_NE(run.process, nullptr);
  WriteTo(run.input, "салом\n");
  EXPECT_EQ(Finish(run), 1);
  const std::string message = ReadPath(errPath);
  EXPECT_NE(message.find("standard output: write error: "), std::string::npos) << message;
  EXPECT_EQ(message.find("Invalid argument"), std::string::npos) << message;
}

// What came of interrupting the program in the middle of writing (see below).
struct Interrupted {
  bool ended = false;  // the interrupt was delivered and the program ended
  std::string why;     // why not
  DWORD exitCode = 0;
  bool tempLeft = false;  // a temporary file was left (and is now removed)
};

// Starts the program with a pipe as its input, writing to `dir`/work/out.txt (or to standard
// output), gives it a first piece and, while it waits for more, the interrupt: on Windows
// Ctrl+Break, a console event; under Wine, where the tests have no console to carry one, the
// Linux signal `signal` (SIGINT, which Wine turns into Ctrl+C, or another).
Interrupted Interrupt(const fs::path& dir, bool toFile, const char* signal) {
  Interrupted result;
  const std::string out = (dir / "work" / "out.txt").u8string();
  // The last input names the test's directory, so that under Wine the program is found by it.
  const std::string tail = (dir / "work" / "tail.txt").u8string();
  const fs::path stdoutPath = dir / "piped-stdout";
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  const HANDLE output = CreateFileW(stdoutPath.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    &inherit, CREATE_ALWAYS, 0, nullptr);
  PipedRun run =
      StartWithPipedInput(toFile ? std::vector<std::string>{"--to=latin", "-o", out, "-", tail}
                                 : std::vector<std::string>{"--to=latin", "-", tail},
                          output);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (run.process == nullptr) {
    result.why = "the program could not be started";
    return result;
  }
  WriteTo(run.input, "салом дунё\n");
  bool started = false;
  for (int i = 0; i < 500 && !started; ++i) {
    if (!toFile) started = fs::file_size(stdoutPath) > 0;
    for (const auto& e : fs::directory_iterator(dir / "work")) {
      if (e.path().filename().u8string().rfind(".zoriven-", 0) == 0 && fs::file_size(e) > 0) {
        started = true;
      }
    }
    if (!started) Sleep(10);
  }
  bool sent = !UnderWine() && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, run.id) != 0;
  if (!sent && !UnderWine()) result.why = "error " + std::to_string(GetLastError());
  if (UnderWine()) {
    sent = RunLinuxShell("pid=$(pgrep -f 'zoriven-cli[.]exe .*" + dir.filename().u8string() +
                             "') && kill -" + signal + " $pid",
                         dir);
    if (!sent) result.why = "the Linux kill did not run";
  }
  result.ended = started && sent && WaitForSingleObject(run.process, 10000) == WAIT_OBJECT_0;
  if (sent && !result.ended) result.why = "the program did not end";
  result.exitCode = static_cast<DWORD>(Finish(run));
  // A program that Wine ended outright may hold its files a moment longer.
  std::vector<fs::path> remove = {stdoutPath};
  for (const auto& e : fs::directory_iterator(dir / "work")) {
    if (e.path().filename().u8string().rfind(".zoriven-", 0) == 0) {
      result.tempLeft = true;
      remove.push_back(e.path());
    }
  }
  for (const fs::path& path : remove) {
    std::error_code error;
    for (int i = 0; i < 500 && !fs::remove(path, error) && error; ++i) Sleep(10);
  }
  return result;
}

// The interrupted program removes its temporary file and ends with Windows' status for an
// interrupt, never 0, whether it writes to a file or to standard output.
TEST_F(Cli, CtrlBreakRemovesTheTemporaryFileAndKeepsTheTarget) {
  // Console events travel through a console: the program shares one with the test (made for it
  // when the test runs without one).
  DWORD consoleMode;
  const bool hadConsole =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &consoleMode) || GetConsoleWindow() != nullptr;
  if (!hadConsole) AllocConsole();
  for (const bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "-o FILE" : "standard output");
    Write("out.txt", "old");
    Write("tail.txt", "");
    const Interrupted r = Interrupt(dir_, toFile, "INT");
    if (!r.ended) {
      if (!hadConsole) FreeConsole();
      fs::remove_all(dir_ / "work");
      GTEST_SKIP() << "the interrupt could not be delivered here (" << r.why << ")";
    }
    EXPECT_EQ(r.exitCode, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_FALSE(r.tempLeft);
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(Listing(), (std::set<std::string>{"out.txt", "tail.txt"}));
  }
  if (!hadConsole) FreeConsole();
}

// SIGTERM and SIGHUP, which Wine passes on to no handler of the program: it ends the program at
// once, and the temporary file stays. Reported as a skip while that holds.
TEST_F(Cli, UnderWineTerminationSignalsRemoveTheTemporaryFile) {
  if (!UnderWine()) GTEST_SKIP() << "Linux signals reach the program under Wine only";
  std::string left;
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    Write("out.txt", "old");
    Write("tail.txt", "");
    const Interrupted r = Interrupt(dir_, true, signal);
    ASSERT_TRUE(r.ended) << r.why;
    EXPECT_EQ(Read("out.txt"), "old");
    if (r.tempLeft) left += std::string(" SIG") + signal;
  }
  if (!left.empty()) {
    GTEST_SKIP() << "Wine ends the program at" << left
                 << " without running any handler of it, so its temporary file stays (a limit "
                    "of Wine, in the README)";
  }
}
#endif  // _WIN32

#ifndef _WIN32
// -o on POSIX systems: what the output name stands for gets the output, with its links, modes
// and owner kept.

// Names in the work directory that a run may have left behind: its temporary files.
bool NoTemporaryFiles(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().filename().string().rfind(".zoriven-", 0) == 0) return false;
  }
  return true;
}

TEST_F(Cli, OutputThroughSymbolicLinksGoesToTheLinkedFile) {
  fs::create_directories(dir_ / "work" / "sub");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    std::string real;  // the file that gets the output, relative to the work directory
    bool realExists;
    // When the links never end at a file: the run fails with this, as a shell's ">" does, and
    // changes nothing.
    const char* error = nullptr;
  };
  // 46 links, more than the 40 the kernel follows in one name, to a file that is there.
  std::vector<std::pair<std::string, std::string>> longChain = {{"out", "c1"}};
  for (int i = 1; i < 46; ++i)
    longChain.emplace_back("c" + std::to_string(i), "c" + std::to_string(i + 1));
  longChain.back().second = "end.txt";
  const char* const loop = "Too many levels of symbolic links";
  const Case cases[] = {
      {"link beside the file", {{"out", "real.txt"}}, "real.txt", true},
      {"relative link into another directory", {{"out", "sub/real.txt"}}, "sub/real.txt", true},
      {"absolute link", {{"out", P("sub/abs.txt")}}, "sub/abs.txt", true},
      {"chain of links", {{"out", "sub/mid"}, {"sub/mid", "../real2.txt"}}, "real2.txt", true},
      {"link to a file not yet there", {{"out", "sub/new.txt"}}, "sub/new.txt", false},
      {"two links to each other", {{"out", "sub/back"}, {"sub/back", "../out"}}, "", false, loop},
      {"chain of 46 links", longChain, "end.txt", true, loop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.realExists) Write(c.real, "old");
    for (const auto& [name, to] : c.links) fs::create_symlink(to, P(name));
    const Result r = Run({"--to=latin", "-o", P("out")}, "ер");
    if (c.error == nullptr) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(Read(c.real), "yer");
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      if (c.realExists) {
        EXPECT_EQ(Read(c.real), "old");
      }
    }
    for (const auto& [name, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(P(name))) << name;
      EXPECT_EQ(fs::read_symlink(P(name)).string(), to);
    }
    EXPECT_TRUE(NoTemporaryFiles(dir_ / "work"));
    for (const auto& [name, to] : c.links) fs::remove(P(name));
  }
}

TEST_F(Cli, OutputKeepsTheModeOfTheFileItReplaces) {
  for (const mode_t mode : {0600, 0640, 0755, 0444, 02750}) {
    SCOPED_TRACE(mode);
    Write("out.txt", "old");
    ASSERT_EQ(chmod(P("out.txt").c_str(), mode), 0);
    const Result r = Run({"--to=latin", "-o", P("out.txt")}, "ер");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Read("out.txt"), "yer");
    EXPECT_EQ(StatOf(P("out.txt")).st_mode & 07777, mode);
    fs::remove(P("out.txt"));
  }
  // A new file gets what any new file gets: 0666 less the umask.
  for (const char* umask : {"022", "077", "027"}) {
    SCOPED_TRACE(umask);
    prefix_ = std::string("umask ") + umask + "; ";
    EXPECT_EQ(Run({"--to=latin", "-o", P("new.txt")}, "ер").exitCode, 0);
    EXPECT_EQ(StatOf(P("new.txt")).st_mode & 0777, 0666 & ~std::strtoul(umask, nullptr, 8));
    fs::remove(P("new.txt"));
  }
  prefix_.clear();
  EXPECT_TRUE(NoTemporaryFiles(dir_ / "work"));
}

TEST_F(Cli, OutputKeepsTheOwnerWhereTheCallerMaySetIt) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  Write("theirs.txt", "old");
  ASSERT_EQ(chown(P("theirs.txt").c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(P("theirs.txt").c_str(), 0600), 0);
  EXPECT_EQ(Run({"--to=latin", "-o", P("theirs.txt")}, "ер").exitCode, 0);
  EXPECT_EQ(Read("theirs.txt"), "yer");
  const struct stat st = StatOf(P("theirs.txt"));
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// What a user without privileges may do: the permission checks that root passes by. As root the
// program runs as user 65534 (nobody) through setpriv; the names it writes are given to that user.
TEST_F(Cli, OutputAsAnUnprivilegedUser) {
  uid_t user = geteuid();
  if (user == 0) {
    if (std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0) {
      GTEST_SKIP() << "running as root, and setpriv (util-linux) cannot drop it here";
    }
    prefix_ = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    user = 65534;
  }
  struct Case {
    const char* what;
    std::string name;  // in directory "d"
    mode_t fileMode;   // 0: no such file before
    bool secondName;   // the file has a second name, "d/other.txt"
    mode_t dirMode;
  };
  const Case cases[] = {
      // The rename happens; the directory, which cannot be opened to flush it, is no failure.
      {"file in a directory that can be written but not listed", "old.txt", 0644, false, 0300},
      {"new file in a directory that can be written but not listed", "new.txt", 0, false, 0300},
      // The output is read back from the temporary file, which must not have the mode yet.
      {"write-only file with two names", "w.txt", 0200, true, 0700},
  };
  ASSERT_EQ(chown((dir_ / "work").c_str(), user, static_cast<gid_t>(-1)), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(P("d"));
    fs::create_directory(P("d"));
    const std::string name = P("d/" + c.name);
    if (c.fileMode != 0) {
      Write("d/" + c.name, "old");
      ASSERT_EQ(chown(name.c_str(), user, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(chmod(name.c_str(), c.fileMode), 0);
      if (c.secondName) fs::create_hard_link(name, P("d/other.txt"));
    }
    ASSERT_EQ(chown(P("d").c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(P("d").c_str(), c.dirMode), 0);
    const Result r = Run({"--to=latin", "-o", name}, "ер");
    ASSERT_EQ(chmod(P("d").c_str(), 0700), 0);  // for the checks when not root
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.fileMode != 0) {
      EXPECT_EQ(StatOf(name).st_mode & 07777, c.fileMode);
    }
    ASSERT_EQ(chmod(name.c_str(), 0600), 0);
    EXPECT_EQ(Read("d/" + c.name), "yer");
    if (c.secondName) {
      EXPECT_EQ(Read("d/other.txt"), "yer");
    }
    EXPECT_TRUE(NoTemporaryFiles(dir_ / "work"));
  }
  prefix_.clear();
}

// The access control list and extended attributes of the file go to the new one, so that no one
// can read it who could not read the old one (sed -i keeps the list too).
TEST_F(Cli, OutputKeepsTheAccessControlListAndExtendedAttributes) {
  if (std::system("setfacl --version >/dev/null 2>&1 && setfattr --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setfacl and setfattr (packages acl, attr) are not installed";
  }
  Write("f.txt", "old");
  const std::string name = P("f.txt");
  if (std::system(("setfacl -m u:65534:--- " + Quote(name) +
                   " 2>/dev/null && setfattr -n "
                   "user.zoriven.test -v kept " +
                   Quote(name) + " 2>/dev/null")
                      .c_str()) != 0) {
    GTEST_SKIP() << "this file system keeps no access control lists or user attributes";
  }
  const std::string acl = (dir_ / "acl").u8string(), attr = (dir_ / "attr").u8string();
  const auto show = [&] {
    std::system(("getfacl -n " + Quote(name) + " >" + Quote(acl) + " 2>/dev/null").c_str());
    std::system(("getfattr -n user.zoriven.test --only-values " + Quote(name) + " >" + Quote(attr) +
                 " 2>/dev/null")
                    .c_str());
  };
  show();
  ASSERT_NE(ReadPath(acl).find("user:65534:---"), std::string::npos) << ReadPath(acl);
  const std::string before = ReadPath(acl);
  const Result r = Run({"--to=latin", "-o", name}, "ер");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read("f.txt"), "yer");
  show();
  EXPECT_EQ(ReadPath(acl), before);
  EXPECT_EQ(ReadPath(attr), "kept");
  EXPECT_EQ(Listing(), (std::set<std::string>{"f.txt"}));
}

#ifdef __linux__
TEST_F(Cli, OutputToWhatIsNotARegularFileIsWrittenDirectly) {
  // Standard output goes to a file opened for appending: the names that lead to it must add to
  // it, never replace it (the shell holds the old file open) nor truncate it.
  fs::create_symlink("/dev/stdout", P("to-stdout"));
  fs::create_symlink("/dev/null", P("to-null"));
  ASSERT_EQ(mkfifo(P("fifo").c_str(), 0600), 0);
  fs::create_symlink(P("fifo"), P("to-fifo"));
  const std::string log = (dir_ / "log").u8string();
  std::ofstream(log) << "kept\n";
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/proc/self/fd/1"),
                                  std::string("/dev/fd/1"), P("to-stdout")}) {
    SCOPED_TRACE(name);
    const Result r = Run({"--to=latin", "-o", name}, "ер\n", ">>" + Quote(log));
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  EXPECT_EQ(ReadPath(log), "kept\nyer\nyer\nyer\nyer\n");
  EXPECT_EQ(Run({"--to=latin", "-o", P("to-null")}, "ер").exitCode, 0);
  // A FIFO, through a link: a reader on the other end gets the output.
  std::string fromFifo;
  std::thread reader([&] { fromFifo = ReadPath(P("fifo")); });
  const Result r = Run({"--to=latin", "-o", P("to-fifo")}, "ер");
  reader.join();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fromFifo, "yer");
  for (const char* link : {"to-stdout", "to-null", "to-fifo"}) EXPECT_TRUE(fs::is_symlink(P(link)));
  EXPECT_TRUE(fs::is_fifo(P("fifo")));
  EXPECT_EQ(fs::read_symlink(P("to-stdout")), "/dev/stdout");
  EXPECT_TRUE(NoTemporaryFiles(dir_ / "work"));
}

TEST_F(Cli, OutputIsOnDiskBeforeItReplacesTheFile) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  // Several pieces of input, one sync of the data before the rename and one of the directory
  // after it: "fsync(F) rename(T, out.txt) fsync(D)".
  Write("in.txt", std::string(3 * kChunkSize + 100, 'a'));
  Write("out.txt", "old");
  const std::string trace = (dir_ / "trace").u8string();
  prefix_ = "ASAN_OPTIONS=detect_leaks=0 strace -o " + Quote(trace) +
            " -e trace=fsync,fdatasync,sync,syncfs,rename,renameat,renameat2 ";
  ASSERT_EQ(Run({"--to=latin", "-o", P("out.txt"), P("in.txt")}).exitCode, 0);
  prefix_.clear();
  EXPECT_EQ(Read("out.txt"), std::string(3 * kChunkSize + 100, 'a'));
  std::vector<std::string> calls;
  std::istringstream lines(ReadPath(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("exited") == std::string::npos) calls.push_back(line.substr(0, line.find('(')));
  }
  ASSERT_EQ(calls.size(), 3u) << ReadPath(trace);
  EXPECT_EQ(calls[0], "fsync");
  EXPECT_EQ(calls[1].rfind("rename", 0), 0u);
  EXPECT_EQ(calls[2], "fsync");
  EXPECT_NE(ReadPath(trace).find("out.txt"), std::string::npos);
}
#endif

// Starts the program with `args` and a pipe as its standard input, whose writing end is returned
// in `input`; the child's interrupts are at their default action, whatever the test runner
// inherited, and it leaves no core file (SIGQUIT).
pid_t StartWithPipedInput(const std::vector<std::string>& args, int& input) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(ends[0], 0);
    close(ends[0]);
    close(ends[1]);
    for (const int s : {SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) signal(s, SIG_DFL);
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::vector<char*> argv = {const_cast<char*>("zoriven")};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(ZORIVEN_CLI_PATH, argv.data());
    _exit(127);
  }
  close(ends[0]);
  input = ends[1];
  return pid;
}

// Waits until a temporary file with data in it is in `dir`: a first piece has been written.
bool WaitForTemporaryFile(const fs::path& dir) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().rfind(".zoriven-", 0) == 0 && fs::file_size(e) > 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// An interrupt in the middle of writing: the program is started with a pipe as its input, gets
// a first piece, and is signalled while it waits for more.
TEST_F(Cli, InterruptRemovesTheTemporaryFileAndKeepsTheTarget) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(sig);
    Write("out.txt", "old");
    int input = -1;
    const pid_t pid = StartWithPipedInput({"--to=latin", "-o", P("out.txt"), "-"}, input);
    ASSERT_GE(pid, 0);
    const std::string piece = "салом дунё\n";
    ASSERT_EQ(write(input, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    EXPECT_TRUE(WaitForTemporaryFile(dir_ / "work"));
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(input);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
    EXPECT_EQ(Read("out.txt"), "old");
    EXPECT_EQ(Listing(), (std::set<std::string>{"out.txt"}));
  }
  // In a shell the status reads as 128 + the signal's number.
  const std::string out = P("out.txt");
  const std::string line = "(echo салом; sleep 2) | " + Quote(ZORIVEN_CLI_PATH) +
                           " --to=latin -o " + Quote(out) +
                           " & pid=$!; sleep 1; kill -TERM $pid; wait $pid; exit $?";
  const int status = std::system(("sh -c " + Quote(line)).c_str());
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(Read("out.txt"), "old");
  EXPECT_EQ(Listing(), (std::set<std::string>{"out.txt"}));
}

// The target's directory moved (renamed) while the program writes: the output still replaces the
// file in it, and nothing is left behind.
TEST_F(Cli, OutputFollowsItsDirectoryWhenItMoves) {
  fs::create_directories(dir_ / "work" / "before");
  Write("before/out.txt", "old");
  int input = -1;
  const pid_t pid = StartWithPipedInput({"--to=latin", "-o", P("before/out.txt"), "-"}, input);
  ASSERT_GE(pid, 0);
  const std::string piece = "салом ";
  ASSERT_EQ(write(input, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  EXPECT_TRUE(WaitForTemporaryFile(dir_ / "work" / "before"));
  fs::rename(dir_ / "work" / "before", dir_ / "work" / "after");
  ASSERT_EQ(write(input, "дунё", 8), 8);
  close(input);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read("after/out.txt"), "salom dunyo");
  EXPECT_TRUE(NoTemporaryFiles(dir_ / "work"));
  EXPECT_EQ(Listing(), (std::set<std::string>{"after"}));
}
#endif  // !_WIN32

}  // namespace
}  // namespace zoriven::cli
