"""One meaning for each form of a settings document, in every call that takes one."""

import io
import warnings

import pytest

import tandrelxml
from support import PUMP_HOUSING, PUMP_HOUSING_NODES, ROOT

TEXT = tandrelxml.read_text(PUMP_HOUSING)

# Each form of the pump housing's settings file; a str is a path everywhere.
FORMS = [
    ("str path", lambda: str(PUMP_HOUSING)),
    ("os.PathLike", lambda: PUMP_HOUSING),
    ("bytes", lambda: PUMP_HOUSING.read_bytes()),
    ("text file", lambda: io.StringIO(TEXT)),
]


def write_one(settings, tmp_path):
    tandrelxml.write_config_file(settings, tmp_path / "one.xml", PUMP_HOUSING_NODES)
    return (tmp_path / "one.xml").read_bytes()


def write_project(settings, tmp_path):
    tandrelxml.write_config_files([tandrelxml.Project(settings, tmp_path / "run.xml", PUMP_HOUSING_NODES)])
    return (tmp_path / "run.xml").read_bytes()


def check_plan(settings, _):
    return tandrelxml.check(settings, PUMP_HOUSING_NODES)


# Each call that takes a document; OF_TEXT holds its form for the text.
CALLS = [
    ("write_config_file", write_one),
    ("Project", write_project),
    ("check", check_plan),
    ("goal_initial_values", lambda s, _: tandrelxml.goal_initial_values(s)),
    ("raw_goal_values", lambda s, _: tandrelxml.raw_goal_values(s)),
    ("Settings.load", lambda s, _: tandrelxml.Settings.load(s)),
]

OF_TEXT = {
    "write_config_file": lambda text, tmp: write_of_text(text, tmp),
    "Project": lambda text, tmp: write_of_text(text, tmp),
    "check": lambda text, _: tandrelxml.check_text(text, PUMP_HOUSING_NODES),
    "goal_initial_values": lambda text, _: tandrelxml.goal_initial_values_text(text),
    "raw_goal_values": lambda text, _: tandrelxml.raw_goal_values_text(text),
    "Settings.load": lambda text, _: tandrelxml.Settings.from_text(text),
}


def write_of_text(text, tmp_path):
    project = tandrelxml.Project.from_text(text, tmp_path / "text.xml", PUMP_HOUSING_NODES)
    tandrelxml.write_config_files([project])
    return (tmp_path / "text.xml").read_bytes()


@pytest.mark.parametrize("form", [f[1] for f in FORMS], ids=[f[0] for f in FORMS])
@pytest.mark.parametrize("name, call", CALLS, ids=[c[0] for c in CALLS])
def test_every_form_is_the_same_document(tmp_path, recwarn, name, call, form):
    assert call(form(), tmp_path) == OF_TEXT[name](TEXT, tmp_path)
    assert not [w for w in recwarn if issubclass(w.category, DeprecationWarning)]


def test_a_relative_str_is_the_file_not_its_letters(monkeypatch):
    # Before, this str was checked as a document: "document-truncated".
    monkeypatch.chdir(ROOT)
    check = tandrelxml.check("examples/pump-housing.settings", PUMP_HOUSING_NODES)
    assert check and not check.findings
    assert len(check.plan.boundary_conditions) == 5
    with pytest.raises(FileNotFoundError):
        tandrelxml.check("examples/no-such.settings")


def test_bytes_decode_as_the_tool_decodes_files():
    utf16 = ("\ufeff" + TEXT).encode("utf-16-le")
    assert tandrelxml.goal_initial_values(utf16) == tandrelxml.goal_initial_values(PUMP_HOUSING)
    with pytest.raises(UnicodeDecodeError) as raised:
        tandrelxml.check(TEXT.encode()[:100] + b"\xff")
    assert raised.value.start == 100


# The text-taking forms of the last release: a str holding a document.
DEPRECATED = [
    ("check", lambda tmp: tandrelxml.check(TEXT)),
    ("Project", lambda tmp: tandrelxml.Project(TEXT, tmp / "out.xml")),
    ("write_config_file", lambda tmp: tandrelxml.write_config_file(TEXT, tmp / "out.xml")),
    ("goal_initial_values", lambda tmp: tandrelxml.goal_initial_values(TEXT)),
    ("raw_goal_values", lambda tmp: tandrelxml.raw_goal_values(TEXT)),
    ("Settings.parse", lambda tmp: tandrelxml.Settings.parse(TEXT)),
]


@pytest.mark.parametrize("call", [c[1] for c in DEPRECATED], ids=[c[0] for c in DEPRECATED])
def test_the_text_forms_of_the_last_release_work_with_a_warning(tmp_path, call):
    with pytest.warns(DeprecationWarning, match="from_text|_text") as warned:
        call(tmp_path)
    # The warning points at the caller's line.
    assert warned[0].filename == __file__


def test_a_deprecated_form_raises_where_warnings_are_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        with pytest.raises(DeprecationWarning):
            tandrelxml.check(TEXT)


def test_load_never_takes_a_str_as_text(tmp_path):
    # load always took a path: a str with '<' is a file name there.
    with pytest.raises(FileNotFoundError):
        tandrelxml.Settings.load(str(tmp_path / "<settings>\n"))


class BytesReader:
    def read(self, size=-1):
        return b"<settings/>"


@pytest.mark.parametrize("call", [c[1] for c in CALLS], ids=[c[0] for c in CALLS])
def test_a_file_object_must_give_text(tmp_path, call):
    with pytest.raises(TypeError, match="returned bytes"):
        call(BytesReader(), tmp_path)
    with pytest.raises(TypeError, match="binary file object"):
        call(io.BytesIO(PUMP_HOUSING.read_bytes()), tmp_path)
    with pytest.raises(TypeError, match="_text|from_text"):
        call(3, tmp_path)
