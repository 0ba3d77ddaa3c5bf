#!/usr/bin/env python3
"""Checks the layering of the program's libraries.

The build writes, for each layer target, lowest first, its files (see the end of
src/CMakeLists.txt), so a new file is classified by the target it is added to:

    target <index> <name> <sql|nosql> <source dir>
    <file, relative to the source dir or absolute>
    ...

Two checks, each failing with file:line and a reason:
  sql      no file of a "nosql" target holds an SQL statement: a string literal (adjacent
           literals joined, as the compiler joins them) with SELECT ... FROM, INSERT INTO,
           UPDATE ... SET or DELETE FROM, or one that opens a statement built from pieces
           ("SELECT *", "SELECT DISTINCT", a bare "SELECT"); letter case does not matter.
           Calls of the dialect's SQL helpers (forUpdate(), dialect().like(...), ...) count too.
  include  no file includes a header of a higher layer, and every header of the source tree
           that a layer file includes belongs to some layer.

Exit status 0 when both pass, 1 when something is found, 2 on bad input.
"""

import argparse
import os
import re
import sys

# ---------------------------------------------------------------------------------------------
# Files of the SQL-free layers that may hold SQL all the same (paths from the repository root).
# Keep it empty: SQL belongs in the core library, where it is tested without widgets.
SQL_ALLOWED_FOR_NOW = []
# ---------------------------------------------------------------------------------------------

STATEMENT_PATTERNS = [
    re.compile(r"\bselect\b.*\bfrom\b", re.I | re.S),
    re.compile(r"\binsert\s+into\b", re.I),
    re.compile(r"\bupdate\s+\S+\s+set\b", re.I),
    re.compile(r"\bdelete\s+from\b", re.I),
    re.compile(r"^\s*select(\s*$|\s+(\*|distinct\b))", re.I),
]
DIALECT_CALL = re.compile(
    r"\bforUpdate\s*\(|\bdialect\s*\(\s*\)\s*(\.|->)\s*(like|asText|dayOf|limit|forUpdate|foldedName)\s*\("
)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx")


class Layer:
    def __init__(self, index, name, sql_free, files):
        self.index = index
        self.name = name
        self.sql_free = sql_free
        self.files = files


def read_layers(path):
    layers = []
    with open(path, encoding="utf-8") as f:
        current_dir = None
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line:
                continue
            if line.startswith("target "):
                parts = line.split(" ", 4)
                if len(parts) != 5 or parts[3] not in ("sql", "nosql"):
                    raise ValueError(f"{path}:{number}: expected 'target <index> <name> <sql|nosql> <dir>'")
                current_dir = parts[4]
                layers.append(Layer(int(parts[1]), parts[2], parts[3] == "nosql", []))
            elif not layers:
                raise ValueError(f"{path}:{number}: a file before the first target line")
            else:
                layers[-1].files.append(os.path.normpath(os.path.join(current_dir, line)))
    return layers


