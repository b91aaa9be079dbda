"""The tool's `check --json` against the module's check, field by field.

It needs the tool's check command: without it, every case fails."""

import json
import math

import pytest

import tandrelxml
from support import CHECK_DATA, check_cases, job_projects


def json_number(value):
    """A double as the tool's JSON gives it: JSON has no NaN or infinity."""
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return value


def as_json(check):
    """The module's ProjectCheck in the form of a project of the tool's JSON."""
    plan = check.plan
    return {
        "findings": [
            {"rule": f.rule, "severity": f.severity, "path": f.path, "line": f.line, "message": f.message}
            for f in check.findings
        ],
        "plan": {
            "status": plan.status.name.lower().replace("_", "-"),
            "transient": plan.transient,
            "boundaryConditions": [
                {
                    "index": bc.index,
                    "path": bc.path,
                    "line": bc.line,
                    "guid": bc.guid,
                    "name": bc.name,
                    "type": bc.type,
                    "faceCount": bc.face_count,
                    "nodeId": bc.node_id,
                }
                for bc in plan.boundary_conditions
            ],
            "timeSteps": [{"path": s.path, "line": s.line, "text": s.text} for s in plan.time_steps],
            "maxPhysTime": plan.max_phys_time,
            "goals": [
                {
                    "guid": g.guid,
                    "parameter": g.parameter,
                    "initialValue": json_number(g.initial_value),
                    "excelParameterType": g.excel_parameter_type,
                }
                for g in plan.goals
            ],
        },
    }


# (id, settings, node map file or None, (time step, duration) or None)
CLEAN = CHECK_DATA / "clean.settings"
# The tool refuses a time step or duration of 0 or less itself (status 2):
# those fixtures are the library's and the module's alone.
FIXTURES = [
    (c.fixture, c.settings, c.node_map_file, c.transient)
    for c in check_cases()
    if c.transient is None or min(c.transient) > 0
] + [
    ("clean", CLEAN, CHECK_DATA / "clean.nodemap.json", None),
    ("clean transient", CLEAN, CHECK_DATA / "clean.nodemap.json", (0.01, 3600.0)),
]


def compare(run_tool, settings, node_map_file, transient):
    options = ["--node-map", node_map_file] if node_map_file else []
    if transient:
        options += ["--time-step", repr(transient[0]), "--duration", repr(transient[1])]
    run = run_tool("check", settings, *options, "--json")
    assert run.returncode in (0, 1), run.stderr.decode()
    tool = json.loads(run.stdout)
    assert list(tool) == ["projects"] and len(tool["projects"]) == 1
    project = tool["projects"][0]
    assert set(project) == {"settings", "findings", "plan"}
    assert project["settings"] == str(settings)

    node_map = json.loads(tandrelxml.read_text(node_map_file)) if node_map_file else None
    expected = as_json(tandrelxml.check(settings, node_map, tandrelxml.Transient(*transient) if transient else None))
    assert project["findings"] == expected["findings"]
    assert set(project["plan"]) == set(expected["plan"])
    for key, value in expected["plan"].items():
        assert project["plan"][key] == value, key


@pytest.mark.parametrize("settings, node_map_file, transient", [f[1:] for f in FIXTURES], ids=[f[0] for f in FIXTURES])
def test_each_fixture_checks_as_the_tool_checks_it(run_tool, settings, node_map_file, transient):
    compare(run_tool, settings, node_map_file, transient)


@pytest.mark.parametrize("project", job_projects(), ids=lambda p: p[0].name)
def test_the_examples_check_as_the_tool_checks_them(run_tool, tmp_path, project):
    settings, nodes, transient = project
    node_map_file = tmp_path / "nodes.json"
    node_map_file.write_text(json.dumps(nodes))
    compare(run_tool, settings, node_map_file, transient)
    compare(run_tool, settings, None, None)
