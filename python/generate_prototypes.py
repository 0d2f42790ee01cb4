#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes krevlin/_prototypes.py: for every exported function, its C
prototype and the first sentence of its header's description, which become
the docstrings of krevlin.capi. Run it after a header's declaration or
description changes; a test fails until the committed module is the one
this script writes from the headers.

    /usr/bin/python3 python/generate_prototypes.py [INCLUDE_DIR] [OUTPUT]
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

_DECL = re.compile(r"/\*\*((?:(?!\*/).)*)\*/\s*KREVLIN_API\s+(.*?)\s*KREVLIN_NOEXCEPT\s*;", re.S)


def first_sentence(comment):
    """The first sentence of a doc comment's text (before any @ tag)."""
    lines = []
    for line in comment.splitlines():
        line = line.strip().lstrip("*").strip()
        if line.startswith("@"):
            break
        if not line and lines:
            break
        if line:
            lines.append(line)
    text = " ".join(" ".join(lines).split())
    # A sentence ends at a full stop (not the '..' of a range, not "e.g.")
    # followed by a blank or the end.
    m = re.match(r"(.+?[^.\s]\.)(?=\s|$)", text)
    return m.group(1) if m else text


def declarations(include_dir):
    """(header, name, prototype, doc comment) of every exported function
    declared in the headers of include_dir, in header order."""
    for fname in sorted(os.listdir(include_dir)):
        if not fname.endswith(".h"):
            continue
        with open(os.path.join(include_dir, fname)) as f:
            text = f.read()
        for m in _DECL.finditer(text):
            decl = " ".join(m.group(2).split()).replace("( ", "(").replace(" )", ")")
            name = re.search(r"(\w+)\s*\(", decl).group(1)
            yield fname, name, decl, m.group(1)


def prototypes(include_dir):
    """{name: (prototype, description, header)} of every exported function."""
    found = {}
    for fname, name, decl, comment in declarations(include_dir):
        found[name] = (decl, first_sentence(comment), fname)
    return found


def module_text(include_dir):
    out = ["# SPDX-License-Identifier: BSD-3-Clause",
           '"""The C prototype and one-line description of every exported function, from',
           "the headers (written by python/generate_prototypes.py; a test holds it to the",
           'headers). krevlin.capi gives them to its functions as docstrings."""',
           "",
           "PROTOTYPES = {"]
    for name, (decl, text, fname) in sorted(prototypes(include_dir).items()):
        out.append("    %r: (" % name)
        out.append("        %r," % decl)
        out.append("        %r," % text)
        out.append("        %r)," % fname)
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    include_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "src")
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "krevlin", "_prototypes.py")
    with open(output, "w") as f:
        f.write(module_text(include_dir))


if __name__ == "__main__":
    main()
