"""check and check_projects: the findings of each rule, the plan, errors."""

import ast
import gc
import io
import json
import locale
import pathlib
import sys

import pytest

import tandrelxml
from support import (
    CHECK_DATA,
    NODE_MAPS,
    PUMP_HOUSING,
    PUMP_HOUSING_NODES,
    FailingFile,
    check_cases,
    coupled_document,
    document,
    indexed,
    job_projects,
    value,
)

Status = tandrelxml.ProjectStatus
CASES = check_cases()
CLEAN = CHECK_DATA / "clean.settings"
CLEAN_NODES = json.loads(tandrelxml.read_text(CHECK_DATA / "clean.nodemap.json"))


def transient_of(pair):
    return tandrelxml.Transient(*pair) if pair else None


@pytest.mark.parametrize("case", CASES, ids=[c.fixture for c in CASES])
def test_each_fixture_gives_its_finding(case):
    if case.rule == "bad-transient-data":
        # A script's Transient refuses such numbers when it is made.
        with pytest.raises(ValueError, match="time_step|duration"):
            transient_of(case.transient)
        return
    check = tandrelxml.check(case.settings, case.node_map, transient_of(case.transient))
    found = [(f.rule, f.severity, f.line, f.path) for f in check.findings]
    assert (case.rule, case.severity, case.line, case.path) in found
    # A fixture shows its rule alone, or with warnings of the same text.
    assert check.has_errors == (case.severity == "error")
    for finding in check.findings:
        assert finding.severity in ("error", "warning", "note")
        assert finding.message and "\n" not in finding.message
        assert finding.line is None or finding.line > 0


def test_the_table_covers_every_fixture():
    fixtures = {path.name[: -len(".settings")] for path in CHECK_DATA.glob("*.settings")}
    assert fixtures == {c.fixture for c in CASES} | {"clean"}


@pytest.mark.parametrize(
    "settings, node_map",
    [(CLEAN, CLEAN_NODES), *((path, nodes) for path, nodes, _ in job_projects())],
    ids=lambda p: p.name if isinstance(p, pathlib.Path) else "",
)
@pytest.mark.parametrize("transient", [None, (0.01, 3600)], ids=["steady", "transient"])
def test_clean_documents_give_no_finding(settings, node_map, transient):
    check = tandrelxml.check(settings, node_map, transient_of(transient))
    assert check.findings == []
    assert not check.has_errors
    assert check.plan.status == Status.WRITTEN


def lines_starting(text, prefix):
    return [number for number, line in enumerate(text.splitlines(), 1) if line.startswith(prefix)]


def test_the_plan_of_the_transient_pump_housing_is_what_the_write_does(tmp_path, other_numeric_locale):
    transient = tandrelxml.Transient(0.25, 1.5)
    plan = tandrelxml.check(PUMP_HOUSING, PUMP_HOUSING_NODES, transient).plan
    output = tmp_path / "pump-housing.xml"
    tandrelxml.write_config_file(PUMP_HOUSING, output, PUMP_HOUSING_NODES, transient)
    written = tandrelxml.Settings.load(output)
    text = tandrelxml.read_text(PUMP_HOUSING)
    read = tandrelxml.Settings.from_text(text)

    assert (plan.status, plan.transient) == (Status.WRITTEN, True)
    bcs = read.get_child("Features_BC").get_children("BC")
    assert [bc.index for bc in plan.boundary_conditions] == list(range(len(bcs)))
    assert [bc.line for bc in plan.boundary_conditions] == lines_starting(text, "<BC index=")
    for planned, bc in zip(plan.boundary_conditions, bcs):
        assert planned.path == f"Features_BC[0]/BC[{planned.index}]"
        assert (planned.guid, planned.name, planned.type) == tuple(
            bc.get_value(name) for name in ("GUID", "Name", "Type")
        )
        assert planned.face_count == len(bc.get_array("Faces_Keys"))
        assert planned.node_id == PUMP_HOUSING_NODES.get(planned.guid)
    assert sum(bc.node_id is not None for bc in plan.boundary_conditions) == len(PUMP_HOUSING_NODES)

    # The time step and duration as the file has them, with a decimal point
    # under the script's comma locale.
    step_line = lines_starting(text, "<ExcelParameter ")[2]
    assert [(step.path, step.line) for step in plan.time_steps] == [
        ("AmbientParameter[0]/ExcelParameterCollection[0]/ExcelParameter[2]", step_line)
    ]
    parameters = written.get_child("AmbientParameter").get_child("ExcelParameterCollection")
    assert plan.time_steps[0].text == parameters.get_children("ExcelParameter")[2].get_value("ExcelParameterValue")
    assert plan.time_steps[0].text == "0.250000"
    assert plan.max_phys_time == written.get_child("ConvergenceOptions").get_value("MaxPhysTime") == "1.5"
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale

    assert [(g.guid, g.initial_value) for g in plan.goals] == list(tandrelxml.raw_goal_values_text(text).items())
    assert [(g.parameter, g.excel_parameter_type) for g in plan.goals] == [(1, 1), (17, 0), (0, 3), (44, 100)]


