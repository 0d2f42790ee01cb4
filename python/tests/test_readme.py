"""The README's Python section: its examples run, its images exist."""

import os
import re
import subprocess
import sys

from conftest import PYTHON_DIR, REPO_DIR


def python_section():
    with open(os.path.join(REPO_DIR, "README.md")) as f:
        text = f.read()
    m = re.search(r"^## Python\n(.*?)(?=^## |\Z)", text, flags=re.S | re.M)
    assert m, "the README has no Python section"
    return m.group(1)


def test_readme_examples_run(tmp_path):
    blocks = re.findall(r"^```python\n(.*?)^```", python_section(), flags=re.S | re.M)
    assert len(blocks) >= 6
    script = tmp_path / "readme_examples.py"
    script.write_text("\n".join(blocks))
    env = dict(os.environ, PYTHONPATH=PYTHON_DIR, MPLBACKEND="Agg")
    run = subprocess.run([sys.executable, str(script)], env=env, cwd=str(tmp_path),
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr


def test_readme_images_exist():
    images = re.findall(r"!\[[^\]]*\]\(([^)]+)\)", python_section())
    assert len(images) == 3
    for rel in images:
        assert os.path.isfile(os.path.join(REPO_DIR, rel)), rel
