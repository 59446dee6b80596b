// SPDX-License-Identifier: GPL-3.0-or-later
// Block-at-a-time helpers of the UTF-8 edge, chosen at run time by what the processor supports.
// Each converts whole blocks while they hold only what it handles, and stops where the careful
// code of the caller must take over; what they convert is byte for byte what the careful code
// gives, which the tests check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "simd/vector_width.h"

namespace zoriven::detail {

// The length of the run of ASCII bytes (below 0x80) at the start of s[0, n).
size_t AsciiRun(const char* s, size_t n);

// Decodes UTF-8 from p[i] on, where p[i] starts a sequence and p[i - 1] exists, into Windows-1251
// with stand-ins (originals appended to `foreign`) at `w`, which has room for one byte per input
// byte. Converts blocks of ASCII and two-byte sequences (a vector kernel while more than a vector
// of 32 or 64 bytes is left, the scalar one up to the end), and stops before the first sequence of
// another kind (longer, cut by the end of the piece, or invalid); returns the offset where it
// stopped, always at the start of a sequence or at n. Each character is decoded as
// DecodeUtf8Sequence (unicode.h) decodes it.
using Utf8DecodeBlocks = size_t (*)(const unsigned char* p, size_t i, size_t n, char*& w,
                                    std::deque<char32_t>& foreign);
// The kernel of a width: AVX2 and AVX-512 have their own, the scalar and SSSE3 widths the scalar
// one (at 16 bytes a vector kernel decoded more slowly); null for a width the processor lacks.
Utf8DecodeBlocks Utf8DecodeKernel(VectorWidth width);

// Encodes Windows-1251 s[0, n) as UTF-8 at `w`, which has room for four bytes per input byte,
// while at least a block (32 or 64 bytes) is left, taking the stand-ins' originals from the front
// of `foreign` as AppendUtf8 does. Returns how many bytes it encoded.
using Utf8EncodeBlocks = size_t (*)(const unsigned char* s, size_t n, char*& w,
                                    std::deque<char32_t>& foreign);
// The kernel of a width; null for the scalar width and for a width the processor lacks.
Utf8EncodeBlocks Utf8EncodeKernel(VectorWidth width);

}  // namespace zoriven::detail
