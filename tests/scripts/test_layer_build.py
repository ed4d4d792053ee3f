#!/usr/bin/env python3
"""The build itself refuses an include that points up the layers or sideways: a translation unit
with a planted include, compiled with the real flags of a file of the including folder (taken from
compile_commands.json), fails; the same include from a folder allowed to see it builds.

    tests/scripts/test_layer_build.py BUILD_DIR
"""
import glob
import json
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SRC = os.path.join(ROOT, "src")
BUILD = None


def compile_flags(folder):
    """The compiler call of a source file directly in src/<folder>, without its input and outputs."""
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    want = os.path.join(SRC, folder)
    for e in sorted(entries, key=lambda e: e["file"]):
        if os.path.dirname(os.path.normpath(e["file"])) != want:
            continue
        args = shlex.split(e["command"]) if "command" in e else list(e["arguments"])
        if os.path.basename(args[0]).startswith("ccache"):
            args = args[1:]
        kept, skip = [], False
        for a in args[:-1] if args[-1] == e["file"] else args:
            if skip:
                skip = False
            elif a in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif a not in ("-c", "-MD", "-MMD") and os.path.normpath(os.path.join(e["directory"], a)) != e["file"]:
                kept.append(a)
        return kept, e["directory"]
    raise AssertionError(f"no compiled file in src/{folder}")


def some_header(folder):
    """A header of src/<folder>, as an include rooted at src/."""
    headers = sorted(glob.glob(os.path.join(SRC, folder, "*.h")))
    if not headers:
        raise AssertionError(f"no header in src/{folder}")
    return f"{folder}/{os.path.basename(headers[0])}"


def compile_with(folder, line):
    flags, cwd = compile_flags(folder)
    with tempfile.TemporaryDirectory() as tmp:
        tu = os.path.join(tmp, "planted.cpp")
        with open(tu, "w", encoding="utf-8") as f:
            f.write(line + "\nint planted();\n")
        return subprocess.run(flags + ["-fsyntax-only", tu], cwd=cwd, capture_output=True, text=True)


class LayerBuild(unittest.TestCase):
    def test_planted_includes(self):
        # (folder of the including file, folder of the included header, builds)
        cases = [
            ("model", "serverlink", False),          # upward
            ("calc", "output", False),               # upward, one layer
            ("calc", "protocol", False),             # sideways below the features
            ("session", "logbook", False),           # the session knows no feature
            ("server", "serverlink", False),         # the server knows no client
            ("server", "session", False),
            ("graphics", "reports/period", False),   # feature to feature
            ("reports/annual", "reports/monthly", False),
            ("export", "export/ui", False),          # logic includes its own window
            ("session", "session/ui", False),
            ("logbook/ui", "graphics/ui", False),    # the main window knows no feature's window
            ("graphics/ui", "logbook/ui", False),
            ("app/report", "reports/monthly/ui", False),  # tarolog-report links no window
            ("session", "model", True),              # downward
            ("server", "calc", True),
            ("graphics", "session", True),
            ("export/ui", "export", True),           # a window its own logic
            ("graphics/ui", "session/ui", True),     # a window the windows below
            ("app", "logbook/ui", True),             # the program composes
        ]
        for here, there, builds in cases:
            header = some_header(there)
            for form in ('"{}"', "<{}>"):
                line = "#include " + form.format(header)
                with self.subTest(here=here, include=line):
                    r = compile_with(here, line)
                    if builds:
                        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
                    else:
                        self.assertNotEqual(r.returncode, 0, f"src/{here} compiled {line}")
                        # Refused for the include, not for anything else.
                        self.assertIn(header, r.stderr)
                        self.assertIn("No such file or directory", r.stderr)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    unittest.main()
