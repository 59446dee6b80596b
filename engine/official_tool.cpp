// Converts standard input to standard output by the official rules, with a chosen exception
// table; used by tools/make-exceptions.py to build and check the table, and by the accuracy
// evaluation.
//
//   official_tool latin|cyrillic [TABLE]
//
// TABLE is a file in the table's text form, or "none" for the rules alone; without it the
// compiled-in table is used. Apostrophes are written "'".
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "official.h"
#include "official_rules.h"

int main(int argc, char** argv) {
  using namespace zoriven;
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: official_tool latin|cyrillic [TABLE|none]\n");
    return 2;
  }
  const RuleSet direction = std::string(argv[1]) == "latin" ? CyrillicToLatin : LatinToCyrillic;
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
    official::SetExceptionTable(table);
  }
  OfficialStream stream(direction, Apostrophe::kAscii);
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
