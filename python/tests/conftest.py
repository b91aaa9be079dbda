"""Shared fixtures: the tool to compare with, the numeric locale."""

import locale
import os
import subprocess

import pytest

import tandrelxml
from support import ROOT


def pytest_configure(config):
    # The suite keeps to the current forms: a deprecated one fails where it
    # is not asked for with pytest.warns.
    config.addinivalue_line("filterwarnings", "error::DeprecationWarning")


def pytest_report_header(config):
    # Which module the suite runs against: the build tree's or an installed wheel's.
    return f"tandrelxml {tandrelxml.__version__} from {os.path.dirname(tandrelxml.__file__)}"


@pytest.fixture(scope="session")
def tool():
    path = os.environ.get("TANDREL_XML_TOOL", str(ROOT / "build" / "default" / "cli" / "tandrel-xml"))
    if not os.access(path, os.X_OK):
        pytest.skip("the tool tandrel-xml is not built")
    return path


@pytest.fixture
def run_tool(tool):
    def run(*args, cwd=None):
        return subprocess.run([tool, *map(str, args)], cwd=cwd, capture_output=True, check=False)

    return run


@pytest.fixture
def other_numeric_locale():
    """LC_NUMERIC set to a locale other than "C" for one test, then put back.

    de_DE.UTF-8 (a decimal comma) where the machine has it; else C.UTF-8,
    a name other than "C", which still shows the switch and the restore."""
    saved = locale.setlocale(locale.LC_NUMERIC)
    for name in ("de_DE.UTF-8", "C.UTF-8"):
        try:
            locale.setlocale(locale.LC_NUMERIC, name)
        except locale.Error:
            continue
        try:
            yield locale.setlocale(locale.LC_NUMERIC)
        finally:
            locale.setlocale(locale.LC_NUMERIC, saved)
        return
    pytest.skip("no locale other than C")
