"""The dependency check on small source trees: each case holds one fault of the layering (or
none), and the check must name it."""
import subprocess
import sys
from pathlib import Path

import pytest

CHECK = Path(__file__).with_name("check_dependencies.py")

# A tree laid out as sources/ is: the reader fills the link's values, the link uses the models.
CLEAN = {
    "ionosphere/ray.h": "",
    "orbits/constellation.h": '#include "utilities/calendar.h"\n',
    "utilities/calendar.h": "",
    "link/receiver.h": "",
    "link/geometry.h": '#include "ionosphere/ray.h"\n',
    "maps/map_table.h": '#include "link/geometry.h"\n',
    "scenario/scenario.h": '#include "link/receiver.h"\n#include "orbits/constellation.h"\n',
}
TARGETS = {
    "utilities": ("tavo_utilities", "calendar.h", ""),
    "ionosphere": ("tavo_ionosphere", "ray.h", ""),
    "orbits": ("tavo_orbits", "constellation.h", "tavo_utilities"),
    "link": ("tavo_link", "geometry.h receiver.h", "tavo_ionosphere"),
    "maps": ("tavo_maps", "map_table.h", "tavo_link"),
    "scenario": ("tavo_scenario", "scenario.h", "tavo_link tavo_orbits"),
}

CASES = [
    # name, files changed or added, targets whose links change, expected message (None: passes)
    ("clean tree", {}, {}, None),
    ("link includes the reader", {"link/geometry.h": '#include "scenario/scenario.h"\n'},
     {"link": "tavo_ionosphere tavo_scenario"}, "link/geometry.h includes scenario/scenario.h, a layer above link"),
    # Linking the reader's target does not make it right for a map to include it.
    ("maps include the reader and link it", {"maps/map_table.h": '#include "scenario/scenario.h"\n'},
     {"maps": "tavo_link tavo_scenario"}, "maps/map_table.h includes scenario/scenario.h, a layer above maps"),
    ("orbits include the link", {"orbits/constellation.h": '#include "link/geometry.h"\n'},
     {"orbits": "tavo_utilities tavo_link"}, "orbits/constellation.h includes link/geometry.h, a layer above orbits"),
    ("a folder without a layer", {"gadgets/gadget.h": ""}, {}, "folder gadgets has no layer"),
    ("an include of a folder not linked", {"maps/map_table.h": '#include "orbits/constellation.h"\n'}, {},
     "does not link orbits"),
]


@pytest.mark.parametrize("name,changes,links,expected", CASES, ids=[case[0] for case in CASES])
def test_check_names_the_fault(tmp_path, name, changes, links, expected):
    sources = tmp_path / "sources"
    for relative, text in {**CLEAN, **changes}.items():
        (sources / relative).parent.mkdir(parents=True, exist_ok=True)
        (sources / relative).write_text(text)
    lines = []
    for folder, (target, files, linked) in TARGETS.items():
        lines.append(f"{folder}|{target}|{files}|{links.get(folder, linked)}")
    targets = tmp_path / "source_targets.txt"
    targets.write_text("\n".join(lines) + "\n")
    result = subprocess.run([sys.executable, str(CHECK), str(sources), str(targets)], capture_output=True, text=True)
    if expected is None:
        assert result.returncode == 0, f"{name}: {result.stdout}"
    else:
        assert result.returncode == 1, f"{name}: passed: {result.stdout}"
        assert expected in result.stdout, f"{name}: {result.stdout}"
