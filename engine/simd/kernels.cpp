// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernels.h"

#include <cstdlib>
#include <utility>

namespace zoriven {
namespace detail {

namespace {

// WidthName returns the first entry whose width matches, so each width should appear once.
constexpr std::pair<const char*, VectorWidth> kNames[] = {{"scalar", VectorWidth::kScalar},
                                                          {"ssse3", VectorWidth::kSsse3},
                                                          {"avx2", VectorWidth::kAvx2},
                                                          {"avx512", VectorWidth::kAvx512}};

}  // namespace

// Only ASCII letters are lowered, then the whole name must match exactly; `width` is left
// untouched when nothing matches.
bool WidthNamed(std::string_view name, VectorWidth& width) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [known, value] : kNames) {
    if (lower == known) {
      width = value;
      return true;
    }
  }
  return false;
}

const char* WidthName(VectorWidth width) {
  for (const auto& [name, value] : kNames) {
    if (value == width) return name;
  }
  return "scalar";
}

// Walks the enum values down from `width` and stops above 0, so it relies on the values rising
// with width; scalar is the fallback and is never tested.
VectorWidth WidestUpTo(VectorWidth width) {
  for (auto w = static_cast<int>(width); w > 0; --w) {
    if (WidthSupported(static_cast<VectorWidth>(w))) return static_cast<VectorWidth>(w);
  }
  return VectorWidth::kScalar;
}

// With no name, or a name that matches no width, the default is the widest width up to AVX-512; a
// known name is lowered to the widest width the processor runs.
bool ResolveKernels(const char* simd, Kernels& kernels) {
  VectorWidth width = WidestUpTo(VectorWidth::kAvx512);
  bool known = true;
  if (simd != nullptr && *simd != '\0') {
    VectorWidth asked = VectorWidth::kScalar;
    known = WidthNamed(simd, asked);
    if (known) width = WidestUpTo(asked);
  }
  // Each kernel of the width, or the scalar code where the width has none: the pass and UTF-8
  // decoding have no SSSE3 kernel, as at 16 bytes a block costs them more than their scalar code
  // (engine_bench); UTF-8 encoding has one.
  kernels.passBlocks = KernelFor(width);
  kernels.decodeBlocks = Utf8DecodeKernel(width);
  kernels.encodeBlocks = Utf8EncodeKernel(width);
  kernels.pass = kernels.passBlocks != nullptr ? width : VectorWidth::kScalar;
  // The decoder is never null, so a scalar width is recognised by comparing it with the scalar
  // kernel rather than with null.
  kernels.decode =
      kernels.decodeBlocks != Utf8DecodeKernel(VectorWidth::kScalar) ? width : VectorWidth::kScalar;
  kernels.encode = kernels.encodeBlocks != nullptr ? width : VectorWidth::kScalar;
  return known;
}

const Kernels& ActiveKernels() {
  // The variable is read only at the first call; later changes to the environment have no effect.
  static const Kernels kernels = [] {
    Kernels k{};
    ResolveKernels(std::getenv(kSimdVariable), k);
    return k;
  }();
  return kernels;
}

}  // namespace detail

const std::string& SimdProblem() {
  // The setting is resolved again into a throwaway set of kernels only to learn whether the name
  // is valid; `simd` cannot be null here, because a null value counts as valid.
  static const std::string problem = [] {
    const char* simd = std::getenv(kSimdVariable);
    detail::Kernels unused{};
    if (detail::ResolveKernels(simd, unused)) return std::string();
    return std::string(kSimdVariable) + " must be 'scalar', 'ssse3', 'avx2' or 'avx512', not '" +
           simd + "'";
  }();
  return problem;
}

}  // namespace zoriven
