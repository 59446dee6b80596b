// SPDX-License-Identifier: GPL-3.0-or-later
// The Latin-to-Cyrillic and Cyrillic-to-Latin rule tables.
//
// Every branch is one row: input byte, condition, output. Rows of one input byte stand together
// and are tried top to bottom. Cyrillic bytes are Windows-1251 codes; the letter is in the comment.
#include <array>
#include <initializer_list>

#include "rule_table.h"
#include "text/edge_code_page.h"

namespace zoriven::rules {
namespace {

constexpr ByteSet S(std::string_view bytes) { return ByteSet::Of(bytes); }
constexpr ByteSet Bytes(std::initializer_list<char> bytes) {
  return ByteSet::Of(std::string_view(bytes.begin(), bytes.size()));
}

constexpr Branch Always(char in, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kAlways, {}, {}, Out(out)};
}
constexpr Branch Prev(char in, ByteSet prev, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kPrev, prev, {}, Out(out)};
}
constexpr Branch Next(char in, ByteSet next, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kNext, next, {}, Out(out)};
}
constexpr Branch NextAfterNext(char in, ByteSet next, ByteSet afterNext, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kNextAfterNext, next, afterNext, Out(out)};
}
constexpr Branch PrevOrNext(char in, ByteSet either, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kPrevOrNext, either, {}, Out(out)};
}
constexpr Branch FirstOrPrev(char in, ByteSet prev, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kFirstOrPrev, prev, {}, Out(out)};
}
constexpr Branch PrevAndNext(char in, ByteSet prev, ByteSet next, std::string_view out) {
  return {static_cast<uint8_t>(in), Test::kPrevAndNext, prev, next, Out(out)};
}

constexpr ByteSet kLatinCapital = ByteSet::Range('A', 'Z');
constexpr ByteSet kSmallCyrillic = ByteSet::Range(0xE0, 0xFF);  // а..я
constexpr ByteSet kNul = ByteSet::Range(0, 0);
constexpr ByteSet kSpace = S(" ");
constexpr ByteSet kApostrophe = S("'");

// Latin to Cyrillic. Digraphs ("ch", "sh", "ya", "yu", "ye", "yo") are written by their first
// letter, which looks ahead; the second letter then sees the first behind it and writes nothing.
// Capital first letters take a second letter of either case, small ones only a small one.
constexpr Branch kLatinToCyrillic[] = {
    Prev('\'', S("oO"), ""),                           // second half of o' / O'
    PrevOrNext('\'', kLatinCapital, "\xDA"),           // Ъ
    Always('\'', "\xFA"),                              // ъ
    Prev('A', S("Y"), ""),                             //
    Always('A', "\xC0"),                               // А
    Always('B', "\xC1"),                               // Б
    Next('C', S("hH"), "\xD7"),                        // Ч
    Always('C', "\xD6"),                               // Ц
    Always('D', "\xC4"),                               // Д
    Prev('E', S("Y"), ""),                             //
    FirstOrPrev('E', kSpace, "\xDD"),                  // Э
    Always('E', "\xC5"),                               // Е
    Always('F', "\xD4"),                               // Ф
    Always('G', "\xC3"),                               // Г
    Prev('H', S("CS"), ""),                            //
    Always('H', "\xD5"),                               // Х
    Always('I', "\xC8"),                               // И
    Always('J', "\xC6"),                               // Ж
    Always('K', "\xCA"),                               // К
    Always('L', "\xCB"),                               // Л
    Always('M', "\xCC"),                               // М
    Always('N', "\xCD"),                               // Н
    Next('O', kApostrophe, "\xA1"),                    // Ў
    Prev('O', S("Y"), ""),                             //
    Always('O', "\xCE"),                               // О
    Always('P', "\xCF"),                               // П
    Always('Q', "\xCA"),                               // К
    Always('R', "\xD0"),                               // Р
    Next('S', S("hH"), "\xD8"),                        // Ш
    Always('S', "\xD1"),                               // С
    Always('T', "\xD2"),                               // Т
    Prev('U', S("Y"), ""),                             //
    Always('U', "\xD3"),                               // У
    Always('V', "\xC2"),                               // В
    Always('W', "\xDB"),                               // Ы
    Next('Y', S("eE"), "\xC5"),                        // Е
    Next('Y', S("uU"), "\xDE"),                        // Ю
    NextAfterNext('Y', S("oO"), kApostrophe, "\xC9"),  // Й (then Ў)
    Next('Y', S("oO"), "\xA8"),                        // Ё
    Next('Y', S("aA"), "\xDF"),                        // Я
    Always('Y', "\xC9"),                               // Й
    Always('Z', "\xC7"),                               // З
    Prev('a', S("yY"), ""),                            //
    Always('a', "\xE0"),                               // а
    Always('b', "\xE1"),                               // б
    Next('c', S("h"), "\xF7"),                         // ч
    Always('c', "\xF6"),                               // ц
    Always('d', "\xE4"),                               // д
    Prev('e', S("yY"), ""),                            //
    FirstOrPrev('e', kSpace, "\xFD"),                  // э
    Always('e', "\xE5"),                               // е
    Always('f', "\xF4"),                               // ф
    Always('g', "\xE3"),                               // г
    Prev('h', S("csCS"), ""),                          //
    Always('h', "\xF5"),                               // х
    Always('i', "\xE8"),                               // и
    Always('j', "\xE6"),                               // ж
    Always('k', "\xEA"),                               // к
    Always('l', "\xEB"),                               // л
    Always('m', "\xEC"),                               // м
    Always('n', "\xED"),                               // н
    Next('o', kApostrophe, "\xA2"),                    // ў
    Prev('o', S("yY"), ""),                            //
    Always('o', "\xEE"),                               // о
    Always('p', "\xEF"),                               // п
    Always('q', "\xEA"),                               // к
    Always('r', "\xF0"),                               // р
    Next('s', S("h"), "\xF8"),                         // ш
    Always('s', "\xF1"),                               // с
    Always('t', "\xF2"),                               // т
    Prev('u', S("yY"), ""),                            //
    Always('u', "\xF3"),                               // у
    Always('v', "\xE2"),                               // в
    Always('w', "\xFB"),                               // ы
    Next('y', S("e"), "\xE5"),                         // е
    Next('y', S("u"), "\xFE"),                         // ю
    NextAfterNext('y', S("o"), kApostrophe, "\xE9"),   // й (then ў)
    Next('y', S("o"), "\xB8"),                         // ё
    Next('y', S("a"), "\xFF"),                         // я
    Always('y', "\xE9"),                               // й
    Always('z', "\xE7"),                               // з
};

