"""write_config_files and write_config_file: the tool's output, refusals, errors."""

import errno
import gc
import io
import json
import locale
import math
import os
import pathlib
import shutil
import sys
import types

import pytest

import tandrelxml
from support import (
    EXAMPLES,
    HEAT_EXCHANGER,
    HEAT_EXCHANGER_NODES,
    NODE_MAPS,
    PUMP_HOUSING,
    PUMP_HOUSING_NODES,
    FailingFile,
    coupled_document,
    document,
    indexed,
    value,
)

Status = tandrelxml.ProjectStatus


@pytest.fixture(params=["bytes", "path", "file"])
def settings_form(request):
    """The settings of a project in each form a script can give them."""

    def make(path):
        if request.param == "bytes":
            return pathlib.Path(path).read_bytes()
        if request.param == "path":
            return pathlib.Path(path)
        file = open(path, encoding="utf-8")
        request.addfinalizer(file.close)
        return file

    return make


class RecordingFile(io.TextIOBase):
    """A text file object that notes each read() in a shared log."""

    def __init__(self, text, name, log):
        self._text = io.StringIO(text)
        self._name = name
        self._log = log

    def read(self, size=-1):
        self._log.append((self._name, size))
        return self._text.read(size)


@pytest.mark.parametrize("transient", [None, tandrelxml.Transient(0.01, 3600)], ids=["steady", "transient"])
def test_the_file_is_the_tools(tmp_path, run_tool, settings_form, transient):
    expected = tmp_path / "tool.xml"
    options = ["--node-map", EXAMPLES / "pump-housing.nodemap.json"]
    if transient:
        options += ["--time-step", "0.01", "--duration", "3600"]
    assert run_tool("write", PUMP_HOUSING, expected, *options).returncode == 0

    output = tmp_path / "module.xml"
    result = tandrelxml.write_config_files(
        [tandrelxml.Project(settings_form(PUMP_HOUSING), output, PUMP_HOUSING_NODES, transient)]
    )
    assert result
    assert (result.projects_written, result.status) == (1, Status.WRITTEN)
    assert output.read_bytes() == expected.read_bytes()


def test_a_batch_is_the_tools(tmp_path, run_tool, settings_form):
    for name in ("transient-job.json", "pump-housing.settings", "heat-exchanger.settings"):
        shutil.copy(EXAMPLES / name, tmp_path)
    assert run_tool("batch", tmp_path / "transient-job.json").returncode == 0

    transient = tandrelxml.Transient(time_step=0.01, duration=3600)
    projects = [
        tandrelxml.Project(settings_form(PUMP_HOUSING), tmp_path / "pump.xml", PUMP_HOUSING_NODES, transient),
        tandrelxml.Project(settings_form(HEAT_EXCHANGER), tmp_path / "heat.xml", HEAT_EXCHANGER_NODES, transient),
    ]
    assert tandrelxml.write_config_files(projects).projects_written == 2
    assert (tmp_path / "pump.xml").read_bytes() == (tmp_path / "pump-housing.transient.xml").read_bytes()
    assert (tmp_path / "heat.xml").read_bytes() == (tmp_path / "heat-exchanger.transient.xml").read_bytes()


@pytest.mark.parametrize("encoding", ["utf-8", "utf-8-sig", "utf-16-le", "utf-16-be"])
def test_a_settings_file_decodes_as_the_tools(tmp_path, run_tool, encoding):
    settings = tmp_path / "project.settings"
    # A character above U+FFFF reaches the library as its pair, which the
    # file holds unit by unit.
    text = tandrelxml.read_text(PUMP_HOUSING).replace("Pump housing cooling", "Pump \U0001F600 \u00e9")
    mark = "\ufeff" if encoding.startswith("utf-16") else ""
    settings.write_bytes((mark + text).encode(encoding))
    assert run_tool("write", settings, tmp_path / "tool.xml").returncode == 0

    tandrelxml.write_config_file(settings, tmp_path / "module.xml")
    written = (tmp_path / "module.xml").read_bytes()
    assert written == (tmp_path / "tool.xml").read_bytes()
    assert "Pump \ud83d\ude00 \u00e9".encode("utf-8", "surrogatepass") in written


NO_FEATURES_BC = document(value("ProjectName", "x"))
NO_BC_LIST = document(indexed("Features_BC", 0, value("Description", "x")))

