"""Paths of the examples and small settings documents for the tests."""

import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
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
