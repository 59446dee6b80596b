// Tests of the command-line converter: the built program runs as a child process through the
// system's shell (cmd.exe on Windows, where these tests run under Wine too), with standard
// input, output and error redirected to files. Expected conversions come from the engine
// converting each whole text at once.
#include "cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "transliterate.h"
#include "unicode_edge.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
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
    std::string command = Quote(program);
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
};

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
    EXPECT_EQ(Run({"--to", c.to, P("матн.txt")}).out, expected);
    EXPECT_EQ(Run({"--to", c.to}, c.text).out, expected);
    EXPECT_EQ(Run({"--to", c.to, "-o", P("out.txt"), P("матн.txt")}).exitCode, 0);
    EXPECT_EQ(Read("out.txt"), expected);
    // The output may be one of the inputs: it is replaced only at the end.
    EXPECT_EQ(Run({"--to", c.to, "--output=" + P("матн.txt"), P("матн.txt")}).exitCode, 0);
    EXPECT_EQ(Read("матн.txt"), expected);
  }
  EXPECT_EQ(Reference(CyrillicToLatin, "Ер"), "Yer");
  EXPECT_EQ(Run({"--to=latin"}, "Салом, дунё!").out, "Salom, dunyo!");
  EXPECT_EQ(Run({"--to=cyrillic"}, "shahar").out, "шахар");
  EXPECT_EQ(Listing(), (std::set<std::string>{"матн.txt", "out.txt"}));
}

TEST_F(Cli, EachInputIsOneText) {
  // Small "е" is "ye" only at the start of a text, so it shows where each text begins.
  Write("a.txt", "ота");
  Write("b.txt", "ер");
  const Result r = Run({"--to=latin", P("a.txt"), "-", P("b.txt"), P("b.txt")}, "елка");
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
  const Result r = Run({"--to=latin"}, text);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Reference(CyrillicToLatin, text));
  EXPECT_EQ(r.out, "qizil g'isht, ha; Yoqimli SHH Shh oʻgʻil 😀 Qo'qon Ќ\xC2\x98 €");
  const std::string latin = "Oʻzbekiston, yoʻl, maʼno; қ Ђ";
  EXPECT_EQ(Run({"--to=cyrillic"}, latin).out, "Ўзбекистон, йўл, маъно; қ Ђ");
  EXPECT_EQ(Run({"--to=cyrillic"}, latin).out, Reference(LatinToCyrillic, latin));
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

TEST_F(Cli, PiecesJoinLikeTheWholeText) {
  // Character boundaries and digraphs fall on the edges of the pieces the program reads.
  std::string text;
  const auto fillTo = [&text](size_t size) {
    while (text.size() < size) text += text.size() % 7 == 0 ? "\n" : "ab ";
    text.resize(size);
  };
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
    const Result r = Run({"--to", to, P("big.txt")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out == Reference(rules, text));
  }
  // cp1251 mode: "s" ends the first piece, "h" begins the second.
  std::string raw(kChunkSize - 1, 'x');
  raw += "sh\xD8\xE0";
  const Result r = Run({"--to=cyrillic", "--encoding=cp1251"}, raw);
  EXPECT_TRUE(r.out == Transliterate(LatinToCyrillic, raw));
}

#ifdef __linux__
TEST_F(Cli, WriteFailuresExitWithOne) {
  Write("in.txt", "салом");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--to=latin", P("in.txt")}, ">/dev/full"},
      {{"--to=latin", P("in.txt")}, ">&-"},
      {{"--version"}, ">/dev/full"},
      {{"--to=latin", "-o", "/dev/full", P("in.txt")}, ">/dev/null"},
  };
  for (const auto& [args, redirect] : cases) {
    SCOPED_TRACE(redirect + " " + args.back());
    const Result r = Run(args, "", redirect);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("write error"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"in.txt"}));
}
#endif

}  // namespace
}  // namespace zoriven::cli