REFUSALS = [
    ("no Features_BC", NO_FEATURES_BC, None, "out.xml", Status.NO_FEATURES_BC, 0),
    ("no BC list", NO_BC_LIST, None, "out.xml", Status.NO_BC_LIST, 0),
    ("transient, no ConvergenceOptions", coupled_document(), (0.01, 10), "out.xml", Status.NO_CONVERGENCE_OPTIONS, 0),
    ("folder missing", coupled_document(), None, "missing/out.xml", Status.CANNOT_OPEN_OUTPUT, errno.ENOENT),
    ("path holds NUL", coupled_document(), None, "out\0.xml", Status.PATH_HOLDS_NUL, 0),
    ("disk full", coupled_document(), None, "/dev/full", Status.OUTPUT_INCOMPLETE, errno.ENOSPC),
]


@pytest.mark.parametrize(
    "text, transient, output, status, cause", [r[1:] for r in REFUSALS], ids=[r[0] for r in REFUSALS]
)
def test_a_refused_project_says_why_as_the_tool_does(tmp_path, run_tool, text, transient, output, status, cause):
    if output == "/dev/full" and not os.path.exists(output):
        pytest.skip("no /dev/full")
    transient = tandrelxml.Transient(*transient) if transient else None
    output = os.path.join(tmp_path, output)

    result = tandrelxml.write_config_files([tandrelxml.Project.from_text(text, output, transient=transient)])
    assert not result
    assert (result.projects_written, result.status, result.errno) == (0, status, cause)
    with pytest.raises(tandrelxml.ProjectRefused) as refused:
        tandrelxml.write_config_file(text.encode(), output, transient=transient)
    if cause:
        # The file system's refusal: an OSError of the cause, naming the path.
        assert isinstance(refused.value, tandrelxml.OutputRefused) and isinstance(refused.value, OSError)
        assert (refused.value.status, refused.value.errno, refused.value.filename) == (status, cause, output)
        assert str(refused.value) == refused.value.message == f"[Errno {cause}] {result.message}: {output!r}"
    else:
        assert not isinstance(refused.value, OSError)
        assert (refused.value.status, refused.value.message, str(refused.value), refused.value.errno) == (
            status,
            result.message,
            result.message,
            cause,
        )

    if "\0" not in output:
        settings = tmp_path / "refused.settings"
        settings.write_text(text)
        options = ["--time-step", transient.time_step, "--duration", transient.duration] if transient else []
        run = run_tool("write", settings, output, *options)
        assert run.stderr.decode().rstrip().endswith("not written: " + result.message)


def test_the_run_stops_at_the_first_refused_project(tmp_path):
    outputs = [tmp_path / f"{i}.xml" for i in range(3)]
    texts = [coupled_document(), NO_FEATURES_BC, coupled_document()]
    result = tandrelxml.write_config_files(tandrelxml.Project.from_text(t, o) for t, o in zip(texts, outputs))
    assert (bool(result), result.projects_written, result.status) == (False, 1, Status.NO_FEATURES_BC)
    assert [o.exists() for o in outputs] == [True, False, False]
    assert repr(result) == (
        "Result(projects_written=1, status=<ProjectStatus.NO_FEATURES_BC: 1>, "
        "message='the document has no \"Features_BC\" node')"
    )


def test_no_projects_is_success():
    result = tandrelxml.write_config_files([])
    assert result and result.projects_written == 0


def test_a_file_object_is_read_in_blocks_when_its_project_is_reached(tmp_path):
    log = []
    first = RecordingFile(tandrelxml.read_text(PUMP_HOUSING), "first", log)
    second = RecordingFile(NO_FEATURES_BC, "second", log)
    third = RecordingFile(coupled_document(), "third", log)
    projects = [tandrelxml.Project(f, tmp_path / f"{i}.xml") for i, f in enumerate([first, second, third])]
    assert log == []

    result = tandrelxml.write_config_files(projects)
    assert result.status == Status.NO_FEATURES_BC
    names = [name for name, _ in log]
    assert "third" not in names
    assert names == sorted(names, key=["first", "second"].index)  # the first drained before the second
    # Blocks, not characters: a few calls per document, each asking for many.
    assert all(size > 1000 for _, size in log)
    assert len(log) <= 4