def test_a_steady_plan_has_no_time_step():
    plan = tandrelxml.check(PUMP_HOUSING, PUMP_HOUSING_NODES).plan
    assert (plan.transient, plan.time_steps, plan.max_phys_time) == (False, [], None)


def test_a_boundary_condition_without_name_or_type():
    plan = tandrelxml.check_text(coupled_document("{\U0001F600\udc00}"), {"{\U0001F600\udc00}": 65535}).plan
    assert plan.boundary_conditions == [
        tandrelxml.BoundaryCondition(0, "Features_BC[0]/BC[0]", 4, "{\U0001F600\udc00}", None, None, 0, 65535)
    ]


REFUSED = [
    ("no Features_BC", document(value("ProjectName", "x")), None, Status.NO_FEATURES_BC),
    ("no BC list", document(indexed("Features_BC", 0, value("Description", "x"))), None, Status.NO_BC_LIST),
    ("no ConvergenceOptions", coupled_document(), (0.01, 10), Status.NO_CONVERGENCE_OPTIONS),
]


@pytest.mark.parametrize("text, transient, status", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_a_project_the_write_refuses_is_an_error_in_the_plan(tmp_path, text, transient, status):
    check = tandrelxml.check_text(text, transient=transient_of(transient))
    assert check.plan.status == status
    assert check.has_errors
    assert check.plan.max_phys_time is None
    project = tandrelxml.Project.from_text(text, tmp_path / "out.xml", transient=transient_of(transient))
    assert tandrelxml.write_config_files([project]).status == status


def test_check_projects_checks_every_project_and_writes_nothing(tmp_path):
    outputs = [tmp_path / f"{i}.xml" for i in range(3)]
    documents = [coupled_document().encode(), REFUSED[0][1].encode(), PUMP_HOUSING]
    checks = tandrelxml.check_projects(tandrelxml.Project(d, o) for d, o in zip(documents, outputs))
    # The write stops at the second; the check goes on past it.
    assert [c.plan.status for c in checks] == [Status.WRITTEN, Status.NO_FEATURES_BC, Status.WRITTEN]
    assert checks[2] == tandrelxml.check(PUMP_HOUSING)
    assert list(tmp_path.iterdir()) == []
    assert tandrelxml.check_projects([]) == []


def test_check_projects_on_the_transient_job():
    projects = [tandrelxml.Project(s, "unused.xml", nodes, transient_of(t)) for s, nodes, t in job_projects()]
    checks = tandrelxml.check_projects(projects)
    assert len(checks) == 2
    for check, (settings, nodes, transient) in zip(checks, job_projects()):
        assert check == tandrelxml.check(settings, nodes, transient_of(transient))
        assert check.findings == [] and check.plan.transient
        assert {bc.guid: bc.node_id for bc in check.plan.boundary_conditions if bc.node_id is not None} == nodes
        assert [step.text for step in check.plan.time_steps] == ["0.010000"]


@pytest.mark.parametrize("form", ["bytes", "path", "file"])
def test_the_settings_in_each_form(form):
    case = next(c for c in CASES if c.fixture == "unmatched-node-key")
    text = tandrelxml.read_text(case.settings)
    settings = {"bytes": case.settings.read_bytes(), "path": case.settings, "file": io.StringIO(text)}[form]
    assert tandrelxml.check(settings, case.node_map) == tandrelxml.check_text(text, case.node_map)


FILE_CALLS = [
    ("check", lambda file: tandrelxml.check(file)),
    (
        "check_projects",
        lambda file: tandrelxml.check_projects(
            [tandrelxml.Project(PUMP_HOUSING, "a.xml"), tandrelxml.Project(file, "b.xml")]
        ),
    ),
]


@pytest.mark.parametrize("call", [c[1] for c in FILE_CALLS], ids=[c[0] for c in FILE_CALLS])
def test_what_a_file_object_raises_passes_out_unchanged(call, other_numeric_locale):
    error = OSError("the network share went away")
    failing = FailingFile(coupled_document()[:40], error)
    held = sys.getrefcount(failing)
    with pytest.raises(OSError) as raised:
        call(failing)
    assert raised.value is error
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale
    # The check let go of everything it held of the file object.
    error.__traceback__ = None
    del raised
    gc.collect()
    assert sys.getrefcount(failing) == held


@pytest.mark.parametrize("node_map, error, named", [c[1:] for c in NODE_MAPS], ids=[c[0] for c in NODE_MAPS])
def test_a_bad_node_map(node_map, error, named):
    with pytest.raises(error, match=named.replace("{", r"\{")):
        tandrelxml.check_text(coupled_document(), node_map)


BAD_ARGUMENTS = [
    ("settings an int", lambda: tandrelxml.check(3)),
    ("check_text of a path", lambda: tandrelxml.check_text(PUMP_HOUSING)),
    ("settings a binary file", lambda: tandrelxml.check(io.BytesIO(b"<settings/>"))),
    ("transient a tuple", lambda: tandrelxml.check_text(coupled_document(), transient=(0.01, 1))),
    ("a project alone", lambda: tandrelxml.check_projects(tandrelxml.Project.from_text(coupled_document(), "out.xml"))),
    ("a list holding a str", lambda: tandrelxml.check_projects([coupled_document()])),
]


@pytest.mark.parametrize("call", [c[1] for c in BAD_ARGUMENTS], ids=[c[0] for c in BAD_ARGUMENTS])
def test_arguments_of_the_wrong_type(call):
    with pytest.raises(TypeError):
        call()


def test_a_document_beyond_the_reader_limits(other_numeric_locale):
    with pytest.raises(tandrelxml.ReadLimitError, match="deeper than 512"):
        tandrelxml.check_text(document('<N index="0">\n' * 600))
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale


RECORDS = ["ProjectCheck", "Finding", "Plan", "BoundaryCondition", "TimeStep", "PlannedGoal"]


def test_the_records_are_named_tuples_with_the_stubs_fields():
    stubs = ast.parse((pathlib.Path(tandrelxml.__file__).parent / "__init__.pyi").read_text())
    fields = {
        node.name: [item.target.id for item in node.body if isinstance(item, ast.AnnAssign)]
        for node in stubs.body
        if isinstance(node, ast.ClassDef)
    }
    for name in RECORDS:
        record = getattr(tandrelxml, name)
        assert issubclass(record, tuple) and list(record._fields) == fields[name], name
    finding = tandrelxml.check_text(REFUSED[0][1]).findings[0]
    assert finding == ("no-features-bc", "error", "", None, finding.message)
    assert repr(finding).startswith("Finding(rule='no-features-bc', severity='error', path='', line=None, ")


def test_a_check_is_true_when_fine_as_a_result_is(tmp_path):
    # Before, a ProjectCheck was a tuple of two: always true.
    refused = tandrelxml.check_text(REFUSED[0][1])
    assert refused.has_errors and not refused
    fine = tandrelxml.check(CLEAN, CLEAN_NODES)
    assert not fine.has_errors and fine
    assert bool(tandrelxml.write_config_files([tandrelxml.Project(CLEAN, tmp_path / "out.xml")]))
    assert not tandrelxml.write_config_files([tandrelxml.Project.from_text(REFUSED[0][1], tmp_path / "out.xml")])


def test_match_guids_takes_a_key_written_otherwise_only_when_asked_for(tmp_path):
    lower = {"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d": 3}
    exact = tandrelxml.check(PUMP_HOUSING, lower)
    assert [f.rule for f in exact.findings if f.severity == "error"] == ["unmatched-node-key"]
    matched = tandrelxml.check(PUMP_HOUSING, lower, match_guids=True)
    assert matched
    assert [(f.rule, f.line) for f in matched.findings] == [("node-key-taken-as-guid", 88)]
    output = tmp_path / "matched.xml"
    project = tandrelxml.Project(PUMP_HOUSING, output, lower, match_guids=True)
    assert project.match_guids and repr(project).endswith(", match_guids=True)")
    assert tandrelxml.write_config_files([project])
    assert '<Node_id value="3"/>' in output.read_text()
    tandrelxml.write_config_file(PUMP_HOUSING, tmp_path / "one.xml", lower, match_guids=True)
    assert (tmp_path / "one.xml").read_bytes() == output.read_bytes()
    with pytest.raises(TypeError):
        tandrelxml.check(PUMP_HOUSING, lower, None, True)  # keyword only
