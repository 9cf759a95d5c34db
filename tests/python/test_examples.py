"""The examples of examples/python run headless and draw their pictures."""

import os
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR, WORK_DIR

pytest.importorskip("matplotlib")


@pytest.mark.parametrize("script, says", [("night_links.py", "links; highest S4"), ("tec_map.py", "TECU; written"),
                                           ("scintillation_tracking.py", "cycle slips")])
def test_example_runs_and_draws(script, says):
    WORK_DIR.mkdir(parents=True, exist_ok=True)
    picture = WORK_DIR / (script.removesuffix(".py") + ".png")
    picture.unlink(missing_ok=True)
    completed = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "python" / script), str(picture)],
                               capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))
    assert completed.returncode == 0, completed.stderr
    assert says in completed.stdout
    assert picture.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