// Cyrillic to Latin. Capitals that become two Latin letters are written "Sh" before a small
// Cyrillic letter and "SH" otherwise. Small е is "ye" only as the first character of the text;
// capital Е there follows the other two-letter capitals ("Ye" / "YE").
constexpr Branch kCyrillicToLatin[] = {
    Always('\xA1', "O'"),                             // Ў
    Always('\xA2', "o'"),                             // ў
    Next('\xA8', kSmallCyrillic, "Yo"),               // Ё
    Always('\xA8', "YO"),                             //
    Always('\xB8', "yo"),                             // ё
    Always('\xC0', "A"),                              // А
    Always('\xC1', "B"),                              // Б
    Always('\xC2', "V"),                              // В
    Always('\xC3', "G"),                              // Г
    Always('\xC4', "D"),                              // Д
    PrevAndNext('\xC5', kNul, kSmallCyrillic, "Ye"),  // Е
    Prev('\xC5', kNul, "YE"),                         //
    Always('\xC5', "E"),                              //
    Always('\xC6', "J"),                              // Ж
    Always('\xC7', "Z"),                              // З
    Always('\xC8', "I"),                              // И
    Always('\xC9', "Y"),                              // Й
    Always('\xCA', "K"),                              // К
    Always('\xCB', "L"),                              // Л
    Always('\xCC', "M"),                              // М
    Always('\xCD', "N"),                              // Н
    Always('\xCE', "O"),                              // О
    Always('\xCF', "P"),                              // П
    Always('\xD0', "R"),                              // Р
    Always('\xD1', "S"),                              // С
    Always('\xD2', "T"),                              // Т
    Always('\xD3', "U"),                              // У
    Always('\xD4', "F"),                              // Ф
    Always('\xD5', "H"),                              // Х
    Always('\xD6', "C"),                              // Ц
    Next('\xD7', kSmallCyrillic, "Ch"),               // Ч
    Always('\xD7', "CH"),                             //
    Next('\xD8', kSmallCyrillic, "Sh"),               // Ш
    Always('\xD8', "SH"),                             //
    Always('\xDA', "'"),                              // Ъ
    Always('\xDD', "E"),                              // Э
    Next('\xDE', kSmallCyrillic, "Yu"),               // Ю
    Always('\xDE', "YU"),                             //
    Next('\xDF', kSmallCyrillic, "Ya"),               // Я
    Always('\xDF', "YA"),                             //
    Always('\xE0', "a"),                              // а
    Always('\xE1', "b"),                              // б
    Always('\xE2', "v"),                              // в
    Always('\xE3', "g"),                              // г
    Always('\xE4', "d"),                              // д
    Prev('\xE5', kNul, "ye"),                         // е
    Always('\xE5', "e"),                              //
    Always('\xE6', "j"),                              // ж
    Always('\xE7', "z"),                              // з
    Always('\xE8', "i"),                              // и
    Always('\xE9', "y"),                              // й
    Always('\xEA', "k"),                              // к
    Always('\xEB', "l"),                              // л
    Always('\xEC', "m"),                              // м
    Always('\xED', "n"),                              // н
    Always('\xEE', "o"),                              // о
    Always('\xEF', "p"),                              // п
    Always('\xF0', "r"),                              // р
    Always('\xF1', "s"),                              // с
    Always('\xF2', "t"),                              // т
    Always('\xF3', "u"),                              // у
    Always('\xF4', "f"),                              // ф
    Always('\xF5', "h"),                              // х
    Always('\xF6', "c"),                              // ц
    Always('\xF7', "ch"),                             // ч
    Always('\xF8', "sh"),                             // ш
    Always('\xFA', "'"),                              // ъ
    Always('\xFD', "e"),                              // э
    Always('\xFE', "yu"),                             // ю
    Always('\xFF', "ya"),                             // я
};