def test_what_a_file_object_raises_passes_out_unchanged(tmp_path, other_numeric_locale):
    error = OSError("the network share went away")
    failing = FailingFile(coupled_document()[:40], error)
    outputs = [tmp_path / f"{i}.xml" for i in range(3)]
    projects = [tandrelxml.Project(s, o) for s, o in zip([coupled_document().encode(), failing, coupled_document().encode()], outputs)]
    held = sys.getrefcount(failing)

    with pytest.raises(OSError) as raised:
        tandrelxml.write_config_files(projects)
    assert raised.value is error
    assert [o.exists() for o in outputs] == [True, False, False]
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale

    # The run let go of everything it held of the file object.
    error.__traceback__ = None
    del raised
    gc.collect()
    assert sys.getrefcount(failing) == held


def test_a_file_object_must_give_text(tmp_path):
    binary = io.BytesIO(coupled_document().encode())
    with pytest.raises(TypeError, match="text mode"):
        tandrelxml.Project(binary, tmp_path / "out.xml")

    class BytesReader:
        def read(self, size):
            return b"<settings>"

    with pytest.raises(TypeError, match="returned bytes"):
        tandrelxml.write_config_file(BytesReader(), tmp_path / "out.xml")
    assert not (tmp_path / "out.xml").exists()


def test_a_settings_path_is_read_when_its_project_is_reached(tmp_path):
    bad = tmp_path / "bad.settings"
    bad.write_bytes(coupled_document().encode() + b"\xff")
    written = tmp_path / "0.xml"
    for settings, error in [(tmp_path / "missing.settings", FileNotFoundError), (bad, UnicodeDecodeError)]:
        written.unlink(missing_ok=True)
        projects = [tandrelxml.Project.from_text(coupled_document(), written), tandrelxml.Project(settings, tmp_path / "1.xml")]
        with pytest.raises(error):
            tandrelxml.write_config_files(projects)
        assert written.exists()
        assert not (tmp_path / "1.xml").exists()


@pytest.mark.parametrize("node_map, error, named", [c[1:] for c in NODE_MAPS], ids=[c[0] for c in NODE_MAPS])
def test_a_bad_node_map_is_refused_before_anything_is_written(tmp_path, node_map, error, named):
    output = tmp_path / "out.xml"
    with pytest.raises(error, match=named.replace("{", r"\{")):
        tandrelxml.Project.from_text(coupled_document(), output, node_map)
    with pytest.raises(error):
        tandrelxml.write_config_file(coupled_document().encode(), output, node_map)
    assert not output.exists()


def test_node_ids_from_0_to_65535_in_any_mapping(tmp_path):
    text = document(
        indexed("Features_BC", 0, indexed("BC", 0, value("GUID", "{A}")) + indexed("BC", 1, value("GUID", "{B}")))
    )
    node_map = types.MappingProxyType({"{A}": 0, "{B}": 65535})
    project = tandrelxml.Project.from_text(text, tmp_path / "out.xml", node_map)
    assert project.node_map == {"{A}": 0, "{B}": 65535}
    tandrelxml.write_config_files([project])
    written = (tmp_path / "out.xml").read_text()
    assert '<Node_id value="0"/>' in written and '<Node_id value="65535"/>' in written


BAD_ARGUMENTS = [
    ("from_text of a path", lambda out: tandrelxml.Project.from_text(PUMP_HOUSING, out)),
    ("settings int", lambda out: tandrelxml.Project(3, out)),
    ("output int", lambda out: tandrelxml.Project.from_text(coupled_document(), 3)),
    ("transient a tuple", lambda out: tandrelxml.Project.from_text(coupled_document(), out, transient=(0.01, 1))),
    ("transient of a str", lambda out: tandrelxml.Transient("0.01", 1)),
    ("a project alone", lambda out: tandrelxml.write_config_files(tandrelxml.Project.from_text(coupled_document(), out))),
    (
        "a list holding a str",
        lambda out: tandrelxml.write_config_files([tandrelxml.Project.from_text(coupled_document(), out), "x"]),
    ),
]


@pytest.mark.parametrize("call", [c[1] for c in BAD_ARGUMENTS], ids=[c[0] for c in BAD_ARGUMENTS])
def test_arguments_of_the_wrong_type(tmp_path, call):
    output = tmp_path / "out.xml"
    with pytest.raises(TypeError):
        call(output)
    assert not output.exists()


def test_a_document_beyond_the_reader_limits(tmp_path, other_numeric_locale):
    deep = document('<N index="0">\n' * 600)
    with pytest.raises(tandrelxml.ReadLimitError, match="deeper than 512") as raised:
        tandrelxml.write_config_file(deep.encode(), tmp_path / "out.xml", transient=tandrelxml.Transient(1, 2))
    assert isinstance(raised.value, ValueError)
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale
    assert not (tmp_path / "out.xml").exists()


