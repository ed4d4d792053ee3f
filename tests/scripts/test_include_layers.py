#!/usr/bin/env python3
"""The include-direction check: the real tree passes, and every kind of wrong include is caught."""
import contextlib
import importlib.util
import io
import os
import tempfile
import unittest
from types import SimpleNamespace

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "include_layers.py")
_spec = importlib.util.spec_from_file_location("include_layers", SCRIPT)
include_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(include_layers)


def check(src):
    """The script's exit code and output, run in this process (a process per case only adds time)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        rc = include_layers.main([src])
    return SimpleNamespace(returncode=rc, stdout=out.getvalue())


class IncludeLayers(unittest.TestCase):
    def test_the_source_tree_keeps_its_layers(self):
        r = check(os.path.join(ROOT, "src"))
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_planted_includes(self):
        # (file, include as written, caught)
        cases = [
            ("model/catalogue.cpp", '"serverlink/serverlink.h"', True),   # upward
            ("model/catalogue.cpp", "<serverlink/serverlink.h>", True),   # upward, angled
            ("calc/Formel.cpp", '"output/pagewriter.h"', True),           # upward, one layer
            ("calc/Formel.cpp", "<output/pagewriter.h>", True),
            ("protocol/rechte.cpp", '"calc/Formel.h"', True),             # sideways below the features
            ("server/handler.cpp", '"serverlink/serverlink.h"', True),    # the server knows no client
            ("server/handler.cpp", '"session/auswahl.h"', True),
            ("server/handler.cpp", "<session/auswahl.h>", True),
            ("graphics/grafikdaten.cpp", '"reports/period/statistik.h"', True),  # feature to feature
            ("graphics/grafikdaten.cpp", "<reports/period/statistik.h>", True),
            ("reports/annual/jahresseite.cpp", '"reports/monthly/monatsauswertung.h"', True),
            ("logbook/ui/tform1.cpp", '"graphics/ui/grafikmenue.h"', True),      # the window knows no feature
            ("graphics/ui/grafikmenue.cpp", '"logbook/ui/tform1.h"', True),      # a feature knows no window above
            ("export/textexport.cpp", '"export/ui/exp.h"', True),                # logic includes a window
            ("export/textexport.cpp", "<export/ui/exp.h>", True),
            ("session/auswahl.cpp", '"session/ui/auswahlseite.h"', True),
            ("newfolder/x.cpp", '"model/helpers.h"', True),                      # a folder outside the table
            ("model/catalogue.cpp", '"../serverlink/serverlink.h"', True),       # past the include roots
            ("reports/monthly/moprt.cpp", '"../annual/jahresseite.h"', True),
            ("graphics/ui/JGra.cpp", '"session/ui/hauptfenster.h"', False),      # downward, windows
            ("graphics/ui/JGra.cpp", "<session/ui/hauptfenster.h>", False),
            ("reports/monthly/moprt.cpp", '"calc/stufen.h"', False),
            ("server/handler.cpp", '"protocol/TCP_Defs.h"', False),
            ("server/handler.cpp", "<protocol/TCP_Defs.h>", False),
            ("app/menues.cpp", '"graphics/ui/grafikmenue.h"', False),            # the program composes
            ("editors/aqs.cpp", '"editors/bemerkungen.h"', False),               # its own folder
            ("model/catalogue.cpp", "<sys/socket.h>", False),                    # not the project's
            ("model/catalogue.cpp", "<QtCore/qstring.h>", False),
        ]
        for path, include, caught in cases:
            with self.subTest(path=path, include=include), tempfile.TemporaryDirectory() as src:
                os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(f"#include {include}\n")
                r = check(src)
                self.assertEqual(r.returncode != 0, caught, r.stdout)
                if caught:
                    self.assertIn(f"src/{path}:1: #include {include}", r.stdout)


if __name__ == "__main__":
    unittest.main()
