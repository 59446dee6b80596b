// SPDX-License-Identifier: GPL-3.0-or-later
// The vector kernels of the pass against the scalar pass, which is itself checked against the
// rule interpreter (transliterate_test.cpp): the block tables for every neighbourhood, and each
// kernel the processor supports on random texts, on every byte value at every position of a
// block, and at every text length around the block edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "simd/kernels.h"
#include "pass_compiled.h"
#include "rule_table.h"
#include "sample_text.h"
#include "transliterate.h"

namespace zoriven {
namespace {

using detail::VectorWidth;

std::string Convert(VectorWidth kernel, RuleSet rules, std::string_view text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  detail::AppendRangeUsing(kernel, rules, s, text.size(), 0, text.size(), true, out);
  return out;
}

// A byte that the block tables do not mark as touched by its neighbours gives its usual output
// whatever the neighbours are; every neighbourhood of the bytes with conditions, and a few of the
// others.
TEST(BlockTables, UsualOutputHoldsWhereNoNeighbourCanChangeIt) {
  const std::string few = std::string("\0 a'yY\xE0\xFF\x98", 9);
  for (RuleSet rules :
       {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
    const detail::BlockTables& t = detail::CompiledPass(rules).blocks;
    for (unsigned b = 0; b < 256; ++b) {
      const bool all = rules::HasConditionalRule(rules, b);
      for (unsigned p = 0; p < 256; ++p) {
        if (!all && few.find(static_cast<char>(p)) == std::string::npos) continue;
        for (unsigned n = 0; n < 256; ++n) {
          if (!all && few.find(static_cast<char>(n)) == std::string::npos) continue;
          if ((t.needPrev[b] & t.inPrev[p]) != 0 || (t.needNext[b] & t.inNext[n]) != 0) continue;
          for (unsigned n2 : {0u, 0x27u, 0x61u, 0xE0u}) {
            const rules::Context at{static_cast<uint8_t>(p), static_cast<uint8_t>(b),
                                    static_cast<uint8_t>(n), static_cast<uint8_t>(n2), false};
            const rules::Output o = rules::Apply(rules, at);
            ASSERT_EQ(o.size, t.size[b]) << b << " after " << p << " before " << n;
            if (o.size > 0) {
              ASSERT_EQ(static_cast<uint8_t>(o.bytes[0]), t.out0[b]) << b;
            }
            if (o.size > 1) {
              ASSERT_EQ(static_cast<uint8_t>(o.bytes[1]), t.out1[b]) << b;
            }
          }
        }
      }
    }
  }
}

// The key tables give every byte the interpreter's output in every neighbourhood: all of them for
// the bytes with conditions, a few for the others. The widest kernel reads nothing else.
TEST(KeyTables, GiveTheInterpretersOutputInEveryNeighbourhood) {
  const std::string few = std::string("\0 a'yY\xE0\xFF\x98", 9);
  const unsigned afterNexts[] = {0, '\'', 'a', 0x80, 0x90, 0xE0};
  for (RuleSet rules :
       {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
    const detail::Compiled& c = detail::CompiledPass(rules);
    ASSERT_TRUE(c.keysReady) << rules;
    const detail::KeyTables& t = c.keys;
    for (unsigned b = 0; b < 256; ++b) {
      const bool all = rules::HasConditionalRule(rules, b);
      const uint8_t first = t.first[b];
      for (unsigned p = 0; p < 256; ++p) {
        if (!all && few.find(static_cast<char>(p)) == std::string::npos) continue;
        for (unsigned n = 0; n < 256; ++n) {
          if (!all && few.find(static_cast<char>(n)) == std::string::npos) continue;
          for (unsigned n2 : afterNexts) {
            const unsigned ahead =
                c.usesAfterNext ? t.afterNext[t.nextClass[n] + t.afterNextBit[n2]] : t.nextClass[n];
            const unsigned key = t.joint
                                     ? first + t.byPrev[t.prevGroup[first] + t.prevClass[p] + ahead]
                                     : first + t.byPrev[t.prevGroup[first] + t.prevClass[p]] +
                                           t.byNext[t.nextGroup[first] + ahead];
            ASSERT_LT(key, detail::kKeys);
            const rules::Context at{static_cast<uint8_t>(p), static_cast<uint8_t>(b),
                                    static_cast<uint8_t>(n), static_cast<uint8_t>(n2), false};
            const rules::Output o = rules::Apply(rules, at);
            const uint8_t second = t.out1[key];
            ASSERT_LE(second, 0x80) << key;
            const unsigned size = second == 0x80 ? 0 : second == 0 ? 1 : 2;
            ASSERT_EQ(o.size, size) << b << " after " << p << " before " << n << ", " << n2;
            if (o.size > 0) {
              ASSERT_EQ(static_cast<uint8_t>(o.bytes[0]), t.out0[key] ^ b) << b;
            }
            if (o.size > 1) {
              ASSERT_EQ(static_cast<uint8_t>(o.bytes[1]), second) << b;
            }
          }
        }
      }
    }
  }
}

// ZORIVEN_SIMD: a width by name, in any case, forces that width on all three kernels, or the
// widest below it that the processor has; unset or empty, the default; anything else is refused
// and leaves the default.
TEST(KernelChoice, FollowsTheAskedWidth) {
  detail::Kernels defaults{};
  ASSERT_TRUE(detail::ResolveKernels(nullptr, defaults));
  const VectorWidth widest = detail::WidestUpTo(VectorWidth::kAvx512);
  EXPECT_EQ(defaults.encode, widest);
  EXPECT_EQ(defaults.pass, widest == VectorWidth::kSsse3 ? VectorWidth::kScalar : widest);
  EXPECT_EQ(defaults.decode, defaults.pass);
  struct Case {
    const char* simd;
    bool known;
    VectorWidth asked;
  };
  const Case cases[] = {
      {"", true, VectorWidth::kAvx512},         {"scalar", true, VectorWidth::kScalar},
      {"ssse3", true, VectorWidth::kSsse3},     {"AVX2", true, VectorWidth::kAvx2},
      {"avx512", true, VectorWidth::kAvx512},   {"sse2", false, VectorWidth::kScalar},
      {"avx-512", false, VectorWidth::kScalar}, {"avx2 ", false, VectorWidth::kScalar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simd);
    detail::Kernels k{};
    EXPECT_EQ(detail::ResolveKernels(c.simd, k), c.known);
    if (!c.known || *c.simd == '\0') {
      EXPECT_EQ(k.pass, defaults.pass);
      EXPECT_EQ(k.encode, defaults.encode);
      continue;
    }
    const VectorWidth width = detail::WidestUpTo(c.asked);
    EXPECT_TRUE(detail::WidthSupported(width));
    EXPECT_EQ(k.pass, width);
    EXPECT_EQ(k.decode, width);
    EXPECT_EQ(k.encode, width);
    // The scalar width has no kernels; every other width has all three.
    const bool vector = width != VectorWidth::kScalar;
    EXPECT_EQ(k.passBlocks != nullptr, vector);
    EXPECT_EQ(k.decodeBlocks != nullptr, vector);
    EXPECT_EQ(k.encodeBlocks != nullptr, vector);
  }
}

struct KernelCase {
  VectorWidth kernel;
  RuleSet rules;
};

void PrintTo(const KernelCase& c, std::ostream* os) {
  *os << "kernel " << static_cast<int>(c.kernel) << " rules " << static_cast<int>(c.rules);
}

class Kernel : public ::testing::TestWithParam<KernelCase> {
 protected:
  void SetUp() override {
    if (!detail::WidthSupported(GetParam().kernel)) GTEST_SKIP() << "not on this processor";
  }
  void ExpectScalar(std::string_view text) {
    ASSERT_EQ(Convert(GetParam().kernel, GetParam().rules, text),
              Convert(VectorWidth::kScalar, GetParam().rules, text))
        << "length " << text.size();
  }
  // Text of the rule set's own letters, as the kernels mostly see.
  std::string Prose(size_t size) {
    return IsCyrillicToLatin(GetParam().rules) ? UzbekCyrillicSample(size) : UzbekLatinSample(size);
  }
};

TEST_P(Kernel, RandomTextsMatchTheScalarPass) {
  std::mt19937 random(11);
  // Bytes drawn from the letters with conditions, those that trigger them, and everything else.
  std::string letters =
      std::string("yYoOaAeEcChHsSuU' \0\n", 20) + "\xC5\xE5\xD7\xD8\xDE\xDF\xA8\x80\x81\x9D\x90";
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const size_t length = random() % 400;
    const bool anyByte = round % 2 == 0;
    for (size_t i = 0; i < length; ++i) {
      text += anyByte && random() % 3 == 0 ? static_cast<char>(random())
                                           : letters[random() % letters.size()];
    }
    ExpectScalar(text);
  }
  ExpectScalar(Prose(1 << 16));
}

// Every byte value at every position: in the rule set's own prose, and in ASCII text, where one
// byte at or above 0x80 anywhere in a run of blocks or beside it must take the whole run off the
// ASCII path.
TEST_P(Kernel, EveryByteAtEveryPositionOfABlock) {
  for (std::string text : {Prose(200), UzbekLatinSample(330)}) {
    for (size_t at = 0; at < text.size(); ++at) {
      const char kept = text[at];
      for (unsigned b = 0; b < 256; ++b) {
        text[at] = static_cast<char>(b);
        ExpectScalar(text);
      }
      text[at] = kept;
    }
  }
}

TEST_P(Kernel, EveryLengthAroundTheBlockEdges) {
  const std::string prose = Prose(400);
  const std::string conditional = std::string(400, 'y') + std::string(400, '\xD8');
  for (size_t length = 0; length <= 300; ++length) {
    ExpectScalar(std::string_view(prose).substr(0, length));
    ExpectScalar(std::string_view(conditional)
                     .substr(IsCyrillicToLatin(GetParam().rules) ? 400 : 0, length));
  }
}

std::vector<KernelCase> AllKernelCases() {
  std::vector<KernelCase> cases;
  for (VectorWidth kernel : {VectorWidth::kSsse3, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
    for (RuleSet rules :
         {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
      cases.push_back({kernel, rules});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kernels, Kernel, ::testing::ValuesIn(AllKernelCases()));

}  // namespace
}  // namespace zoriven
