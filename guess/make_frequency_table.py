#!/usr/bin/env python3
"""Makes guess/CharFrequency.inc, the character frequencies behind GuessCodePage, and
bench/GuessWords.inc, the words that the guess benchmark makes its file names of.

Everything comes from Debian data packages, fetched with apt-get download into a temporary
folder and unpacked there with dpkg -x (nothing is installed); guess/SOURCES.md names them.

  Table                     Counted from
  Japanese                  mecab-ipadic: its words, weighted by their costs
  Katakana pairs            the same: pairs of katakana, which names in half-width katakana
                            are read with
  Chinese, Traditional      rime-essay: Rime's words with their weights from running text
  Chinese, Simplified       the same, each character mapped to its simplified form by Unihan
  Korean                    hunspell-ko: the spelling dictionary's words, nouns weighted up;
                            its pairs also from the Korean readings (Unihan kHangul) of
                            rime-essay's words, since most Korean nouns are Sino-Korean

  Benchmark words           Taken from
  Japanese                  skkdic: candidates of SKK's dictionary
  Japanese, half-width      libreoffice-l10n-ja: the runs of katakana in its messages, in
                            half-width forms
  Chinese, both             libchewing3-data: the most frequent phrases (simplified as above)
  Korean                    hunspell-ko: one noun in ten, held out of the Korean table

Run with python3 (stdlib only) on a Debian system; the build never runs it.
"""

import bz2
import collections
import glob
import html
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata
import zlib

PACKAGES = ["mecab-ipadic", "rime-essay", "hunspell-ko", "libreoffice-help-ko", "libreoffice-l10n-ko", "unicode-data",
            "skkdic", "libchewing3-data", "libreoffice-l10n-ja"]

# A character's cost is -log2 of its share of the language's non-ASCII text, in half bits.
MAX_CHARACTERS = 4000
MAX_COST = 40
BENCHMARK_WORDS = 1500

# mecab-ipadic's costs are scaled negative log-frequencies; the few very low ones belong to
# compounds tuned for the tokenizer, not to frequent words, so they are clamped.
IPADIC_COST_SCALE = 1000.0
IPADIC_MIN_COST = 1500

# File names are mostly nouns: of the spelling dictionary only its nouns count (its other words
# are mostly inflected forms of verbs). LibreOffice's running text adds how often syllables are
# written; it weighs 0.3 of the nouns, since its words are few and about software.
KOREAN_TEXT_SHARE = 0.3
KOREAN_PAIRS = 30000
SINO_KOREAN_PAIRS = 20000
CHINESE_PAIRS = 10000
# Katakana pairs, for names in half-width katakana: the kana are few, so that a few pairs cover
# most words.
KATAKANA_PAIRS = 1000

HERE = os.path.dirname(os.path.abspath(__file__))


def fetch(folder):
    """Downloads and unpacks the packages; returns the unpacked root and {package: version}."""
    download = ["apt-get", "download"] + PACKAGES
    if subprocess.run(download, cwd=folder).returncode != 0:
        subprocess.run(["apt-get", "update"], check=True)
        subprocess.run(download, cwd=folder, check=True)
    root = os.path.join(folder, "root")
    versions = {}
    for deb in glob.glob(os.path.join(folder, "*.deb")):
        fields = subprocess.run(["dpkg-deb", "-f", deb, "Package", "Version"], capture_output=True, text=True,
                                check=True).stdout
        package, version = [line.split(": ", 1)[1] for line in fields.splitlines()]
        versions[package] = version
        subprocess.run(["dpkg", "-x", deb, root], check=True)
    return root, versions


def hash_of(word):
    return zlib.crc32(word.encode("utf-8"))


def encodable(text, codec):
    try:
        return text.encode(codec).decode(codec) == text
    except UnicodeError:
        return False


def is_hangul(char):
    return 0xAC00 <= ord(char) <= 0xD7A3


def is_katakana(char):
    return 0x30A1 <= ord(char) <= 0x30FA or char == "\u30FC"


