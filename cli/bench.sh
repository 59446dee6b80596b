#!/usr/bin/env bash
# Measures the command-line converter: speed on 100 MB of Uzbek text in both directions
# (hyperfine) and peak memory on a ~2 GB input (/usr/bin/time -v).
#
#   cli/bench.sh BUILD_DIR [WORK_DIR]
#
# BUILD_DIR is a native build tree with zoriven and zoriven_make_corpus built. The inputs are
# made in WORK_DIR (default: a new directory under /tmp) and removed at the end.
set -euo pipefail

build=${1:?usage: bench.sh BUILD_DIR [WORK_DIR]}
zoriven=$build/cli/zoriven
corpus=$build/cli/zoriven_make_corpus
work=${2:-$(mktemp -d /tmp/zoriven-bench.XXXXXX)}
mkdir -p "$work"
trap 'rm -f "$work"/cyr.txt "$work"/latin.txt "$work"/big.txt' EXIT

# 100 MB of Cyrillic text; the Latin text is its conversion (қ ғ ҳ written q g' h), so it is
# about 100 MB too.
"$corpus" 100000000 >"$work/cyr.txt"
"$corpus" 163000000 | "$zoriven" --to latin >"$work/latin.txt"
ls -l "$work/cyr.txt" "$work/latin.txt"

hyperfine --warmup 2 --runs 10 -N \
  "$zoriven --to latin $work/cyr.txt -o /dev/null" \
  "$zoriven --to cyrillic $work/latin.txt -o /dev/null"

# Peak memory on ~2 GB: the input is read in fixed pieces whatever its size.
"$corpus" 2000000000 >"$work/big.txt"
ls -l "$work/big.txt"
/usr/bin/time -v "$zoriven" --to latin "$work/big.txt" -o /dev/null 2>&1 |
  grep -E 'Maximum resident|Elapsed|Exit status'
