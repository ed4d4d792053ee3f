#!/usr/bin/env python3
"""The include-direction check: the real tree passes, and every kind of wrong include is caught."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "include_layers.py")


def check(src):
    return subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)


class IncludeLayers(unittest.TestCase):
    def test_the_source_tree_keeps_its_layers(self):
        r = check(os.path.join(ROOT, "src"))
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_planted_includes(self):
        # (file, include, caught)
        cases = [
            ("model/catalogue.cpp", "serverlink/serverlink.h", True),   # upward
            ("calc/Formel.cpp", "output/pagewriter.h", True),           # upward, one layer
            ("protocol/rechte.cpp", "calc/Formel.h", True),             # sideways below the features
            ("server/handler.cpp", "serverlink/serverlink.h", True),    # the server knows no client
            ("server/handler.cpp", "session/auswahl.h", True),
            ("graphics/grafikdaten.cpp", "reports/period/statistik.h", True),  # feature to feature
            ("reports/annual/jahresseite.cpp", "reports/monthly/monatsauswertung.h", True),
            ("logbook/ui/tform1.cpp", "graphics/ui/grafikmenue.h", True),      # the window knows no feature
            ("graphics/ui/grafikmenue.cpp", "logbook/ui/tform1.h", True),      # a feature knows no window above
            ("export/textexport.cpp", "export/ui/exp.h", True),                # logic includes a window
            ("session/auswahl.cpp", "session/ui/auswahlseite.h", True),
            ("newfolder/x.cpp", "model/helpers.h", True),                      # a folder outside the table
            ("graphics/ui/JGra.cpp", "session/ui/hauptfenster.h", False),      # downward, windows
            ("reports/monthly/moprt.cpp", "calc/stufen.h", False),
            ("server/handler.cpp", "protocol/TCP_Defs.h", False),
            ("app/menues.cpp", "graphics/ui/grafikmenue.h", False),            # the program composes
            ("editors/aqs.cpp", "editors/bemerkungen.h", False),               # its own folder
        ]
        for path, include, caught in cases:
            with self.subTest(path=path, include=include), tempfile.TemporaryDirectory() as src:
                os.makedirs(os.path.join(src, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(f'#include "{include}"\n')
                r = check(src)
                self.assertEqual(r.returncode != 0, caught, r.stdout)
                if caught:
                    self.assertIn(f'src/{path}:1: #include "{include}"', r.stdout)


if __name__ == "__main__":
    unittest.main()
