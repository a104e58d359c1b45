#!/usr/bin/env python3
"""The layer check on small trees of its own: what must pass and what must fail."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# Files every case starts from: each folder includes only downward, one include is beside
# its file without a folder.
BASE = {
    "src/match/deal.cpp": '#include "match/deal.h"\n#include "roster/roster.h"\n#include <vector>\n',
    "src/match/deal.h": "",
    "src/roster/roster.h": '#include "platform/platform.h"\n',
    "src/platform/platform.h": '#include "backend.h"\n',
    "src/platform/backend.h": "",
}

CASES = [
    # (what, files added or replaced, passes)
    ("the base tree", {}, True),
    ("an include of its own folder through ..", {"src/roster/names.cpp": '#include "../roster/roster.h"\n'}, True),
    ("an upward include", {"src/roster/names.cpp": '#include "match/deal.h"\n'}, False),
    ("an upward include through ..", {"src/roster/names.cpp": '#include "../match/deal.h"\n'}, False),
    ("an upward include through ./..", {"src/font/font.cpp": '#include "./../shell/x.h"\n',
                                        "src/shell/x.h": ""}, False),
    ("a file in an unknown folder", {"src/extras/tool.cpp": '#include "platform/platform.h"\n'}, False),
    ("an include of an unknown folder", {"src/ui/list.cpp": '#include "extras/tool.h"\n'}, False),
    ("an include that leaves src/", {"src/ui/list.cpp": '#include "../../tests/support/look.h"\n'}, False),
    ("a file straight in src/", {"src/loose.cpp": ""}, False),
    ("the device and the service on the protocol",
     {"src/online/device/link.cpp": '#include "online/protocol/wire.h"\n#include "match/deal.h"\n',
      "src/online/service/service.cpp": '#include "online/protocol/wire.h"\n#include "roster/roster.h"\n',
      "src/online/protocol/wire.h": '#include "match/deal.h"\n', "src/online/online.cmake": ""}, True),
    ("the device including the service",
     {"src/online/device/link.cpp": '#include "online/service/service.h"\n', "src/online/service/service.h": ""},
     False),
    ("the protocol including the device",
     {"src/online/protocol/wire.cpp": '#include "online/device/link.h"\n', "src/online/device/link.h": ""}, False),
    ("the service including a screen",
     {"src/online/service/service.cpp": '#include "screens/options.h"\n', "src/screens/options.h": ""}, False),
    ("a C++ file straight in src/online/", {"src/online/loose.cpp": ""}, False),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for what, added, passes in CASES:
            with self.subTest(what):
                status, output = run_check({**BASE, **added})
                self.assertEqual(status == 0, passes, output)
                if not passes:
                    self.assertIn("layers must point down only", output)


if __name__ == "__main__":
    unittest.main()