def ipadic_words(root):
    """{word: weight} from mecab-ipadic, dictionary forms only (conjugated forms would drown
    the kanji in hiragana endings)."""
    words = collections.Counter()
    for path in sorted(glob.glob(os.path.join(root, "usr/share/mecab/dic/ipadic/*.csv"))):
        with open(path, encoding="euc_jp", errors="replace") as lines:
            for line in lines:
                fields = line.rstrip("\n").split(",")
                if len(fields) > 10 and fields[0] == fields[10]:
                    cost = max(int(fields[3]), IPADIC_MIN_COST)
                    words[fields[0]] += math.exp(-cost / IPADIC_COST_SCALE)
    return words


def essay_words(root):
    words = collections.Counter()
    with open(os.path.join(root, "usr/share/rime-data/essay.txt"), encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 2:
                words[fields[0]] += int(fields[1])
    return words


def unihan(root, name, fields_wanted):
    """{field: {character: [values]}} from one Unihan file."""
    found = {field: {} for field in fields_wanted}
    with bz2.open(os.path.join(root, "usr/share/unicode", name), "rt", encoding="utf-8") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 3 and fields[1] in found:
                found[fields[1]][chr(int(fields[0][2:], 16))] = fields[2].split()
    return found


def code_point(value):
    return chr(int(value.split("<")[0][2:], 16))


def simplified_forms(root):
    """{traditional character: [simplified characters]} from Unihan. A character that Unihan
    gives no simplified form but that is a variant of one that has one (爲 of 為, 裏 of 裡)
    takes that form, unless it is in GB 2312 itself."""
    variants = unihan(root, "Unihan_Variants.txt.bz2", ["kSimplifiedVariant", "kSemanticVariant"])
    simplified = {char: [code_point(v) for v in values] for char, values in variants["kSimplifiedVariant"].items()}
    semantic = {char: [code_point(v) for v in values] for char, values in variants["kSemanticVariant"].items()}
    forms = {}
    for char in set(simplified) | set(semantic):
        found = [form for form in simplified.get(char, []) if encodable(form, "gb2312")]
        if not found and not encodable(char, "gb2312"):
            for variant in semantic.get(char, []):
                found = [form for form in simplified.get(variant, [variant]) if encodable(form, "gb2312")]
                if found:
                    break
        if found:
            forms[char] = found
    return forms


def simplify(words, forms):
    """The words written in simplified characters; a character with several simplified forms
    shares its weight among them."""
    simplified = collections.Counter()
    for word, weight in words.items():
        spellings = [""]
        for char in word:
            choices = forms.get(char, [char])
            spellings = [spelling + choice for spelling in spellings for choice in choices][:4]
        for spelling in spellings:
            simplified[spelling] += weight / len(spellings)
    return simplified


def korean_readings(root, words):
    """The words of rime-essay read as Sino-Korean words, with their weights: every reading
    of every character, the weight shared among the readings."""
    readings = unihan(root, "Unihan_Readings.txt.bz2", ["kHangul"])["kHangul"]
    readings = {char: [value.split(":")[0] for value in values] for char, values in readings.items()}
    read = collections.Counter()
    for word, weight in words.items():
        if len(word) < 2 or not all(char in readings for char in word):
            continue
        spellings = [""]
        for char in word:
            spellings = [spelling + reading for spelling in spellings for reading in readings[char]][:8]
        for spelling in spellings:
            read[spelling] += weight / len(spellings)
    return read


def hunspell_nouns(root):
    """The spelling dictionary's nouns (flags 9, 10 and 25: counters and nouns that take
    particles)."""
    nouns = set()
    with open(os.path.join(root, "usr/share/hunspell/ko.dic"), encoding="utf-8") as lines:
        next(lines)
        for line in lines:
            stem, _, flags = line.strip().partition("/")
            word = unicodedata.normalize("NFC", stem)
            if word and flags in ("9", "10", "25"):
                nouns.add(word)
    return nouns


def catalogue_messages(path):
    """The translated messages of a gettext catalogue (.mo)."""
    with open(path, "rb") as catalogue:
        data = catalogue.read()
    order = "<" if struct.unpack_from("<I", data)[0] == 0x950412DE else ">"
    count, _, translations = struct.unpack_from(order + "3I", data, 8)
    messages = []
    for index in range(count):
        length, offset = struct.unpack_from(order + "2I", data, translations + 8 * index)
        messages.append(data[offset:offset + length].decode("utf-8", "replace"))
    return messages


def libreoffice_messages(root, language):
    """The messages of LibreOffice's user interface in the language."""
    messages = []
    pattern = "usr/lib/libreoffice/program/resource/%s/LC_MESSAGES/*.mo" % language
    for path in sorted(glob.glob(os.path.join(root, pattern))):
        messages.extend(catalogue_messages(path))
    return messages


def libreoffice_text(root):
    """LibreOffice's Korean running text: its help pages without their markup, and the messages
    of its user interface."""
    texts = []
    for path in sorted(glob.glob(os.path.join(root, "usr/share/libreoffice/help/ko/**/*.html"), recursive=True)):
        with open(path, encoding="utf-8", errors="replace") as page:
            texts.append(html.unescape(re.sub(r"<[^>]*>", " ", page.read())))
    texts.extend(libreoffice_messages(root, "ko"))
    return "\n".join(texts)


def hangul_runs(text, held_out):
    """{run: count} of the runs of Hangul syllables in the text, each cut where a held-out word
    stands, so that none of those words is counted."""
    longest = max(map(len, held_out))
    runs = collections.Counter()
    for run in re.findall("[\uAC00-\uD7A3]+", unicodedata.normalize("NFC", text)):
        start = 0
        at = 0
        while at < len(run):
            found = next((size for size in range(min(longest, len(run) - at), 1, -1) if run[at:at + size] in held_out), 0)
            if found:
                if at > start:
                    runs[run[start:at]] += 1
                at += found
                start = at
            else:
                at += 1
        if start < len(run):
            runs[run[start:]] += 1
    return runs


def skk_words(root):
    """{candidate: 1} for SKK's dictionary entries without okurigana."""
    words = {}
    with open(os.path.join(root, "usr/share/skk/SKK-JISYO.L"), encoding="euc_jp", errors="replace") as lines:
        for line in lines:
            reading, _, candidates = line.rstrip("\n").partition(" /")
            if line.startswith(";") or not reading or reading[-1].isascii():
                continue
            for candidate in candidates.split("/"):
                candidate = candidate.split(";")[0]
                if candidate and "(" not in candidate:
                    words[candidate] = 1
    return words


# Half-width katakana and the full-width characters that they stand for (U+FF66 to U+FF9D).
HALF_WIDTH_KANA = {unicodedata.normalize("NFKC", chr(code)): chr(code) for code in range(0xFF66, 0xFF9E)}
HALF_WIDTH_MARKS = {"\u3099": "\uFF9E", "\u309A": "\uFF9F"}


def half_width(word):
    """The word of katakana in half-width forms, a voiced kana as its kana and mark; None when
    it has another character, or one that has no half-width form."""
    forms = [HALF_WIDTH_KANA.get(char) or HALF_WIDTH_MARKS.get(char) for char in unicodedata.normalize("NFD", word)]
    return None if None in forms else "".join(forms)


def full_width(word):
    """The word of half-width katakana in full-width forms, a kana and its mark as one."""
    forms = {half: full for full, half in list(HALF_WIDTH_KANA.items()) + list(HALF_WIDTH_MARKS.items())}
    return unicodedata.normalize("NFC", "".join(forms[char] for char in word))


def half_width_words(root):
    """{word: count} of the runs of katakana in LibreOffice's Japanese messages, in half-width
    forms."""
    found = collections.Counter()
    text = unicodedata.normalize("NFC", "\n".join(libreoffice_messages(root, "ja")))
    for run in re.findall("[\u30A1-\u30FA\u30FC]+", text):
        form = half_width(run)
        if form:
            found[form] += 1
    return found


def chewing_words(root):
    """{phrase: frequency} from libchewing's dictionary: index_tree.dat is a tree of 8-byte
    nodes, and a leaf (key 0) holds the offset of its zero-terminated UTF-8 phrase in
    dictionary.dat and the phrase's frequency, as 24-bit little-endian numbers."""
    folder = os.path.join(root, "usr/share/libchewing")
    with open(os.path.join(folder, "dictionary.dat"), "rb") as data:
        phrases = data.read()
    with open(os.path.join(folder, "index_tree.dat"), "rb") as data:
        tree = data.read()
    words = {}
    for node in range(0, len(tree), 8):
        key, offset, frequency = struct.unpack_from("<H3s3s", tree, node)
        if key == 0:
            start = int.from_bytes(offset, "little")
            word = phrases[start:phrases.index(b"\0", start)].decode("utf-8")
            words[word] = max(words.get(word, 0), int.from_bytes(frequency, "little"))
    return words


def character_costs(words, codec):
    """{cost: characters} for the most frequent non-ASCII characters that the code page has."""
    counts = collections.Counter()
    for word, weight in words.items():
        for char in word:
            if ord(char) >= 0x80 and encodable(char, codec):
                counts[char] += weight
    total = sum(counts.values())
    bands = collections.defaultdict(str)
    for char, count in counts.most_common(MAX_CHARACTERS):
        cost = round(-2 * math.log2(count / total))
        if cost > MAX_COST:
            break
        bands[cost] += char
    return bands


def frequent_pairs(words, codec, count, keep=lambda pair: True):
    """The `count` most frequent pairs of non-ASCII characters next to each other in a word."""
    counts = collections.Counter()
    for word, weight in words.items():
        for pair in zip(word, word[1:]):
            pair = "".join(pair)
            if min(map(ord, pair)) >= 0x80 and keep(pair) and encodable(pair, codec):
                counts[pair] += weight
    return [pair for pair, _ in counts.most_common(count)]


def benchmark_words(words, codec, count=BENCHMARK_WORDS):
    """The `count` most frequent words of two or more characters that the code page can write
    and that have a non-ASCII character; words of equal weight in the order of their hash."""
    chosen = []
    for word, _ in sorted(words.items(), key=lambda item: (-item[1], hash_of(item[0]), item[0])):
        if len(word) > 1 and " " not in word and max(map(ord, word)) >= 0x80 and encodable(word, codec):
            chosen.append(word)
            if len(chosen) == count:
                break
    return chosen


def is_cjk(char):
    return 0x3040 <= ord(char) <= 0x30FF or 0x4E00 <= ord(char) <= 0x9FFF or is_hangul(char)


def unpaired_cost(words, pairs):
    """What two CJK characters next to each other cost beyond their own costs when the table
    lacks their pair: -log2 of the share of such pairs in words that the table was not counted
    from (the next words after the benchmark's), in half bits; 0 for a language without pairs."""
    if not pairs:
        return 0
    pairs = set(pairs)
    adjacent = [a + b for word in words for a, b in zip(word, word[1:]) if is_cjk(a) and is_cjk(b)]
    missing = sum(pair not in pairs for pair in adjacent)
    return round(-2 * math.log2(missing / len(adjacent)))


def wide_literal(text):
    """A C++ wide string literal; the file is UTF-8, so the characters stay readable."""
    return 'L"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_literal(out, declaration, text, width=40):
    """`declaration = text;` with the text cut into lines of about `width` characters, at spaces
    where it has them."""
    out.write(declaration + " =\n")
    while len(text) > width:
        cut = text.rfind(" ", 0, width) + 1 or width
        out.write("    %s\n" % wide_literal(text[:cut]))
        text = text[cut:]
    out.write("    %s;\n\n" % wide_literal(text))


def grouped_pairs(pairs):
    """The pairs as one text: per first character, that character and then every second
    character that follows it, the groups separated by spaces."""
    groups = collections.defaultdict(str)
    for pair in pairs:
        groups[pair[0]] += pair[1]
    return " ".join(first + seconds for first, seconds in sorted(groups.items()))


def main():
    with tempfile.TemporaryDirectory() as folder:
        root, versions = fetch(folder)
        essay = essay_words(root)
        forms = simplified_forms(root)
        simplified = simplify(essay, forms)
        # Sorted, so that every run counts the words in the same order.
        nouns = sorted(hunspell_nouns(root))
        held_out = [word for word in nouns if hash_of(word) % 10 == 0]
        korean = dict.fromkeys((word for word in nouns if hash_of(word) % 10 != 0), 1)
        sino_korean = korean_readings(root, essay)
        runs = hangul_runs(libreoffice_text(root), set(held_out))
        scale = KOREAN_TEXT_SHARE * sum(korean.values()) / sum(len(run) * count for run, count in runs.items())
        korean_text = collections.Counter(korean)
        for run, count in runs.items():
            korean_text[run] += count * scale
        chewing = chewing_words(root)
        ipadic = ipadic_words(root)
        katakana_pairs = frequent_pairs(ipadic, "cp932", KATAKANA_PAIRS, lambda pair: all(map(is_katakana, pair)))

        tables = [
            ("Japanese", character_costs(ipadic, "cp932"), []),
            ("Simplified", character_costs(simplified, "gbk"), frequent_pairs(simplified, "gbk", CHINESE_PAIRS)),
            ("Traditional", character_costs(essay, "cp950"), frequent_pairs(essay, "cp950", CHINESE_PAIRS)),
            ("Korean", character_costs(korean_text, "cp949"),
             frequent_pairs(korean, "cp949", KOREAN_PAIRS) +
             frequent_pairs(sino_korean, "cp949", SINO_KOREAN_PAIRS, lambda pair: all(map(is_hangul, pair)))),
        ]
        # The benchmark's words per table (the words of half-width katakana for the katakana
        # pairs): the first ones for the benchmark, the next ones for what a pair that the table
        # lacks costs.
        samples = [
            ("Japanese", skk_words(root), "cp932", "Japanese"),
            ("HalfWidth", half_width_words(root), "cp932", "Katakana"),
            ("Simplified", simplify(chewing, forms), "gbk", "Simplified"),
            ("Traditional", chewing, "cp950", "Traditional"),
            ("Korean", dict.fromkeys(held_out, 1), "cp949", "Korean"),
        ]
        pairs_of = {name: pairs for name, _, pairs in tables}
        pairs_of["Katakana"] = katakana_pairs
        words = []
        unpaired = {}
        for name, sample, codec, table in samples:
            chosen = benchmark_words(sample, codec, 2 * BENCHMARK_WORDS)
            words.append((name, chosen[:BENCHMARK_WORDS]))
            rest = chosen[BENCHMARK_WORDS:]
            if table == "Katakana":
                rest = [full_width(word) for word in rest]
            unpaired[table] = unpaired_cost(rest, pairs_of[table])
    sources = ", ".join("%s %s" % (package, versions[package]) for package in PACKAGES)

    with open(os.path.join(HERE, "CharFrequency.inc"), "w", encoding="utf-8", newline="\n") as out:
        out.write("// Made by guess/make_frequency_table.py from %s;\n// do not edit.\n" % sources)
        out.write("// Per language, its most frequent characters grouped by cost (-log2 of the character's\n"
                  "// share of the language's non-ASCII text, in half bits), and its frequent pairs of\n"
                  "// characters: per first character, that character and the characters that follow it,\n"
                  "// and what two characters whose pair is not there cost beyond their own costs.\n\n")
        for name, bands, pairs in tables:
            out.write("const CostBand k%sCosts[] = {\n" % name)
            for cost in sorted(bands):
                chars = bands[cost]
                pieces = [wide_literal(chars[start:start + 40]) for start in range(0, len(chars), 40)]
                out.write("    {%d, %s},\n" % (cost, "\n        ".join(pieces)))
            out.write("};\n\n")
            write_literal(out, "const wchar_t k%sPairs[]" % name, grouped_pairs(sorted(set(pairs))))
            out.write("const int k%sUnpaired = %d;\n\n" % (name, unpaired[name]))
            print("%s: %d characters, %d pairs, %d for a pair not among them" %
                  (name, sum(map(len, bands.values())), len(set(pairs)), unpaired[name]), file=sys.stderr)
        out.write("// Pairs of katakana, which names in half-width katakana are read with.\n")
        write_literal(out, "const wchar_t kKatakanaPairs[]", grouped_pairs(sorted(set(katakana_pairs))))
        out.write("const int kKatakanaUnpaired = %d;\n" % unpaired["Katakana"])
        print("Katakana: %d pairs, %d for a pair not among them" % (len(set(katakana_pairs)), unpaired["Katakana"]),
              file=sys.stderr)

    with open(os.path.join(HERE, "..", "bench", "GuessWords.inc"), "w", encoding="utf-8", newline="\n") as out:
        out.write("// Made by guess/make_frequency_table.py from %s;\n// do not edit.\n" % sources)
        out.write("// Per language, words that guess/CharFrequency.inc was not counted from, one space\n"
                  "// between words.\n\n")
        for name, chosen in words:
            write_literal(out, "const wchar_t k%sWords[]" % name, " ".join(chosen))


if __name__ == "__main__":
    main()
