// Block-at-a-time helpers of the UTF-8 edge. The tables come from the edge's own code page tables
// (kCp1251OfLowChar and the UTF-8 form of every byte) when first used, so they follow whatever
// those tables hold.
#include "utf8_blocks.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "unicode_edge.h"

#if defined(__x86_64__) || defined(__i386__)
#define ZORIVEN_X86 1
#include <immintrin.h>
#endif

namespace zoriven::detail {
namespace {

#if ZORIVEN_X86

#define ZORIVEN_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,popcnt")))

bool HasAvx512Vbmi2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

// For each lead byte of a two-byte sequence whose characters Windows-1251 has any of, the byte of
// each of its 64 characters (the stand-in where the code page has none).
struct LeadTables {
  struct Lead {
    uint8_t lead;
    alignas(64) uint8_t bytes[64];
  };
  std::vector<Lead> leads;
};

const LeadTables& DecodeTables() {
  static const LeadTables tables = [] {
    LeadTables t;
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
      LeadTables::Lead l{};
      l.lead = static_cast<uint8_t>(lead);
      bool any = false;
      for (unsigned k = 0; k < 64; ++k) {
        const char b = kCp1251OfLowChar[((lead & 0x1Fu) << 6) | k];
        l.bytes[k] = static_cast<uint8_t>(b);
        any |= b != kStandIn;
      }
      if (any) t.leads.push_back(l);
    }
    return t;
  }();
  return tables;
}

ZORIVEN_AVX512 size_t Decode512(const unsigned char* p, size_t i, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const LeadTables& tables = DecodeTables();
  const __m512i standIn = _mm512_set1_epi8(kStandIn);
  const __m512i lead0 = _mm512_set1_epi8(static_cast<char>(0xC2));
  const __m512i leadCount = _mm512_set1_epi8(0x1E);
  const __m512i contLimit = _mm512_set1_epi8(-64);  // below it (signed): 0x80..0xBF
  char* w = wOut;
  while (n - i > 64) {
    const __m512i x = _mm512_loadu_si512(p + i);
    const __m512i before = _mm512_loadu_si512(p + i - 1);
    const __m512i after = _mm512_loadu_si512(p + i + 1);
    const uint64_t ascii = ~_mm512_movepi8_mask(x);
    if (ascii == ~uint64_t{0}) {  // ASCII: as it is
      _mm512_storeu_si512(w, x);
      w += 64;
      i += 64;
      continue;
    }
    const uint64_t cont = _mm512_cmplt_epi8_mask(x, contLimit);
    const uint64_t contNext = _mm512_cmplt_epi8_mask(after, contLimit);
    const uint64_t lead = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, lead0), leadCount);
    // p[i - 1] ends a sequence, so it is no lead: a continuation byte needs a lead in this block.
    const uint64_t ok = ascii | (lead & contNext) | (cont & (lead << 1));
    size_t take = ~ok == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(~ok));
    if (take > 0 && ((lead >> (take - 1)) & 1)) --take;  // a sequence that goes on past the block
    const uint64_t taken = take == 64 ? ~uint64_t{0} : (uint64_t{1} << take) - 1;

    __m512i mapped = standIn;
    for (const LeadTables::Lead& l : tables.leads) {
      const __mmask64 of = _mm512_mask_cmpeq_epi8_mask(cont, before, _mm512_set1_epi8(l.lead));
      if (of != 0) {
        mapped = _mm512_mask_permutexvar_epi8(mapped, of, x, _mm512_loadu_si512(l.bytes));
      }
    }
    uint64_t standIns = _mm512_mask_cmpeq_epi8_mask(cont & taken, mapped, standIn);
    while (standIns != 0) {
      const size_t k = i + static_cast<size_t>(__builtin_ctzll(standIns));
      foreign.push_back(((p[k - 1] & 0x1Fu) << 6) | (p[k] & 0x3Fu));
      standIns &= standIns - 1;
    }
    const __m512i out = _mm512_mask_blend_epi8(ascii, mapped, x);
    const uint64_t keep = (ascii | cont) & taken;
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, out));
    w += static_cast<size_t>(__builtin_popcountll(keep));
    i += take;
    if (take < 63) break;  // something else ahead: the careful code takes it
  }
  wOut = w;
  return i;
}

// The UTF-8 form of every Windows-1251 byte, split for the kernel: the first two bytes and how
// many there are, or 3 for the characters of three bytes and for the stand-in byte, which are
// written one at a time from `whole`.
struct alignas(64) EncodeTables {
  uint8_t first[256], second[256], size[256];
  uint8_t pairIndex[128];  // lane 2k: byte k of the first vector, lane 2k+1: of the second
  uint8_t keepFrom[64];    // lane 2k is kept if the size is at least 1, lane 2k+1 if 2
  std::string whole[256];
};

