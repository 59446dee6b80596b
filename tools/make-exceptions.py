#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Generates the official rules' exception table, engine/official/official_exceptions.cpp.

    python3 tools/make-exceptions.py BUILD_DIR [--check]

BUILD_DIR is a native build tree with the official_tool target built; `cmake --build
build/native --target exceptions` builds it and runs this. With --check nothing is written: the
exit status tells whether the checked-in table equals a fresh run (the test
official_exceptions_fresh). Needs the Debian packages

    apt-get install tesseract-ocr tesseract-ocr-uzb-cyrl tesseract-ocr-uzb hunspell-uz hunspell-ru

All conversions are made by official_tool, the engine's own rules: this script restates none of
them. Every Cyrillic word of the Uzbek lists goes to Latin by the rules and back by the rules
alone; the words that do not come back as they should are the exceptions. What a word should be:

- where several words share one Latin spelling, the hand-written ones (hunspell-uz) decide if
  there are any: the rules' own result when it is one of them, else the first;
- the tesseract list was written by machine from Latin text (no ь, е for э, ц for every "ts",
  ь or ъ before е as it came), so its words count only for what they can know;
- a ц where the letters before it with т make a word of the lists of four letters or more is a
  stem's т and a suffix's с ("ишлацак" for "ишлатсак"): the rules' тс is kept;
- Uzbek Cyrillic spells Russian loanwords as Russian does, so where a word's Latin begins with
  the Latin of a word of the Russian list (hunspell-ru; no infinitive; five letters or more for
  its ь)
  and the rest is made of Uzbek suffixes, the two differ only in ь, ъ, ц, э and ё, and the word is
  not an Uzbek word that the rules get right with suffixes ("tilda", тилда, not тильда), the Russian word decides those letters for the
  stem and for all its forms alike ("yanvar", "fevral" → январь, февраль; "sikl", "siklda" →
  цикл, циклда), but for a final ь, which is not written before a suffix ("yanvarda" →
  январда). Latin words of tesseract-ocr-uzb's list with such a stem are taken too.

An entry is the shortest beginning (at least four letters) that gives its word and changes no
word of the lists that the rules alone get right (an entry that would is not made: a longer
beginning, or the word alone, is taken instead; a machine-written word is changed only if in a
letter it can know), never one that changes the т of a stem that the rules get right before a
suffix's с ("qanots" for "қаноц" across "qanot" and "-siz"), and an entry that ends in a stem's
ь stands only for the word itself. A tenth of the
hunspell-uz list (by a hash of the word) is held out for tools/evaluate.py and never enters the
table, nor does any word whose Latin spelling is one of the held-out words'.
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile
import zlib

TESSDATA = "/usr/share/tesseract-ocr/5/tessdata/"
UZB_CYRL = TESSDATA + "uzb_cyrl.traineddata"
UZB_LATN = TESSDATA + "uzb.traineddata"
HUNSPELL = "/usr/share/hunspell/uz_UZ.dic"
RUSSIAN = "/usr/share/hunspell/ru_RU.dic"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine", "official",
                   "official_exceptions.cpp")
MIN_PREFIX = 4  # shorter entries stand only for the whole word
PACKAGES = [("hunspell-uz", "GPL-2+", "Uzbek Cyrillic word forms by Mashrab Kuvatov"),
            ("hunspell-ru", "BSD-style (Alexander I. Lebedev)", "Russian word list"),
            ("tesseract-ocr-uzb-cyrl", "Apache-2.0", "Uzbek Cyrillic OCR word list"),
            ("tesseract-ocr-uzb", "Apache-2.0", "Uzbek Latin OCR word list"),
            ("tesseract-ocr", "Apache-2.0", "combine_tessdata, dawg2wordlist")]

# Uzbek suffixes that may follow a Russian stem: plural, possessive, case and a few more; and
# the same after a verb's negation, for native words.
SUFFIX_PATTERN = (
    r"(dor|chi|xona|shunos|viy)?(lik)?(lar)?(imiz|ingiz|im|ing|i|si|lari)?(ni|ning|ga|ka|qa|da|"
    r"dan|dagi|gacha|day|dek|cha|li|lik|siz|chi|mi|ham)?(ning|ni|ga|da|dan|dagi)?$")
SUFFIXES = re.compile("^" + SUFFIX_PATTERN)
NATIVE = re.compile("^(ma|may|mas)?" + SUFFIX_PATTERN)


