#!/usr/bin/env python3
"""Text to speak: the messages of gettext catalogues (msgunfmt's output on standard input) as lines
of three words or more, without option names, format codes or file names, up to about WORDS words.
FIELD msgstr takes the translations, msgid the original (English) messages.
   msgunfmt X.mo | text.py WORDS FIELD"""
import re
import sys

limit, field = int(sys.argv[1]), sys.argv[2]
words, text = 0, []


def take(message):
    global words
    for line in message.split("\\n"):
        line = re.sub(r"%[-#0-9.*lhzjqt]*[a-zA-Z]", " ", line)
        line = re.sub(r"^\s*(-\w,?\s+)?(--[\w-]+(\[?=[\w-]+\]?)?,?\s+)*", "", line)
        line = re.sub(r"\S*[/\\@<>\[\]{}=_|`~$#]\S*", " ", line)
        line = " ".join(re.sub(r"[()*\"]", " ", line).split())
        n = len(line.split())
        if n >= 3 and words < limit:
            text.append(line if line[-1] in ".!?:;" else line + ".")
            words += n


current, header = None, True
for line in sys.stdin.read().split("\n"):
    if line.startswith("msgid "):
        header = line.strip() == 'msgid ""'
    if line.startswith("msgid ") or line.startswith("msgstr "):
        if current:
            take(current)
        current = None
        if not header and line.startswith(field + " "):
            current = line[len(field) + 1:].strip()[1:-1]
    elif line.startswith('"') and current is not None:
        current += line[1:-1]
    else:
        if current:
            take(current)
        current = None
if current:
    take(current)
print("\n".join(text))
