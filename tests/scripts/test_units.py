#!/usr/bin/env python3
"""The systemd units: systemd-analyze verify accepts them, and the README lists the closing
unit's hardening as the unit has it. Skipped with the reason when systemd-analyze is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
PACKAGING = os.path.join(ROOT, "packaging")
BIN = os.environ.get("TAROLOG_BIN_DIR", os.path.join(ROOT, "build", "bin"))
SYSTEM_UNITS = ["vazaduvizozid-system.service", "tarolog-abschluss.service", "tarolog-abschluss.timer",
                "vazaduvizozid-backup.service", "vazaduvizozid-backup.timer"]
HARDENING = re.compile(r"^(NoNewPrivileges|Protect\w+|Private\w+|Restrict\w+|LockPersonality|MemoryDenyWriteExecute|"
                       r"RemoveIPC|CapabilityBoundingSet|AmbientCapabilities|SystemCall\w+|UMask|ReadWritePaths)=")


def installed_copy(names, target):
    """The units as installed, with the programs where this build has them."""
    for name in names:
        with open(os.path.join(PACKAGING, name), encoding="utf-8") as f:
            text = f.read()
        for prog in ("tarolog-report", "vazaduvizozid"):
            text = text.replace("/usr/local/bin/" + prog, os.path.join(BIN, prog))
        with open(os.path.join(target, name), "w", encoding="utf-8") as f:
            f.write(text)


class Units(unittest.TestCase):
    @unittest.skipIf(shutil.which("systemd-analyze") is None, "systemd-analyze is not installed (package systemd)")
    def test_the_system_units_pass_systemd_analyze_verify(self):
        names = [n for n in SYSTEM_UNITS if os.path.exists(os.path.join(PACKAGING, n))]
        with tempfile.TemporaryDirectory() as d:
            installed_copy(names, d)
            r = subprocess.run(["systemd-analyze", "verify", "--man=no"] + [os.path.join(d, n) for n in names],
                               capture_output=True, text=True, cwd=d, timeout=120)
            own = [l for l in (r.stdout + r.stderr).splitlines() if any(n in l for n in names)]
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(own, [])

    def test_the_servers_tell_systemd_when_they_listen(self):
        for name in ("vazaduvizozid-system.service", "vazaduvizozid.service"):
            with open(os.path.join(PACKAGING, name), encoding="utf-8") as f:
                self.assertIn("\nType=notify\n", f.read(), name)

    def test_the_readme_lists_the_closing_units_hardening_as_it_is(self):
        with open(os.path.join(PACKAGING, "tarolog-abschluss.service"), encoding="utf-8") as f:
            directives = [l.split("=", 1)[0] for l in f.read().splitlines() if HARDENING.match(l)]
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("The closing unit's hardening:"):]
        section = section[:section.index("\n\n")]
        for d in directives:
            self.assertIn("`" + d, section, d)
        named = set(re.findall(r"`([A-Z]\w+)", section))
        self.assertEqual(named - set(directives), set(), "the README names directives the unit does not have")


if __name__ == "__main__":
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)
