#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every vector width gives the same bytes: the command-line converter on a few MB of Uzbek text,
# in both rule sets and both encodings, at each width forced through ZORIVEN_SIMD and on emulated
# processors without AVX-512 (Haswell), without AVX2 (Nehalem) and without SSSE3 (qemu64), must
# write what it writes natively at its default width; and each emulated processor gets the kernels
# of its width (engine/simd/simd_widths). The processors are emulated by qemu-user (package
# qemu-user), whose emulator has no AVX-512: the AVX-512 kernels run natively, where the machine
# has them.
#
#   tools/test-emulated.sh BUILD_DIR
#
# BUILD_DIR is a native x86-64 build tree with zoriven, zoriven_make_corpus and simd_widths built.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=$(realpath "${1:?usage: test-emulated.sh BUILD_DIR}")
zoriven=$build/cli/zoriven
widths=$build/engine/simd_widths
command -v qemu-x86_64 >/dev/null ||
  { echo "test-emulated.sh: needs qemu-x86_64 (package qemu-user, tools/install-deps.sh)" >&2; exit 1; }
work=$(mktemp -d /tmp/zoriven-emulated.XXXXXX)
trap 'rm -rf "$work"' EXIT

# About 2 MB of generated Cyrillic prose and the evaluation's real sentences; the Latin text is
# its conversion with the real Latin sentences; both also in Windows-1251.
"$build/cli/zoriven_make_corpus" 2000000 >"$work/cyr.txt"
cut -f1 tools/eval/sentences.tsv >>"$work/cyr.txt"
"$zoriven" --to latin "$work/cyr.txt" -o "$work/lat.txt"
cut -f2 tools/eval/sentences.tsv >>"$work/lat.txt"
iconv -c -f UTF-8 -t CP1251 "$work/cyr.txt" >"$work/cyr1251.txt" || true
iconv -c -f UTF-8 -t CP1251 "$work/lat.txt" >"$work/lat1251.txt" || true

cases=(
  "--to latin --rules classic cyr.txt"
  "--to latin --rules official cyr.txt"
  "--to cyrillic --rules classic lat.txt"
  "--to cyrillic --rules official lat.txt"
  "--to latin --encoding cp1251 cyr1251.txt"
  "--to cyrillic --encoding cp1251 lat1251.txt"
)

# The outputs at the native default width, the reference.
for i in "${!cases[@]}"; do
  read -r -a args <<<"${cases[$i]}"
  (cd "$work" && "$zoriven" "${args[@]}" -o "expected-$i")
done

failed=0
# Runs every case through `$@ zoriven` and compares with the reference.
check() {
  local label=$1 i
  shift
  for i in "${!cases[@]}"; do
    read -r -a args <<<"${cases[$i]}"
    if ! (cd "$work" && "$@" "$zoriven" "${args[@]}" -o "got-$i" 2>"got-$i.err") ||
      ! cmp -s "$work/expected-$i" "$work/got-$i"; then
      echo "FAILED: $label: zoriven ${cases[$i]}" >&2
      cat "$work/got-$i.err" >&2
      failed=1
    fi
  done
}

for width in scalar ssse3 avx2 avx512; do
  check "ZORIVEN_SIMD=$width" env ZORIVEN_SIMD="$width"
  echo "ZORIVEN_SIMD=$width: $(ZORIVEN_SIMD=$width "$widths")"
done

# Emulated processors: the kernels each one gets, by default and when a wider width is asked for.
emulated=(
  "Haswell:pass avx2 decode avx2 encode avx2"
  "Nehalem:pass scalar decode scalar encode ssse3"
  "qemu64:pass scalar decode scalar encode scalar"
)
for entry in "${emulated[@]}"; do
  cpu=${entry%%:*} expected=${entry#*:}
  for simd in "" avx512; do
    got=$(ZORIVEN_SIMD=$simd qemu-x86_64 -cpu "$cpu" "$widths" 2>/dev/null)
    if [[ $got != "$expected" ]]; then
      echo "FAILED: -cpu $cpu ZORIVEN_SIMD=$simd: '$got', expected '$expected'" >&2
      failed=1
    fi
  done
  # qemu warns on stderr about host features its emulator lacks; only the output counts.
  check "-cpu $cpu" qemu-x86_64 -cpu "$cpu"
  echo "-cpu $cpu: $expected"
done

[[ $failed -eq 0 ]] && echo "every width gave the same bytes in ${#cases[@]} cases"
exit "$failed"
