#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Word accuracy of the classic and the official rules, next to ICU's uconv, in both directions.

    python3 tools/evaluate.py BUILD_DIR

BUILD_DIR is a native build tree with zoriven built. Needs icu-devtools (uconv) and the word
lists of tools/make-exceptions.py (tesseract-ocr, tesseract-ocr-uzb-cyrl, tesseract-ocr-uzb,
hunspell-uz):

    apt-get install icu-devtools tesseract-ocr tesseract-ocr-uzb-cyrl tesseract-ocr-uzb hunspell-uz

Three measures, none on data that the exception table was made from:
1. Sentences written and checked by hand for this evaluation (tools/eval/sentences.tsv, the
   Cyrillic and Latin text of each sentence and its class): word accuracy in both directions;
   Latin input with the modifier letters ʻ ʼ as written and again with "'" typed for both; and
   the same by class (everyday text, e after a vowel, names and elisions, ьо, addresses and
   words that are not Uzbek Latin, loanwords, native words that the exception table once
   spoilt).
2. The held-out tenth of hunspell-uz's hand-written Cyrillic words (never in the table):
   Latin-to-Cyrillic accuracy on their official Latin spelling (written by the official rules'
   Cyrillic-to-Latin direction, whose letters follow from the alphabet alone).
3. The same held-out words to Latin: the share of results found in the independent Latin word
   list of tesseract-ocr-uzb (apostrophes compared as one sign, case ignored); a word missing
   from that list is not necessarily wrong, so this compares the converters with each other.
Outputs are compared with every apostrophe form as one sign.
"""
import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
make_exceptions = __import__("make-exceptions")

APOSTROPHES = "'ʻʼ‘’`"


def plain(text):
    for a in APOSTROPHES[1:]:
        text = text.replace(a, "'")
    return text


def run(cmd, lines):
    r = subprocess.run(cmd, input=("\n".join(lines) + "\n").encode("utf-8"),
                       stdout=subprocess.PIPE, check=True)
    out = r.stdout.decode("utf-8").split("\n")
    return out[:len(lines)]


def converters(build):
    zoriven = os.path.join(build, "cli", "zoriven")
    return {
        "zoriven classic": {
            "latin": [zoriven, "--to", "latin", "--rules", "classic"],
            "cyrillic": [zoriven, "--to", "cyrillic", "--rules", "classic"]},
        "zoriven official": {
            "latin": [zoriven, "--to", "latin", "--rules", "official"],
            "cyrillic": [zoriven, "--to", "cyrillic", "--rules", "official"]},
        "ICU uconv": {
            "latin": ["uconv", "-x", "uz_Cyrl-uz_Latn"],
            "cyrillic": ["uconv", "-x", "uz_Latn-uz_Cyrl"]},
    }


def word_accuracy(outputs, references):
    right = total = 0
    for out, ref in zip(outputs, references):
        o, r = plain(out).split(), plain(ref).split()
        total += len(r)
        if len(o) == len(r):
            right += sum(a == b for a, b in zip(o, r))
    return right, total


def latin_list():
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "uzb.")
        subprocess.run(["combine_tessdata", "-u", "/usr/share/tesseract-ocr/5/tessdata/"
                        "uzb.traineddata", prefix], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        listing = os.path.join(tmp, "words.txt")
        subprocess.run(["dawg2wordlist", prefix + "lstm-unicharset", prefix + "lstm-word-dawg",
                        listing], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(listing, encoding="utf-8") as f:
            return {plain(w).lower() for w in f.read().split()}


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/native"
    systems = converters(build)
    with open(os.path.join(HERE, "eval", "sentences.tsv"), encoding="utf-8") as f:
        pairs = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    classes = [p[2] if len(p) > 2 else "everyday" for p in pairs]
    cyr = [p[0] for p in pairs]
    lat = [p[1] for p in pairs]
    lat_ascii = [plain(s) for s in lat]

    words = [w for w in make_exceptions.hunspell_words(make_exceptions.HUNSPELL)
             if zlib.crc32(w.encode("utf-8")) % 10 == 0]
    official_latin = run(systems["zoriven official"]["latin"], words)
    known_latin = latin_list()

    print(f"Sentences: {len(pairs)}, {sum(len(s.split()) for s in cyr)} words. "
          f"Held-out dictionary words: {len(words)}.\n")
    print("| Converter | Sentences Cyrillic→Latin | Sentences Latin→Cyrillic (ʻ ʼ) "
          "| Sentences Latin→Cyrillic (') | Held-out words Latin→Cyrillic (ʻ ʼ / ') "
          "| Held-out words →Latin found in the Latin list |")
    print("|---|---|---|---|---|---|")
    for name, cmd in systems.items():
        r1, t1 = word_accuracy(run(cmd["latin"], cyr), lat)
        r2, t2 = word_accuracy(run(cmd["cyrillic"], lat), cyr)
        r3, t3 = word_accuracy(run(cmd["cyrillic"], lat_ascii), cyr)
        back = run(cmd["cyrillic"], official_latin)
        back_ascii = run(cmd["cyrillic"], [plain(w) for w in official_latin])
        w1 = sum(a == b for a, b in zip(back, words))
        w2 = sum(a == b for a, b in zip(back_ascii, words))
        to_latin = run(cmd["latin"], words)
        found = sum(plain(w).lower() in known_latin for w in to_latin)
        n = len(words)
        print(f"| {name} | {100 * r1 / t1:.2f}% | {100 * r2 / t2:.2f}% | {100 * r3 / t3:.2f}% "
              f"| {100 * w1 / n:.2f}% / {100 * w2 / n:.2f}% | {100 * found / n:.2f}% |")

    # The sentences by class: words right of words, Cyrillic→Latin and Latin→Cyrillic (ʻ ʼ).
    names = sorted(set(classes), key=classes.index)
    print("\nSentences by class, words right (Cyrillic→Latin / Latin→Cyrillic with ʻ ʼ):\n")
    print("| Class | Words | " + " | ".join(systems) + " |")
    print("|---|---|" + "---|" * len(systems))
    outputs = {name: (run(cmd["latin"], cyr), run(cmd["cyrillic"], lat))
               for name, cmd in systems.items()}
    for c in names:
        rows = [k for k, x in enumerate(classes) if x == c]
        cells = []
        for name in systems:
            to_lat, to_cyr = outputs[name]
            r1, t1 = word_accuracy([to_lat[k] for k in rows], [lat[k] for k in rows])
            r2, t2 = word_accuracy([to_cyr[k] for k in rows], [cyr[k] for k in rows])
            cells.append(f"{r1}/{t1} / {r2}/{t2}")
        words = sum(len(cyr[k].split()) for k in rows)
        print(f"| {c} | {words} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
