#!/usr/bin/env bash
# Measures the command-line converter: speed on 100 MB of Uzbek text in both directions
# (hyperfine), with the classic rules and with the official rules side by side with ICU's uconv
# (icu-devtools) on the same files, and peak memory on a ~2 GB input (/usr/bin/time -v).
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
trap 'rm -f "$work"/cyr.txt "$work"/latin.txt "$work"/latin-official.txt "$work"/big.txt' EXIT

# 100 MB of Cyrillic text; the Latin text is its conversion, with the letters Windows-1251
# lacks (қ ғ ҳ, which the conversion keeps) written the Latin way, so it is about 100 MB too.
"$corpus" 100000000 >"$work/cyr.txt"
"$corpus" 163000000 | "$zoriven" --to latin |
  sed -e 's/қ/q/g; s/Қ/Q/g; s/ғ/gʻ/g; s/Ғ/Gʻ/g; s/ҳ/h/g; s/Ҳ/H/g' >"$work/latin.txt"
ls -l "$work/cyr.txt" "$work/latin.txt"

hyperfine --warmup 2 --runs 10 -N \
  "$zoriven --to latin $work/cyr.txt -o /dev/null" \
  "$zoriven --to cyrillic $work/latin.txt -o /dev/null"

# The official rules and uconv: the Latin text is the official conversion of ~160 MB of
# Cyrillic, about 100 MB, with the modifier letters ʻ and ʼ.
"$corpus" 161000000 | "$zoriven" --to latin --rules official >"$work/latin-official.txt"
ls -l "$work/latin-official.txt"
hyperfine --warmup 1 --runs 3 -N \
  "$zoriven --to latin --rules official $work/cyr.txt -o /dev/null" \
  "uconv -x uz_Cyrl-uz_Latn -o /dev/null $work/cyr.txt" \
  "$zoriven --to cyrillic --rules official $work/latin-official.txt -o /dev/null" \
  "uconv -x uz_Latn-uz_Cyrl -o /dev/null $work/latin-official.txt"

# Peak memory on ~2 GB: the input is read in fixed pieces whatever its size.
"$corpus" 2000000000 >"$work/big.txt"
ls -l "$work/big.txt"
for rules in classic official; do
  echo "--rules $rules:"
  /usr/bin/time -v "$zoriven" --to latin --rules "$rules" "$work/big.txt" -o /dev/null 2>&1 |
    grep -E 'Maximum resident|Elapsed|Exit status'
done