const EncodeTables& EncodeTablesOf() {
  static const EncodeTables tables = [] {
    EncodeTables t{};
    std::deque<char32_t> none;
    for (unsigned b = 0; b < 256; ++b) {
      std::string& utf8 = t.whole[b];
      AppendUtf8(std::string(1, static_cast<char>(b)), none, utf8);
      const bool short2 = utf8.size() <= 2 && static_cast<char>(b) != kStandIn;
      t.size[b] = static_cast<uint8_t>(short2 ? utf8.size() : 3);
      t.first[b] = static_cast<uint8_t>(utf8[0]);
      t.second[b] = utf8.size() > 1 ? static_cast<uint8_t>(utf8[1]) : 0;
    }
    for (int k = 0; k < 64; ++k) {
      t.pairIndex[2 * k] = static_cast<uint8_t>(k);
      t.pairIndex[2 * k + 1] = static_cast<uint8_t>(64 + k);
      t.keepFrom[k] = static_cast<uint8_t>(1 + (k & 1));
    }
    return t;
  }();
  return tables;
}

struct Table512 {
  __m512i q0, q1, q2, q3;
};

ZORIVEN_AVX512 inline Table512 Load512(const uint8_t* t) {
  return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
          _mm512_loadu_si512(t + 192)};
}

ZORIVEN_AVX512 inline __m512i Lookup512(const Table512& t, __m512i x, __mmask64 high) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q0, x, t.q1);
  const __m512i hi = _mm512_permutex2var_epi8(t.q2, x, t.q3);
  return _mm512_mask_blend_epi8(high, lo, hi);
}

char* PutUtf8(char32_t ch, char* w) {
  if (ch < 0x80) {
    *w++ = static_cast<char>(ch);
  } else if (ch < 0x800) {
    *w++ = static_cast<char>(0xC0 | (ch >> 6));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (ch >> 12));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (ch >> 18));
    *w++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (ch & 0x3F));
  }
  return w;
}

ZORIVEN_AVX512 size_t Encode512(const unsigned char* s, size_t n, char*& wOut,
                                std::deque<char32_t>& foreign) {
  const EncodeTables& t = EncodeTablesOf();
  const Table512 first = Load512(t.first), second = Load512(t.second), size = Load512(t.size);
  const __m512i pairLo = _mm512_loadu_si512(t.pairIndex);
  const __m512i pairHi = _mm512_loadu_si512(t.pairIndex + 64);
  const __m512i spreadHi = _mm512_add_epi8(pairLo, _mm512_set1_epi8(32));
  const __m512i keepAt = _mm512_loadu_si512(t.keepFrom);
  const __m512i three = _mm512_set1_epi8(3);
  char* w = wOut;
  size_t i = 0;
  while (n - i >= 64) {
    const __m512i x = _mm512_loadu_si512(s + i);
    const __mmask64 high = _mm512_movepi8_mask(x);
    if (high == 0) {  // ASCII: as it is
      _mm512_storeu_si512(w, x);
      w += 64;
      i += 64;
      continue;
    }
    const __m512i sz = Lookup512(size, x, high);
    const uint64_t other = _mm512_cmpeq_epi8_mask(sz, three);
    const size_t take = other == 0 ? 64 : static_cast<size_t>(__builtin_ctzll(other));
    const uint64_t taken = take == 64 ? ~uint64_t{0} : (uint64_t{1} << take) - 1;
    const __m512i n2 = _mm512_maskz_mov_epi8(taken, sz);
    const __m512i a = Lookup512(first, x, high), b = Lookup512(second, x, high);
    // pairLo read as spreading indices: lanes 2k and 2k+1 take n2[k] (64 + k reads n2[k] too).
    const __mmask64 keepLo =
        _mm512_cmpge_epu8_mask(_mm512_permutex2var_epi8(n2, pairLo, n2), keepAt);
    const __mmask64 keepHi =
        _mm512_cmpge_epu8_mask(_mm512_permutex2var_epi8(n2, spreadHi, n2), keepAt);
    _mm512_storeu_si512(w,
                        _mm512_maskz_compress_epi8(keepLo, _mm512_permutex2var_epi8(a, pairLo, b)));
    w += static_cast<size_t>(__builtin_popcountll(keepLo));
    _mm512_storeu_si512(w,
                        _mm512_maskz_compress_epi8(keepHi, _mm512_permutex2var_epi8(a, pairHi, b)));
    w += static_cast<size_t>(__builtin_popcountll(keepHi));
    i += take;
    if (take < 64) {  // a character of three bytes, or a stand-in: written here, one at a time
      const unsigned char c = s[i++];
      if (static_cast<char>(c) == kStandIn && !foreign.empty()) {
        w = PutUtf8(foreign.front(), w);
        foreign.pop_front();
      } else {
        std::memcpy(w, t.whole[c].data(), t.whole[c].size());
        w += t.whole[c].size();
      }
    }
  }
  wOut = w;
  return i;
}

#endif  // x86

}  // namespace

size_t AsciiRun(const char* s, size_t n) {
  size_t i = 0;
#if ZORIVEN_X86 && defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int high = _mm_movemask_epi8(v);
    if (high != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
  }
#endif
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

Utf8DecodeBlocks Utf8DecodeKernel() {
#if ZORIVEN_X86
  static const Utf8DecodeBlocks kernel = HasAvx512Vbmi2() ? Decode512 : nullptr;
  return kernel;
#else
  return nullptr;
#endif
}

Utf8EncodeBlocks Utf8EncodeKernel() {
#if ZORIVEN_X86
  static const Utf8EncodeBlocks kernel = HasAvx512Vbmi2() ? Encode512 : nullptr;
  return kernel;
#else
  return nullptr;
#endif
}

}  // namespace zoriven::detail