// The rule sets for Unicode text: the classic tables read over the Unicode edge's code page,
// where қ ғ ҳ count as small Cyrillic letters and ʻ ʼ as apostrophes in every condition, and these
// rows give the eight bytes their own rules.
constexpr ByteSet kSmallCyrillicEdge = kSmallCyrillic | Bytes({edge::kQa, edge::kGhayn, edge::kHa});
constexpr ByteSet kApostropheEdge =
    kApostrophe | Bytes({edge::kTurnedComma, edge::kModifierApostrophe});

constexpr Branch kLatinToCyrillicEdgeRows[] = {
    Prev(edge::kTurnedComma, S("oO"), ""),                         // ʻ as '
    PrevOrNext(edge::kTurnedComma, kLatinCapital, "\xDA"),         // Ъ
    Always(edge::kTurnedComma, "\xFA"),                            // ъ
    Prev(edge::kModifierApostrophe, S("oO"), ""),                  // ʼ as '
    PrevOrNext(edge::kModifierApostrophe, kLatinCapital, "\xDA"),  // Ъ
    Always(edge::kModifierApostrophe, "\xFA"),                     // ъ
};

constexpr Branch kCyrillicToLatinEdgeRows[] = {
    Always(edge::kQaCapital, "Q"),      // Қ
    Always(edge::kQa, "q"),             // қ
    Always(edge::kGhaynCapital, "G'"),  // Ғ
    Always(edge::kGhayn, "g'"),         // ғ
    Always(edge::kHaCapital, "H"),      // Ҳ
    Always(edge::kHa, "h"),             // ҳ
};

constexpr ByteSet OverEdge(const ByteSet& set) {
  return set == kSmallCyrillic ? kSmallCyrillicEdge : set == kApostrophe ? kApostropheEdge : set;
}

// A classic table with its sets read over the edge's code page, then the edge's rows.
template <size_t N, size_t M>
constexpr std::array<Branch, N + M> ForUnicode(const Branch (&classic)[N],
                                               const Branch (&edgeRows)[M]) {
  std::array<Branch, N + M> table{};
  for (size_t i = 0; i < N; ++i) {
    table[i] = classic[i];
    table[i].a = OverEdge(classic[i].a);
    table[i].b = OverEdge(classic[i].b);
  }
  for (size_t i = 0; i < M; ++i) table[N + i] = edgeRows[i];
  return table;
}

constexpr auto kLatinToCyrillicUnicode = ForUnicode(kLatinToCyrillic, kLatinToCyrillicEdgeRows);
constexpr auto kCyrillicToLatinUnicode = ForUnicode(kCyrillicToLatin, kCyrillicToLatinEdgeRows);

// The tables' shape, checked where they are written.

// Each byte's branches stand together and the last of them, only the last, always holds: a
// byte's list is read from its first branch to the first that holds.
constexpr bool EachByteHasOneGroupEndingInOtherwise(const Branch* table, size_t n) {
  bool seen[256] = {};
  for (size_t i = 0; i < n; ++i) {
    const uint8_t in = table[i].input;
    const bool last = i + 1 == n || table[i + 1].input != in;
    if (seen[in] || (table[i].test == Test::kAlways) != last) return false;
    if (last) seen[in] = true;
  }
  return true;
}
static_assert(EachByteHasOneGroupEndingInOtherwise(kLatinToCyrillic, std::size(kLatinToCyrillic)));
static_assert(EachByteHasOneGroupEndingInOtherwise(kCyrillicToLatin, std::size(kCyrillicToLatin)));
static_assert(EachByteHasOneGroupEndingInOtherwise(kLatinToCyrillicUnicode.data(),
                                                   kLatinToCyrillicUnicode.size()));
