"""Paths of the examples, small settings documents and shared cases for the tests."""

import io
import json
import pathlib
from typing import NamedTuple

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
CHECK_DATA = ROOT / "tests" / "data" / "check"
PUMP_HOUSING = EXAMPLES / "pump-housing.settings"
HEAT_EXCHANGER = EXAMPLES / "heat-exchanger.settings"

# The coupled boundary conditions of the examples (examples/transient-job.json).
PUMP_HOUSING_NODES = {
    "{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}": 12,
    "{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}": 17,
    "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}": 23,
}
HEAT_EXCHANGER_NODES = {
    "{6E7F8091-A2B3-4C4D-9E5F-60718293A4B5}": 17,
    "{9A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}": 31,
}


def document(body):
    """A settings document: the two header lines the reader skips, then body."""
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<settings product="regression test" version ="1">\n' + body + "</settings>\n"
    )


def indexed(name, index, content):
    return f'<{name} index="{index}">\n{content}</{name}>\n'


def value(name, text):
    return f'<{name} value="{text}"/>\n'


def coupled_document(guid="{A}"):
    """The least a project needs: one boundary condition with a GUID."""
    return document(indexed("Features_BC", 0, indexed("BC", 0, value("GUID", guid))))


# Node maps that Project refuses: (id, node_map, error, what the message names).
NODE_MAPS = [
    ("key not a str", {1: 12}, TypeError, "1"),
    ("id a str", {"{A}": "12"}, TypeError, "'{A}'"),
    ("id a float", {"{A}": 12.0}, TypeError, "'{A}'"),
    ("id a bool", {"{A}": True}, TypeError, "'{A}'"),
    ("id negative", {"{A}": -1}, ValueError, "'{A}'"),
    ("id above 65535", {"{A}": 65536}, ValueError, "'{A}'"),
    ("id huge", {"{A}": 2**70}, ValueError, "'{A}'"),
    ("not a mapping", [("{A}", 12)], TypeError, "mapping"),
]


class FailingFile(io.TextIOBase):
    """Gives `head`, then raises `error`."""

    def __init__(self, head, error):
        self._head = head
        self.error = error

    def read(self, size=-1):
        if self._head:
            head, self._head = self._head, ""
            return head
        raise self.error


class CheckCase(NamedTuple):
    """A row of tests/data/check/cases.tsv: the finding a fixture gives."""

    fixture: str
    run: str
    rule: str
    severity: str
    line: object  # int, or None for "-"
    path: str  # "" for "-"

    @property
    def settings(self):
        return CHECK_DATA / f"{self.fixture}.settings"

    @property
    def node_map_file(self):
        """NAME.nodemap.json beside the fixture, or None."""
        path = CHECK_DATA / f"{self.fixture}.nodemap.json"
        return path if path.exists() else None

    @property
    def node_map(self):
        return json.loads(self.node_map_file.read_text()) if self.node_map_file else None

    @property
    def transient(self):
        """(time step, duration) of the run, or None for a steady one."""
        if self.run == "steady":
            return None
        if self.run == "transient":
            return (0.01, 3600.0)
        _, step, duration = self.run.split(":")
        return (float(step), float(duration))


def check_cases():
    cases = []
    for line in (CHECK_DATA / "cases.tsv").read_text().splitlines():
        if line and not line.startswith("#"):
            fixture, run, rule, severity, number, path = line.split("\t")
            line_number = None if number == "-" else int(number)
            cases.append(CheckCase(fixture, run, rule, severity, line_number, "" if path == "-" else path))
    return cases


def job_projects(job=EXAMPLES / "transient-job.json"):
    """(settings path, node map, (time step, duration) or None) of each project of a job."""
    projects = []
    for project in json.loads(job.read_text())["projects"]:
        transient = project.get("transient")
        projects.append(
            (
                job.parent / project["settings"],
                project.get("nodeMap"),
                (transient["timeStep"], transient["duration"]) if transient else None,
            )
        )
    return projects
