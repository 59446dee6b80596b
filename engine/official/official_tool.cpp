// SPDX-License-Identifier: GPL-3.0-or-later
// Converts standard input to standard output by the official rules, with a chosen exception
// table; used by tools/make-exceptions.py to build and check the table, and by the accuracy
// evaluation.
//
//   official_tool latin|cyrillic [TABLE]
//   official_tool rest
//
// TABLE is a file in the table's text form, or "none" for the rules alone; without it the
// compiled-in table is used. Apostrophes are written "'".
//
// "rest" reads lines "LATIN<TAB>LENGTH" (a small Latin word and a length of its beginning) and
// writes for each "CYRILLIC<TAB>1", the rules' conversion of the word after that beginning as an
// entry of the table for the beginning leaves it, or "<TAB>0" where no entry can stand for that
// beginning (it cuts a token of two letters).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "official.h"
#include "official_rules.h"

namespace {

int Rest() {
  using namespace zoriven;
  std::string line, out;
  std::u32string word;
  while (std::getline(std::cin, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return 1;
    const std::string latin = line.substr(0, tab);
    const size_t length = std::stoul(line.substr(tab + 1));
    if (length == 0 || length > latin.size()) return 1;
    if (!official::CutsNoToken(latin, length)) {
      std::fputs("\t0\n", stdout);
      continue;
    }
    word.assign(latin.begin(), latin.end());  // ASCII
    out.assign(official::kOutputPerByte * word.size() + official::kWordOutput, '\0');
    char* w = out.data();
    official::ConvertRules(Direction::kLatinToCyrillic, Apostrophe::kAscii, word.data() + length,
                           word.size() - length, word[length - 1], true, w);
    out.resize(static_cast<size_t>(w - out.data()));
    std::fputs((out + "\t1\n").c_str(), stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zoriven;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: official_tool latin|cyrillic [TABLE|none]\n");
    return 2;
  }
  if (std::string(argv[1]) == "rest") return Rest();
  const Direction direction =
      std::string(argv[1]) == "latin" ? Direction::kCyrillicToLatin : Direction::kLatinToCyrillic;
  std::unique_ptr<official::ExceptionTable> chosen;
  if (argc == 3) {
    std::string table;
    if (std::string(argv[2]) != "none") {
      std::ifstream f(argv[2], std::ios::binary);
      if (!f) {
        std::fprintf(stderr, "official_tool: cannot read %s\n", argv[2]);
        return 1;
      }
      table.assign(std::istreambuf_iterator<char>(f), {});
    }
    chosen = std::make_unique<official::ExceptionTable>(std::move(table));
  }
  official::TableStream stream(direction, Apostrophe::kAscii,
                               chosen ? *chosen : official::ExceptionTable::BuiltIn());
  std::string out;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    out.clear();
    if (!stream.Feed(std::string_view(buf, n), out)) {
      std::fprintf(stderr, "official_tool: invalid UTF-8\n");
      return 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  out.clear();
  const bool ok = stream.Finish(out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ok ? 0 : 1;
}