def test_numbers_keep_their_point_under_a_comma_locale(tmp_path, other_numeric_locale):
    transient = tandrelxml.Transient(0.25, 1.5)
    text = tandrelxml.read_text(PUMP_HOUSING)
    tandrelxml.write_config_file(text.encode(), tmp_path / "out.xml", PUMP_HOUSING_NODES, transient)
    written = (tmp_path / "out.xml").read_text()
    assert '<ExcelParameterValue value="0.250000"/>' in written
    assert '<MaxPhysTime value="1.5"/>' in written
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale


def test_a_project_shows_what_it_was_given(tmp_path):
    transient = tandrelxml.Transient(time_step=0.5, duration=2)
    project = tandrelxml.Project.from_text("<text>", "out.xml", {"{A}": 3}, transient)
    assert (project.settings, project.output, project.node_map, project.transient) == (
        "<text>",
        "out.xml",
        {"{A}": 3},
        transient,
    )
    assert repr(project) == (
        "Project(settings=<text of 6 characters>, output='out.xml', node_map={'{A}': 3}, "
        "transient=Transient(time_step=0.5, duration=2.0))"
    )
    project.node_map["{B}"] = 4
    assert project.node_map == {"{A}": 3}
    assert repr(tandrelxml.Project(b"<settings/>", "out.xml")).startswith("Project(settings=<11 bytes>, ")


def test_the_node_map_json_of_the_examples_reads_as_the_tool_reads_it():
    assert json.loads(tandrelxml.read_text(EXAMPLES / "pump-housing.nodemap.json")) == PUMP_HOUSING_NODES


def test_a_file_object_is_read_under_the_scripts_locale(tmp_path, other_numeric_locale):
    # No Python code runs while a run holds LC_NUMERIC at "C", so another
    # thread that read() lets run never sees the switch.
    seen = []

    class LocaleFile(io.TextIOBase):
        def __init__(self):
            self._text = io.StringIO(tandrelxml.read_text(PUMP_HOUSING))

        def read(self, size=-1):
            seen.append(locale.setlocale(locale.LC_NUMERIC))
            return self._text.read(size)

    transient = tandrelxml.Transient(0.01, 1)
    projects = [tandrelxml.Project(LocaleFile(), tmp_path / f"{i}.xml", PUMP_HOUSING_NODES, transient) for i in (1, 2)]
    assert tandrelxml.write_config_files(projects)
    assert len(seen) == 4 and set(seen) == {other_numeric_locale}


def test_an_output_path_that_is_not_utf8(tmp_path):
    with pytest.raises(UnicodeDecodeError) as raised:
        tandrelxml.Project.from_text(coupled_document(), os.fsencode(tmp_path) + b"/\xff.xml")
    assert raised.value.reason == "invalid UTF-8"
    assert "is not UTF-8" in raised.value.__notes__[0]


def test_the_file_has_the_name_python_gave_it(tmp_path):
    output = tmp_path / "pump \U0001F600 \u00e9.xml"
    tandrelxml.write_config_file(coupled_document().encode(), output)
    assert os.listdir(tmp_path) == [output.name]


# Numbers a transient run cannot have, refused as the tool refuses its options.
BAD_TRANSIENTS = [
    ("time step 0", (0, 3600), "time_step", "0.0"),
    ("negative time step", (-1, 3600), "time_step", "-1.0"),
    ("time step nan", (math.nan, 3600), "time_step", "nan"),
    ("duration inf", (0.01, math.inf), "duration", "inf"),
    ("duration -5", (0.01, -5), "duration", "-5.0"),
    ("duration 0", (0.01, 0.0), "duration", "0.0"),
]


@pytest.mark.parametrize(
    "numbers, field, shown", [c[1:] for c in BAD_TRANSIENTS], ids=[c[0] for c in BAD_TRANSIENTS]
)
def test_a_transient_refuses_numbers_a_run_cannot_have(numbers, field, shown):
    with pytest.raises(ValueError, match=f"^{field} must be a finite number above 0, not {shown}$"):
        tandrelxml.Transient(*numbers)


def test_type_errors_say_a_type_with_its_article(tmp_path):
    with pytest.raises(TypeError, match="the key 1 is an int, not a GUID text"):
        tandrelxml.Project(PUMP_HOUSING, tmp_path / "out.xml", {1: 12})
    with pytest.raises(TypeError, match=r"projects\[0\] is a str, not a tandrelxml.Project"):
        tandrelxml.write_config_files(["x"])
