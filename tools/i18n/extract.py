#!/usr/bin/env python3
"""Writes content/locale/tuktuk.pot: every English text the game shows.

  tools/i18n/extract.py [--seen FILE...]

Texts come from the content (every Text component of every scene, level and prefab) and from
the texts the game builds while it runs, which `print layout` records when TUKTUK_TEXTS_SEEN
names a file (tests/layout/check_layout.py walks every screen that way). Digits become numbered
placeholders ({0}, {1}...), as the game looks them up: "TARGET: 40/100" is "TARGET: {0}/{1}".
Then `msgmerge --update content/locale/LANG.po content/locale/tuktuk.pot` brings each
translation up to date (docs/translating.md)."""
import glob
import json
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")


def pattern(text):
    n = [0]

    def sub(m):
        if m.group(0).startswith("<"):
            return m.group(0)
        n[0] += 1
        return "{%d}" % (n[0] - 1)
    return re.sub(r"<[^>]*>|\d+", sub, text)


def shown_texts(j, out, where):
    if isinstance(j, dict):
        if j.get("type") == "Text":
            t = j.get("fields", {}).get("text")
            if isinstance(t, str):
                out.setdefault(pattern(t), set()).add(where)
        if j.get("type") == "DeviceText":
            # The controls named for each input; the Text shows one of them at a time.
            for key in ("keyboard", "pad", "touch"):
                t = j.get("fields", {}).get(key)
                if isinstance(t, str):
                    out.setdefault(pattern(t), set()).add(where)
        for v in j.values():
            shown_texts(v, out, where)
    elif isinstance(j, list):
        for v in j:
            shown_texts(v, out, where)


# Symbols written with letters: the pause button's bars, a close cross.
SYMBOLS = {"II", "X"}


def worth(text):
    # Texts with no word in them ("2600/-", "+{0}") need no translation.
    letters = re.sub(r"\{\d+\}|<[^>]*>", "", text)
    return text not in SYMBOLS and re.search(r"[A-Za-z]{2,}", letters) is not None


def po_quote(s):
    s = s.replace("\\", "\\\\").replace('"', '\\"')
    parts = s.split("\n")
    if len(parts) == 1:
        return '"%s"' % parts[0]
    lines = ['""'] + ['"%s\\n"' % p for p in parts[:-1]] + (['"%s"' % parts[-1]] if parts[-1] else [])
    return "\n".join(lines)


# Texts the game's code sets on screen (not in any scene file): the graphics levels, the
# language button's names, and the like. Keep this list in step with the code.
CODE_TEXTS = [
    "LOW", "MEDIUM", "HIGH",                      # game/menus/graphics_settings.cpp
    "English", "Español",                         # game/menus/language_settings.cpp
    "FREE SPIN READY", "NEXT FREE SPIN IN {0}h {1}m",  # platform/prize_wheel/prize_wheel.cpp
    "CLOSE (NO REWARD)",                          # platform/ads/ui_surface.cpp
]


def main(argv):
    texts = {}
    for t in CODE_TEXTS:
        texts.setdefault(t, set()).add("(set by the code)")
    for f in sorted(glob.glob(os.path.join(CONTENT, "**", "*.json"), recursive=True)):
        rel = os.path.relpath(f, ROOT)
        try:
            shown_texts(json.load(open(f, encoding="utf-8")), texts, rel)
        except ValueError as e:
            sys.exit("%s: %s" % (rel, e))
    seen = [a for a in argv if a != "--seen"]
    for f in seen:
        for line in open(f, encoding="utf-8"):
            t = json.loads(line)
            texts.setdefault(pattern(t), set()).add("(shown while playing)")
    out = ['msgid ""', 'msgstr ""', '"Project-Id-Version: tuktuk-town\\n"',
           '"Content-Type: text/plain; charset=UTF-8\\n"', '"Content-Transfer-Encoding: 8bit\\n"', ""]
    for t in sorted(t for t in texts if worth(t)):
        where = sorted(texts[t])
        out.append("#: " + " ".join(where[:3]))
        if re.search(r"\{\d+\}", t):
            out.append("#. {N}: a number the game fills in")
        out.append("msgid " + po_quote(t))
        out.append('msgstr ""')
        out.append("")
    path = os.path.join(CONTENT, "locale", "tuktuk.pot")
    with open(path, "w", encoding="utf-8") as fh:
        fh.write("# The English texts of Tuk-Tuk Town, made by tools/i18n/extract.py: do not edit.\n")
        fh.write("\n".join(out))
    print("%s: %d texts" % (os.path.relpath(path, ROOT), sum(1 for t in texts if worth(t))))


main(sys.argv[1:])