def char_literal_starts(text, i):
    """Whether the quote at i opens a character literal rather than separating digits."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] == "_"):
        j -= 1
    return text[j:i] in ("", "u8", "u", "U", "L")


def literals_and_code(text):
    """Splits C++ source into string literals and code, without comments.

    Returns (literals, code): literals as (line, text) with adjacent literals joined, and the
    code with every literal and comment blanked out (newlines kept, so lines still count).
    """
    literals = []
    code = []
    i, n, line = 0, len(text), 1
    pending = None  # [line, text] of the literal being joined with its neighbours
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            code.append("\n" * text.count("\n", i, end))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        plain = re.match(r'(?:u8|u|U|L)?"', text[i:i + 3])
        if (raw or plain) and (c == '"' or i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            start_line = line
            if raw:
                closing = ")" + raw.group(1) + '"'
                body_start = i + raw.end()
                end = text.find(closing, body_start)
                end = n if end < 0 else end
                value = text[body_start:end]
                i = min(n, end + len(closing))
            else:
                j = i + plain.end()
                chars = []
                while j < n and text[j] != '"' and text[j] != "\n":
                    if text[j] == "\\" and j + 1 < n:
                        chars.append(text[j:j + 2])
                        j += 2
                    else:
                        chars.append(text[j])
                        j += 1
                value = "".join(chars)
                i = j + 1
            line += value.count("\n")
            code.append("\n" * value.count("\n"))
            if pending is not None:
                pending[1] += value
            else:
                pending = [start_line, value]
            continue
        if c == "'" and not char_literal_starts(text, i):
            code.append(c)  # a digit separator: 1'000
            i += 1
            continue
        if c == "'":
            # A character literal: skipped whole, so '"' opens no string.
            j = i + 1
            while j < n and text[j] != "'" and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if not c.isspace() and pending is not None:
            literals.append(tuple(pending))
            pending = None
        if c == "\n":
            line += 1
        code.append(c)
        i += 1
    if pending is not None:
        literals.append(tuple(pending))
    return literals, "".join(code)


def sql_findings(path, text):
    literals, code = literals_and_code(text)
    found = []
    for line, value in literals:
        if any(p.search(value) for p in STATEMENT_PATTERNS):
            shown = " ".join(value.split())
            found.append((line, f"SQL statement in a layer without SQL: \"{shown[:60]}\""))
    for number, code_line in enumerate(code.split("\n"), 1):
        m = DIALECT_CALL.search(code_line)
        if m:
            found.append((number, f"SQL dialect helper in a layer without SQL: {m.group(0).strip()}"))
    return found


def relative(path, root):
    return os.path.relpath(path, root).replace(os.sep, "/")


def check(layers, root, include_dirs, allowed):
    """Returns (problems, notes)."""
    problems = []
    owner = {}
    source_dirs = [os.path.normpath(d) for d in include_dirs]

    def ours(path):
        return any(path.startswith(d + os.sep) for d in source_dirs)

    for layer in layers:
        for f in filter(ours, layer.files):
            if f in owner and owner[f] is not layer:
                problems.append(f"{relative(f, root)}: in two layers, {owner[f].name} and {layer.name}")
            owner.setdefault(f, layer)
    allowed = {os.path.normpath(os.path.join(root, a)) for a in allowed}
    allowed_with_sql = set()

    for layer in layers:
        for f in sorted(layer.files):
            if not ours(f) or not f.endswith(SOURCE_SUFFIXES) or not os.path.isfile(f):
                continue  # generated into the build tree, or not C++
            with open(f, encoding="utf-8") as handle:
                text = handle.read()
            shown = relative(f, root)

            if layer.sql_free:
                findings = sql_findings(f, text)
                if f in allowed:
                    if findings:
                        allowed_with_sql.add(f)
                else:
                    problems += [f"{shown}:{line}: {message}" for line, message in findings]

            for number, source_line in enumerate(text.split("\n"), 1):
                m = INCLUDE.match(source_line)
                if not m:
                    continue
                candidates = [os.path.join(os.path.dirname(f), m.group(1))]
                candidates += [os.path.join(d, m.group(1)) for d in source_dirs]
                target = next((os.path.normpath(c) for c in candidates if os.path.isfile(c)), None)
                if target is None:
                    continue  # not ours: a generated or system header
                header_layer = owner.get(target)
                if header_layer is None:
                    problems.append(f"{shown}:{number}: includes {m.group(1)}, which belongs to no layer target")
                elif header_layer.index > layer.index:
                    problems.append(
                        f"{shown}:{number}: {layer.name} includes {m.group(1)} of the higher layer {header_layer.name}"
                    )

    notes = [
        f"{relative(a, root)}: allowed SQL for now, but no SQL statement found in an SQL-free layer: "
        "it can come off SQL_ALLOWED_FOR_NOW"
        for a in sorted(allowed - allowed_with_sql)
    ]
    return problems, notes


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--layers", required=True, help="the file the build writes (build/layers.txt)")
    parser.add_argument("--root", required=True, help="the repository root")
    parser.add_argument("--include-dir", action="append", help="where quoted includes are found (default: ROOT/src)")
    parser.add_argument(
        "--allow",
        action="extend",
        nargs="*",
        help="files allowed to hold SQL for now (replace the built-in list; none when given alone)",
    )
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    include_dirs = [os.path.abspath(d) for d in (args.include_dir or [os.path.join(root, "src")])]
    try:
        layers = read_layers(args.layers)
    except (OSError, ValueError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    if not layers:
        print("check_layers: no layers listed", file=sys.stderr)
        return 2
    problems, notes = check(layers, root, include_dirs, SQL_ALLOWED_FOR_NOW if args.allow is None else args.allow)
    for p in problems:
        print(p)
    for note in notes:
        print("note: " + note)
    checked = sum(len(layer.files) for layer in layers)
    print(
        f"check_layers: {len(problems)} problem(s) in {checked} files of "
        + " < ".join(layer.name for layer in sorted(layers, key=lambda layer: layer.index))
    )
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