static_assert(EachByteHasOneGroupEndingInOtherwise(kCyrillicToLatinUnicode.data(),
                                                   kCyrillicToLatinUnicode.size()));

// Whether exactly the bytes for which `hasRule(byte)` holds have branches in `table`.
template <size_t N, class Expected>
constexpr bool CoversExactly(const Branch (&table)[N], Expected hasRule) {
  bool covered[256] = {};
  for (size_t i = 0; i < N; ++i) covered[table[i].input] = true;
  for (unsigned b = 0; b < 256; ++b) {
    if (covered[b] != hasRule(b)) return false;
  }
  return true;
}
// Latin to Cyrillic: the apostrophe and the Latin letters but x.
static_assert(CoversExactly(kLatinToCyrillic, [](unsigned b) {
  const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
  return b == '\'' || (letter && b != 'X' && b != 'x');
}));
// Cyrillic to Latin: Ў ў Ё ё and А..я but Щ Ы Ь щ ы ь.
static_assert(CoversExactly(kCyrillicToLatin, [](unsigned b) {
  const bool noRule = b == 0xD9 || b == 0xDB || b == 0xDC || b == 0xF9 || b == 0xFB || b == 0xFC;
  return b == 0xA1 || b == 0xA2 || b == 0xA8 || b == 0xB8 || (b >= 0xC0 && !noRule);
}));

// Where each byte's branches start in a table, and how many there are.
struct Index {
  uint8_t first[256]{};
  uint8_t count[256]{};
  uint8_t reach[256]{};  // how far ahead the byte's branches read
};

Index MakeIndex(BranchList table) {
  Index index;
  for (size_t i = 0; i < table.size; ++i) {
    const uint8_t in = table.data[i].input;
    if (index.count[in] == 0) index.first[in] = static_cast<uint8_t>(i);
    ++index.count[in];
    const Test test = table.data[i].test;
    const uint8_t reach =
        test == Test::kNextAfterNext                                                     ? 2
        : test == Test::kNext || test == Test::kPrevOrNext || test == Test::kPrevAndNext ? 1
                                                                                         : 0;
    if (reach > index.reach[in]) index.reach[in] = reach;
  }
  return index;
}

static_assert(std::size(kLatinToCyrillicUnicode) < 256 && std::size(kCyrillicToLatinUnicode) < 256,
              "branch index is 8 bits");

const Index& IndexOf(RuleSet rules) {
  static const Index kIndex[4] = {
      MakeIndex(BranchesOf(LatinToCyrillic)), MakeIndex(BranchesOf(CyrillicToLatin)),
      MakeIndex(BranchesOf(LatinToCyrillicUnicode)), MakeIndex(BranchesOf(CyrillicToLatinUnicode))};
  return kIndex[rules];
}

}  // namespace

BranchList BranchesOf(RuleSet rules) {
  switch (rules) {
    case LatinToCyrillic:
      break;
    case CyrillicToLatin:
      return {kCyrillicToLatin, std::size(kCyrillicToLatin)};
    case LatinToCyrillicUnicode:
      return {kLatinToCyrillicUnicode.data(), kLatinToCyrillicUnicode.size()};
    case CyrillicToLatinUnicode:
      return {kCyrillicToLatinUnicode.data(), kCyrillicToLatinUnicode.size()};
  }
  return {kLatinToCyrillic, std::size(kLatinToCyrillic)};
}

bool HasRule(RuleSet rules, uint8_t byte) { return IndexOf(rules).count[byte] != 0; }

bool HasConditionalRule(RuleSet rules, uint8_t byte) {
  const Index& index = IndexOf(rules);
  const Branch* branch = BranchesOf(rules).data + index.first[byte];
  for (unsigned i = 0; i < index.count[byte]; ++i, ++branch) {
    if (branch->test != Test::kAlways) return true;
  }
  return false;
}

int Reach(RuleSet rules, uint8_t byte) { return IndexOf(rules).reach[byte]; }

Output Apply(RuleSet rules, const Context& at) {
  const Index& index = IndexOf(rules);
  const Branch* branch = BranchesOf(rules).data + index.first[at.current];
  for (unsigned i = 0; i < index.count[at.current]; ++i, ++branch) {
    if (Holds(*branch, at)) return branch->out;
  }
  return {{static_cast<char>(at.current), '\0'}, 1};  // no rule: copied through
}

}  // namespace zoriven::rules
