// SPDX-License-Identifier: GPL-3.0-or-later
// The vector kernels of the pass against the scalar pass, which is itself checked against the
// rule interpreter (transliterate_test.cpp): the block tables for every neighbourhood, and each
// kernel the processor supports on random texts, on every byte value at every position of a
// block, and at every text length around the block edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pass_compiled.h"
#include "rule_table.h"
#include "sample_text.h"
#include "simd/kernels.h"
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
// widest below it that the processor has; unset or empty, the widest; anything else is refused
// and leaves the default. A width runs the kernels it has: the pass and UTF-8 decoding have none
// at SSSE3 and run their scalar code there.
TEST(KernelChoice, FollowsTheAskedWidth) {
  detail::Kernels defaults{};
  ASSERT_TRUE(detail::ResolveKernels(nullptr, defaults));
  const VectorWidth widest = detail::WidestUpTo(VectorWidth::kAvx512);
  const auto below = [](VectorWidth width) {  // the pass's and the decoder's width
    return width == VectorWidth::kSsse3 ? VectorWidth::kScalar : width;
  };
  EXPECT_EQ(defaults.encode, widest);
  EXPECT_EQ(defaults.pass, below(widest));
  EXPECT_EQ(defaults.decode, below(widest));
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
  // Each width's name (as simd_widths prints it) names it back.
  for (VectorWidth width :
       {VectorWidth::kScalar, VectorWidth::kSsse3, VectorWidth::kAvx2, VectorWidth::kAvx512}) {
    VectorWidth named = VectorWidth::kScalar;
    EXPECT_TRUE(detail::WidthNamed(detail::WidthName(width), named));
    EXPECT_EQ(named, width);
  }
  const detail::Utf8DecodeBlocks scalarDecode = detail::Utf8DecodeKernel(VectorWidth::kScalar);
  ASSERT_NE(scalarDecode, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simd);
    detail::Kernels k{};
    EXPECT_EQ(detail::ResolveKernels(c.simd, k), c.known);
    if (!c.known || *c.simd == '\0') {
      EXPECT_EQ(k.pass, defaults.pass);
      EXPECT_EQ(k.decode, defaults.decode);
      EXPECT_EQ(k.encode, defaults.encode);
      continue;
    }
    const VectorWidth width = detail::WidestUpTo(c.asked);
    EXPECT_TRUE(detail::WidthSupported(width));
    EXPECT_EQ(k.pass, below(width));
    EXPECT_EQ(k.decode, below(width));
    EXPECT_EQ(k.encode, width);
    // The pass and the decoder have vector kernels from AVX2 on, the encoder from SSSE3 on; the
    // decoder's scalar code is a kernel of the same form.
    const bool wide = below(width) != VectorWidth::kScalar;
    EXPECT_EQ(k.passBlocks != nullptr, wide);
    EXPECT_EQ(k.decodeBlocks != scalarDecode, wide);
    EXPECT_NE(k.decodeBlocks, nullptr);
    EXPECT_EQ(k.encodeBlocks != nullptr, width != VectorWidth::kScalar);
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
  for (VectorWidth kernel : {VectorWidth::kAvx2, VectorWidth::kAvx512}) {
    for (RuleSet rules :
         {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
      cases.push_back({kernel, rules});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Kernels, Kernel, ::testing::ValuesIn(AllKernelCases()));

// The AVX-512 kernel is compiled three times, for the ways its key tables come (joint offsets;
// separate offsets with two-byte outputs; separate offsets without), but each rule set's tables
// take the first layout that fits, so the rule sets reach only two of them. Every layout that fits
// a rule set, run through the kernel, gives the scalar pass's bytes, so that every instance runs.
TEST(KeyLayouts, EveryLayoutThatFitsGivesTheScalarPassesBytes) {
  if (!detail::WidthSupported(VectorWidth::kAvx512)) GTEST_SKIP() << "not on this processor";
  const detail::BlockKernel kernel = detail::KernelFor(VectorWidth::kAvx512);
  bool reached[3] = {};  // joint; separate with two-byte outputs; separate without
  for (RuleSet rules :
       {LatinToCyrillic, CyrillicToLatin, LatinToCyrillicUnicode, CyrillicToLatinUnicode}) {
    const detail::ConditionSets sets = detail::ConditionSetsOf(rules);
    const std::string prose =
        IsCyrillicToLatin(rules) ? UzbekCyrillicSample(4000) : UzbekLatinSample(4000);
    std::string random;
    std::mt19937 gen(3);
    for (int i = 0; i < 4000; ++i) random += static_cast<char>(gen());
    for (const detail::KeyLayout layout : {detail::KeyLayout::kJoint, detail::KeyLayout::kScaleNext,
                                           detail::KeyLayout::kScalePrev}) {
      SCOPED_TRACE(testing::Message()
                   << "rules " << rules << " layout " << static_cast<int>(layout));
      detail::Compiled c = detail::CompiledPass(rules);
      if (!detail::CompileKeys(rules, sets, layout, c.keys)) continue;
      c.keysReady = true;
      reached[c.keys.joint ? 0 : c.keys.anyPair ? 1 : 2] = true;
      for (const std::string& text : {prose, random}) {
        const auto* s = reinterpret_cast<const unsigned char*>(text.data());
        std::string out(2 * text.size(), '\0');
        char* w = out.data();
        // From the second byte to two before the end, as the pass hands the kernel a text.
        const unsigned char* stop = kernel(c, s + 1, s + text.size() - 2, w);
        ASSERT_GT(stop, s + text.size() / 2);
        out.resize(static_cast<size_t>(w - out.data()));
        std::string scalar;
        detail::AppendRangeUsing(VectorWidth::kScalar, rules, s, text.size(), 1,
                                 static_cast<size_t>(stop - s), false, scalar);
        ASSERT_EQ(out, scalar);
      }
    }
  }
  for (int instance = 0; instance < 3; ++instance) EXPECT_TRUE(reached[instance]) << instance;
}

}  // namespace
}  // namespace zoriven
