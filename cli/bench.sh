#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the command-line converter: speed on 100 MB of Uzbek text in both directions
# (hyperfine), in UTF-8 with the classic rules, with the official rules next to ICU's uconv
# (icu-devtools) and in Windows-1251 next to cat on the same files, and peak memory on a ~2 GB
# input with both rule sets (/usr/bin/time -v).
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
trap 'rm -f "$work"/cyr.txt "$work"/latin.txt "$work"/cyr1251.txt "$work"/latin1251.txt \
  "$work"/latin-official.txt "$work"/big.txt' EXIT

# 100 MB of Cyrillic text; the Latin text is its conversion (қ ғ ҳ written q g' h), so it is
# about 100 MB too.
"$corpus" 100000000 >"$work/cyr.txt"
"$corpus" 163000000 | "$zoriven" --to latin --rules classic >"$work/latin.txt"
# The same texts in Windows-1251, without the letters it lacks.
iconv -c -f UTF-8 -t CP1251 "$work/cyr.txt" >"$work/cyr1251.txt" || true
iconv -c -f UTF-8 -t CP1251 "$work/latin.txt" >"$work/latin1251.txt" || true
ls -l "$work/cyr.txt" "$work/latin.txt" "$work/cyr1251.txt" "$work/latin1251.txt"

hyperfine --warmup 2 --runs 10 -N \
  "$zoriven --to latin --rules classic $work/cyr.txt -o /dev/null" \
  "$zoriven --to cyrillic --rules classic $work/latin.txt -o /dev/null"

# Windows-1251 bytes, written to standard output like cat's.
hyperfine --warmup 2 --runs 10 -N \
  "$zoriven --to latin --encoding cp1251 $work/cyr1251.txt" \
  "cat $work/cyr1251.txt" \
  "$zoriven --to cyrillic --encoding cp1251 $work/latin1251.txt" \
  "cat $work/latin1251.txt"

# The official rules next to ICU's transliterators on the same UTF-8 files (uconv takes
# seconds: fewer runs). The Latin text is the official conversion of ~160 MB of Cyrillic, about
# 100 MB, with the modifier letters ʻ and ʼ.
"$corpus" 161000000 | "$zoriven" --to latin --rules official >"$work/latin-official.txt"
ls -l "$work/latin-official.txt"
official=(
  "$zoriven --to latin --rules official $work/cyr.txt -o /dev/null"
  "$zoriven --to cyrillic --rules official $work/latin-official.txt -o /dev/null"
)
if command -v uconv >/dev/null; then
  official+=(
    "uconv -f UTF-8 -t UTF-8 -x uz_Cyrl-uz_Latn -o /dev/null $work/cyr.txt"
    "uconv -f UTF-8 -t UTF-8 -x uz_Latn-uz_Cyrl -o /dev/null $work/latin-official.txt"
    # and on the Latin file of the classic rows above, to compare on the same file
    "uconv -f UTF-8 -t UTF-8 -x uz_Latn-uz_Cyrl -o /dev/null $work/latin.txt"
  )
fi
hyperfine --warmup 1 --runs 3 -N "${official[@]}"

# Peak memory on ~2 GB: the input is read in fixed pieces whatever its size.
"$corpus" 2000000000 >"$work/big.txt"
ls -l "$work/big.txt"
for rules in classic official; do
  echo "--rules $rules:"
  /usr/bin/time -v "$zoriven" --to latin --rules "$rules" "$work/big.txt" -o /dev/null 2>&1 |
    grep -E 'Maximum resident|Elapsed|Exit status'
done
