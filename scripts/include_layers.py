#!/usr/bin/env python3
"""Checks that every #include "…" or <…> under src/ points down the layers or stays in its own folder.

    scripts/include_layers.py [SRC_DIR]      # exit 1 and one line per offending include
    scripts/include_layers.py --graph [SRC]  # includes per pair of folders, for reviews

A folder's ui/ subfolder belongs to the folder; logic never includes a window (a header under a
ui/ folder), windows may include the windows of the folders they may include. An angled include
counts when it names one of the project's folders (<model/catalogue.h>), not a system or library
header (<sys/socket.h>, <QString>).

The build enforces the layers as well (each library sees only its own and the lower layers'
headers, src/CMakeLists.txt); this check adds the finer rules within a layer and names the line.
"""
import os
import re
import sys
from collections import Counter

FEATURES = ["reports/monthly", "reports/annual", "reports/period", "graphics", "comparison",
            "regulatory", "export", "editors"]
BELOW_FEATURES = {"model", "protocol", "calc", "output", "serverlink", "session"}

# Which folders a folder may include besides itself.
ALLOWED = {
    "model": set(),
    "protocol": {"model"},
    "calc": {"model"},
    "output": {"model", "calc"},
    "serverlink": {"model", "protocol"},
    "session": {"model", "protocol", "calc", "output", "serverlink"},
    "logbook": set(BELOW_FEATURES),
    "server": {"model", "protocol", "calc"},
    "app": None,  # composes the programs: may include anything
}
for f in FEATURES:
    ALLOWED[f] = set(BELOW_FEATURES)

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')


def folder_of(path):
    """'reports/monthly/ui/moprt.h' -> ('reports/monthly', True)"""
    parts = path.split("/")[:-1]
    ui = "ui" in parts
    parts = [p for p in parts if p != "ui"]
    if parts[:1] == ["reports"]:
        return "/".join(parts[:2]), ui
    return (parts[0] if parts else ""), ui


def includes(src):
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for no, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quoted, angled = m.group(1), m.group(2)
                    if quoted and "/" in quoted:
                        yield rel, no, quoted, '"{}"'
                    elif angled and folder_of(angled)[0] in ALLOWED:
                        yield rel, no, angled, "<{}>"


def problem(rel, inc):
    # A path relative to the including file would reach past the include roots the build gives
    # each layer.
    if ".." in inc.split("/"):
        return "include not written from src/"
    here, here_ui = folder_of(rel)
    there, there_ui = folder_of(inc)
    if here not in ALLOWED:
        return f"folder {here or '.'} is not in the table of layers"
    if there_ui and not here_ui and here != "app":
        return "logic includes a window"
    if there == here:
        return None
    allowed = ALLOWED[here]
    if allowed is not None and there not in allowed:
        return f"{here} may not include {there}"
    return None


def main(argv):
    graph = "--graph" in argv
    args = [a for a in argv if a != "--graph"]
    src = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "src")
    if graph:
        edges = Counter()
        for rel, _, inc, _ in includes(src):
            a, b = folder_of(rel)[0], folder_of(inc)[0]
            if a != b:
                edges[(a, b)] += 1
        for (a, b), n in sorted(edges.items()):
            print(f"{a:16} -> {b:16} {n}")
        return 0
    bad = [(rel, no, form.format(inc), why) for rel, no, inc, form in includes(src) if (why := problem(rel, inc))]
    for rel, no, inc, why in bad:
        print(f"src/{rel}:{no}: #include {inc}: {why}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
