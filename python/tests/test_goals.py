"""goal_initial_values and raw_goal_values against the tool's goals command."""

import locale
import uuid

import pytest

import tandrelxml
from support import HEAT_EXCHANGER, PUMP_HOUSING, document, indexed, value


def tool_goals(run_tool, settings, *options):
    """The tool's goals lines as (GUID text, value) pairs, in its order."""
    run = run_tool("goals", settings, *options)
    assert run.returncode == 0, run.stderr
    return [(guid, float(number)) for guid, number in (line.split("\t") for line in run.stdout.decode().splitlines())]


@pytest.mark.parametrize("settings", [PUMP_HOUSING, HEAT_EXCHANGER], ids=lambda p: p.name)
def test_goals_are_the_tools(run_tool, settings):
    goals = tandrelxml.goal_initial_values(settings)
    assert all(isinstance(guid, uuid.UUID) for guid in goals)
    assert [(str(guid), number) for guid, number in goals.items()] == tool_goals(run_tool, settings)
    assert list(tandrelxml.raw_goal_values(settings).items()) == tool_goals(run_tool, settings, "--raw")
    text = tandrelxml.read_text(settings)
    assert tandrelxml.goal_initial_values_text(text) == goals


def goals_document(*guids):
    """Goals of parameter code 1 with the given GUID texts; type 1 is 293.5."""
    goals = "".join(indexed("GoalInfo", i, value("Parameter", "1") + value("GUID", g)) for i, g in enumerate(guids))
    ambient = indexed(
        "ExcelParameterCollection",
        0,
        indexed("ExcelParameter", 0, value("ExcelParameterType", "1") + value("ExcelParameterValue", "293.5")),
    )
    return document(
        indexed("AmbientParameter", 0, ambient) + indexed("ConvergenceOptions", 0, indexed("GoalsInfo", 0, goals))
    )


GUID_ERRORS = [
    ("no GUID", ("{7D3B1F2A-4C5E-4F60-8A9B-0C1D2E3F4A5B}", "pressure goal"), "is no GUID"),
    ("empty", ("",), "is no GUID"),
    ("two texts of one GUID", ("{7D3B1F2A-4C5E-4F60-8A9B-0C1D2E3F4A5B}", "7d3b1f2a4c5e4f608a9b0c1d2e3f4a5b"), "same GUID"),
]


@pytest.mark.parametrize("guids, reason", [c[1:] for c in GUID_ERRORS], ids=[c[0] for c in GUID_ERRORS])
def test_guid_errors_are_value_errors_with_the_tools_message(tmp_path, run_tool, guids, reason):
    text = goals_document(*guids)
    with pytest.raises(ValueError, match=reason) as raised:
        tandrelxml.goal_initial_values_text(text)
    # Without GUID parsing, every text is there.
    assert tandrelxml.raw_goal_values_text(text) == {g: 293.5 for g in guids}

    settings = tmp_path / "goals.settings"
    settings.write_text(text)
    # Past the check's error (which alone would stop it), the tool's call fails as the module's does.
    run = run_tool("goals", settings, "--allow-errors")
    assert run.returncode == 1
    assert run.stderr.decode().rstrip().endswith(str(raised.value))


def test_a_guid_in_any_of_its_forms(other_numeric_locale):
    text = goals_document("7D3B1F2A-4C5E-4F60-8A9B-0C1D2E3F4A5B")
    assert tandrelxml.goal_initial_values_text(text) == {uuid.UUID("7d3b1f2a-4c5e-4f60-8a9b-0c1d2e3f4a5b"): 293.5}
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale


def test_raw_keys_keep_lone_surrogates():
    assert tandrelxml.raw_goal_values_text(goals_document("{\udc00}")) == {"{\udc00}": 293.5}


@pytest.mark.parametrize("text", ["", document(value("ProjectName", "no goals"))], ids=["empty", "no goals"])
def test_no_goals(text):
    assert tandrelxml.goal_initial_values_text(text) == {}
    assert tandrelxml.raw_goal_values_text(text) == {}


@pytest.mark.parametrize("call", [tandrelxml.goal_initial_values_text, tandrelxml.raw_goal_values_text])
def test_a_text_that_is_no_str_or_beyond_the_reader_limits(call):
    with pytest.raises(TypeError, match="str"):
        call(PUMP_HOUSING)
    with pytest.raises(tandrelxml.ReadLimitError):
        call(document('<N index="0">\n' * 600))