# Russian infinitives, never a loanword's stem (калить would be "kalit", a key).
VERB = re.compile(r"(ть|ться|ти|тись|чь|чься)$")
# A Russian stem of four letters whose ь the rules lack is too often an Uzbek word (тиш, тишь):
# a stem's ь is taken from five letters on, its ц and э from four.
MIN_SOFT_STEM = 5


def is_cyrillic_word(w):
    return len(w) >= 2 and all("\u0400" <= c <= "\u04ff" for c in w)


def apostrophes(text):
    for a in "ʻʼ‘’`":
        text = text.replace(a, "'")
    return text


def tesseract_list(path):
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "lang.")
        subprocess.run(["combine_tessdata", "-u", path, prefix], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listing = os.path.join(tmp, "words.txt")
        subprocess.run(["dawg2wordlist", prefix + "lstm-unicharset", prefix + "lstm-word-dawg",
                        listing], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(listing, encoding="utf-8") as f:
            return f.read().split()


def tesseract_words(path=UZB_CYRL):
    """The words of a tesseract language file's word list, split at hyphens and signs."""
    words = set()
    for token in tesseract_list(path):
        for part in "".join(c if c.isalpha() else " " for c in token).split():
            part = part.lower()
            if is_cyrillic_word(part):
                words.add(part)
    return sorted(words)


def latin_words():
    """The small Latin words of tesseract-ocr-uzb's list, apostrophes as "'"."""
    words = set()
    for token in tesseract_list(UZB_LATN):
        w = apostrophes(token).lower()
        if len(w) >= 2 and re.fullmatch(r"[a-z']+", w) and "w" not in w and \
                re.search(r"c(?!h)", w) is None:
            words.add(w)
    return sorted(words)


def dic_words(path, lower=True):
    words = set()
    with open(path, encoding="utf-8") as f:
        next(f)  # the count
        for line in f:
            w = line.split("/")[0].strip()
            if lower:
                w = w.lower()
            if is_cyrillic_word(w):
                words.add(w)
    return sorted(words)


def hunspell_words(path=HUNSPELL):
    """The words of hunspell-uz's Cyrillic dictionary (full word forms, one a line)."""
    return dic_words(path)


def russian_words():
    """The small words of hunspell-ru's list (stems: Uzbek adds its suffixes to them)."""
    return [w for w in dic_words(RUSSIAN, lower=False)
            if w == w.lower() and len(w) >= MIN_PREFIX and not VERB.search(w)]


def clean(words):
    """Drops the words that only a broken conversion writes: ъ after ё ("ёъл" for "йўл")."""
    return [w for w in words if "ёъ" not in w]


def held_out(word):
    return zlib.crc32(word.encode("utf-8")) % 10 == 0


def run_tool(tool, args, lines):
    text = "\n".join(lines) + "\n"
    r = subprocess.run([tool] + args, input=text.encode("utf-8"), stdout=subprocess.PIPE,
                       check=True)
    out = r.stdout.decode("utf-8").split("\n")
    assert len(out) == len(lines) + 1, (len(out), len(lines))
    return out[:-1]


def convert(tool, direction, words, table="none"):
    """Converts each word alone (one a line) with official_tool."""
    return run_tool(tool, [direction, table], words)


def rests(tool, pairs):
    """For each (latin, length): the rules' Cyrillic of the word after its beginning as the
    engine converts it after an entry, or None where no entry can stand for that beginning."""
    out = run_tool(tool, ["rest"], [f"{w}\t{n}" for w, n in pairs])
    result = {}
    for pair, line in zip(pairs, out):
        cyr, ok = line.split("\t")
        result[pair] = cyr if ok == "1" else None
    return result


def plain(cyr):
    """A Cyrillic word without what the Latin cannot tell: ь and ъ before е, ь, ц against с and
    тс, э against е."""
    cyr = cyr.replace("ьо", "ё").replace("ъе", "е").replace("ь", "").replace("ц", "с")
    return cyr.replace("тс", "с").replace("э", "е")


def table_text(entries):
    lines = []
    for latin in sorted(entries):
        cyr, whole = entries[latin]
        lines.append(f"{latin}\t{cyr}\t=" if whole else f"{latin}\t{cyr}")
    return "\n".join(lines) + "\n"


def package_versions():
    lines = []
    for name, licence, what in PACKAGES:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
        version = r.stdout.decode().strip() or "not installed"
        lines.append(f"//   {name} {version} ({licence}): {what}")
    return lines


def cpp_text(text, count, total):
    body = []
    for line in text.splitlines():
        body.append('    "' + line.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t")
                    + '\\n"')
    head = ["// SPDX-License-Identifier: GPL-3.0-or-later",
            "// (under which the word lists below, GPL-2+, BSD-style and Apache-2.0, may be combined)",
            "// Generated by tools/make-exceptions.py (cmake --build build/native --target "
            "exceptions)", "// from these Debian packages: do not edit."]
    head += package_versions()
    head += [f"// {count} entries from {total} words. Each line: the Latin beginning of words,",
             "// its Cyrillic spelling, and \"=\" when the entry stands only for a whole word."]
    return ("\n".join(head) + "\n"
            "namespace zoriven::official {\n"
            "extern const char kExceptionData[];\n"
            "const char kExceptionData[] =\n"
            + ("\n".join(body) if body else '    ""')
            + ";\n}  // namespace zoriven::official\n")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    check = "--check" in sys.argv
    build = args[0] if args else "build/native"
    tool = os.path.join(build, "engine", "official_tool")
    log = sys.stderr

    hand_all = clean(hunspell_words())
    held = [w for w in hand_all if held_out(w)]
    held_latin = set(convert(tool, "latin", held))
    words = [w for w in hand_all if not held_out(w)]
    by_hand = set(words)
    words += [w for w in clean(tesseract_words()) if not held_out(w) and w not in by_hand]
    latin = convert(tool, "latin", words)
    back = convert(tool, "cyrillic", latin)
    rule = dict(zip(latin, back))

    # What each Latin spelling should be.
    by_latin = {}
    for w, lat in zip(words, latin):
        if lat not in held_latin:
            by_latin.setdefault(lat, []).append(w)
    target = {}
    for lat, group in by_latin.items():
        hand = [w for w in group if w in by_hand]
        if rule[lat] in (hand or group):
            target[lat] = rule[lat]
        else:
            target[lat] = (hand or group)[0]
        # The machine-written list knows nothing of ь, э and ц.
        if not hand and (plain(target[lat]) == plain(rule[lat]) or "ц" in target[lat]):
            target[lat] = rule[lat]
    hand_latin = {lat for w, lat in zip(words, latin) if w in by_hand}
    # The words whose spelling counts letter for letter: the hand-written ones and those of the
    # Russian stems; the others only for what the machine-written list can know.
    exact = set(hand_latin)

    def same(lat, cyr):
        return cyr == target[lat] if lat in exact else plain(cyr) == plain(target[lat])
    known = set(words)
    for lat, cyr in list(target.items()):
        for k, c in enumerate(cyr):
            if c == "ц" and k >= 3 and cyr[:k] + "т" in known and \
                    rule[lat].startswith(cyr[:k] + "тс"):
                target[lat] = rule[lat]
                break

    # Russian stems decide ь, ц, э and ё.
    russian = russian_words()
    russian_latin = convert(tool, "latin", russian)
    russian_back = dict(zip(russian_latin, convert(tool, "cyrillic", russian_latin)))
    by_russian = {}
    for r, lat in zip(russian, russian_latin):
        if re.fullmatch(r"[a-z']+", lat):
            by_russian.setdefault(lat, set()).add(r)
    latin_list = latin_words()
    uzbek_latin = [w for w in latin_list
                   if len(w) >= MIN_PREFIX and w not in held_latin and w not in target]
    candidates = sorted(set(target) | set(uzbek_latin))
    # Uzbek words: those the rules get right, and those of the Latin list.
    uzbek = {lat for lat in target if rule[lat] == target[lat]} | set(latin_list)

    def native(lat, n):
        """Whether lat is an Uzbek word shorter than n letters and suffixes ("til"+"da")."""
        return any(lat[:k] in uzbek and NATIVE.match(lat[k:]) for k in range(2, n))

    stems = {}
    for lat in candidates:
        for n in range(len(lat), MIN_PREFIX - 1, -1):
            stem = lat[:n]
            if stem in by_russian and SUFFIXES.match(lat[n:]):
                if native(lat, n):
                    break
                group = by_russian[stem]
                r = russian_back[stem]
                if r in group or len(group) > 1:
                    break  # the rules' own spelling, or no telling which
                spelling = next(iter(group))
                if n < MIN_SOFT_STEM and ("ь" in spelling or "ъ" in spelling):
                    break
                if plain(spelling) == plain(r):
                    stems[lat] = (n, spelling)
                break
    rest = rests(tool, [(lat, n) for lat, (n, _) in stems.items()])
    russian_made = 0
    for lat, (n, spelling) in stems.items():
        tail = rest[(lat, n)]
        if tail is None:
            continue
        # A stem's final ь is not written before a suffix ("январь", "январда").
        cyr = (spelling[:-1] if tail and spelling.endswith("ь") else spelling) + tail
        if lat in target:
            if plain(target[lat]) == plain(cyr) and target[lat] != cyr:
                target[lat] = cyr
                exact.add(lat)
                russian_made += 1
        else:
            rule[lat] = None
            target[lat] = cyr
            exact.add(lat)
            russian_made += 1
    missing = [lat for lat in target if rule.get(lat) is None]
    for lat, cyr in zip(missing, convert(tool, "cyrillic", missing)):
        rule[lat] = cyr
    print(f"{russian_made} spellings from Russian stems", file=log)

    lats = sorted(target)
    failing = [lat for lat in lats if rule[lat] != target[lat]]
    right = {lat for lat in lats if rule[lat] == target[lat]}
    # Every beginning of every word, as the engine converts the rest after an entry for it.
    rest = rests(tool, [(lat, n) for lat in lats for n in range(MIN_PREFIX, len(lat) + 1)])

    def value_for(prefix, lat):
        """The Cyrillic that the entry `prefix` must hold for `lat`, or None."""
        tail = rest.get((lat, len(prefix)))
        cyr = target[lat]
        if tail is None or not cyr.endswith(tail) or len(tail) >= len(cyr):
            return None
        return cyr[:len(cyr) - len(tail)]

    def spoils(prefix, value):
        """Whether the entry would change a word that the rules alone get right, or change the
        end of a stem that they get right."""
        lo = bisect.bisect_left(lats, prefix)
        hi = bisect.bisect_left(lats, prefix + "\uffff")
        for other in lats[lo:hi]:
            tail = rest.get((other, len(prefix)))
            if tail is not None and other in right and not same(other, value + tail):
                return True
        for n in range(MIN_PREFIX, len(prefix)):
            stem = prefix[:n]
            if stem in right and stem.endswith("t") and prefix[n] == "s" and \
                    not value.startswith(target[stem]):
                return True
        return False

    entries = {}
    for lat in failing:
        chosen = None
        for length in range(MIN_PREFIX, len(lat) + 1):
            prefix = lat[:length]
            value = value_for(prefix, lat)
            if value is None:
                continue
            # A stem's final ь is not written before a suffix: such an entry is the word alone.
            if value.endswith("ь") and length < len(lat):
                continue
            if prefix in entries:
                if entries[prefix][0] == value and not entries[prefix][1]:
                    chosen = (prefix, value)
                    break
                continue
            if not spoils(prefix, value):
                chosen = (prefix, value)
                break
        if chosen:
            entries[chosen[0]] = (chosen[1], chosen[1].endswith("ь"))
        else:
            entries[lat] = (target[lat], True)

    # Words of the lists that the table still gets wrong (a shorter entry of another word
    # before their own) get entries of their own.
    for _ in range(5):
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".tsv",
                                         delete=False) as f:
            f.write(table_text(entries))
        got = convert(tool, "cyrillic", lats, f.name)
        os.unlink(f.name)
        wrong = [(lat, target[lat]) for lat, g in zip(lats, got) if not same(lat, g)]
        spoilt = sum(1 for lat, _ in wrong if lat in right)
        print(f"{len(entries)} entries, {len(wrong)} words of the lists still wrong "
              f"({spoilt} that the rules get right)", file=log)
        if not wrong:
            break
        for lat, cyr in wrong:
            entries[lat] = (cyr, True)

    text = table_text(entries)
    cpp = cpp_text(text, len(entries), len(lats))
    print(f"{len(entries)} entries, {len(text.encode('utf-8'))} bytes, from {len(lats)} words",
          file=log)
    if check:
        with open(OUT, encoding="utf-8") as f:
            same = f.read() == cpp
        print("the checked-in table is " + ("a fresh run's" if same else "NOT a fresh run's"),
              file=log)
        sys.exit(0 if same else 1)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(cpp)


if __name__ == "__main__":
    main()
