"""tandrelxml.Settings: round trips, the accessors' copying semantics, to_dict."""

import copy
import errno
import locale
import os

import pytest

import tandrelxml
from support import EXAMPLES, PUMP_HOUSING, document, indexed, value

Settings = tandrelxml.Settings


def parse_body(body):
    return Settings.from_text(document(body))


@pytest.mark.parametrize("example", sorted(EXAMPLES.glob("*.settings")), ids=lambda p: p.name)
def test_round_trips(tmp_path, example):
    tree = Settings.load(example)
    assert Settings.from_text(tree.dumps()) == tree
    tree.write(tmp_path / "copy.settings")
    assert tandrelxml.read_text(tmp_path / "copy.settings") == tree.dumps()
    assert Settings.load(tmp_path / "copy.settings") == tree
    assert copy.deepcopy(tree) == tree and copy.copy(tree) is not tree


def test_text_crosses_as_code_units(tmp_path):
    tree = Settings()
    tree.set_value("Name", "\U0001F600 \udc00 \u00e9")
    assert Settings.from_text(tree.dumps()).get_value("Name") == "\U0001F600 \udc00 \u00e9"
    tree.write(tmp_path / "units.settings")
    # Every code unit on its own, as in configuration files.
    assert "\ud83d\ude00 \udc00 \u00e9".encode("utf-8", "surrogatepass") in (tmp_path / "units.settings").read_bytes()
    assert Settings.load(tmp_path / "units.settings") == tree


def test_to_dict_keeps_the_three_maps_apart():
    tree = parse_body(
        value("Same", "a value")
        + '<Same size="2"> w1 w2 </Same>\n'
        + indexed("Same", 1, value("Inner", "x"))
        + '<Empty size="0"> </Empty>\n'
    )
    assert tree.to_dict() == {
        "values": {"Same": "a value"},
        "arrays": {"Empty": [], "Same": ["w1", "w2"]},
        "children": {
            "Same": [
                {"values": {}, "arrays": {}, "children": {}},
                {"values": {"Inner": "x"}, "arrays": {}, "children": {}},
            ]
        },
    }
    assert repr(tree) == "<tandrelxml.Settings: 1 value, 2 arrays, 1 child list>"


GET_VALUE = [
    ("text", "12", str, "12"),
    ("int", "12", int, 12),
    ("signed int", "-7", int, -7),
    ("int with a space", " 12", int, ValueError),
    ("int with a point", "12.0", int, ValueError),
    ("int beyond 32 bits", "2147483648", int, ValueError),
    ("empty int", "", int, ValueError),
    ("text as int", "Pump housing", int, ValueError),
    ("float", "0.5", float, 0.5),
    ("float with a comma", "0,5", float, ValueError),
]


@pytest.mark.parametrize("text, kind, expected", [c[1:] for c in GET_VALUE], ids=[c[0] for c in GET_VALUE])
def test_get_value_converts_as_the_library(text, kind, expected):
    tree = parse_body(value("V", text))
    assert tree.get_value("Absent", kind) is None
    if expected is not ValueError:
        assert tree.get_value("V", kind) == expected
        return
    # Not converting is no "missing": the value and its text are named.
    with pytest.raises(ValueError, match=f"the value 'V' is '{text}', which is no "):
        tree.get_value("V", kind)


SET_VALUE = [
    ("text", "a b", "a b"),
    ("int", -3, "-3"),
    ("64-bit", 2**63 - 1, "9223372036854775807"),
    ("unsigned 64-bit", 2**64 - 1, "18446744073709551615"),
    ("float", 0.1, "0.10000000000000001"),
    ("whole float", 1.0, "1"),
    ("nan", float("-nan"), "-nan"),
    ("infinity", float("inf"), "inf"),
]


@pytest.mark.parametrize("given, stored", [c[1:] for c in SET_VALUE], ids=[c[0] for c in SET_VALUE])
def test_set_value_writes_numbers_as_the_library_under_any_locale(other_numeric_locale, given, stored):
    tree = Settings()
    tree.set_value("V", given)
    assert tree.get_value("V") == stored
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale


def test_arrays():
    tree = parse_body('<Keys size="4"> 1 2 x 4 </Keys>\n')
    assert tree.get_array("Keys") == ["1", "2", "x", "4"]
    with pytest.raises(ValueError, match="word 2 of the array 'Keys' is 'x', which is no 32-bit int"):
        tree.get_array("Keys", int)
    tree.set_array("Keys", [7, "-8", 2**31 - 1])
    assert tree.get_array("Keys", int) == [7, -8, 2**31 - 1]
    tree.set_array("None", [])
    assert tree.get_array("None") == []
    assert '<None size="0"> </None>' in tree.dumps()
    assert tree.get_array("Absent") is None


def test_children_are_copied_out_and_in():
    tree = parse_body(indexed("BC", 0, value("Name", "a")) + indexed("BC", 2, value("Name", "c")))
    first = tree.get_child("BC")
    first.set_value("Name", "changed")
    assert tree.get_child("BC").get_value("Name") == "a"

    children = tree.get_children("BC")
    assert [c.get_value("Name") for c in children] == ["a", None, "c"]  # index 1 was left out
    children[2].set_value("Name", "changed")
    assert tree.get_children("BC")[2].get_value("Name") == "c"

    tree.set_child("BC", first)
    assert [c.get_value("Name") for c in tree.get_children("BC")] == ["changed", None, "c"]
    tree.set_children("BC", [first, first])
    first.set_value("Name", "after")
    assert [c.get_value("Name") for c in tree.get_children("BC")] == ["changed", "changed"]

    tree.set_child("New", Settings())
    assert tree.get_children("New") == [Settings()]
    tree.set_children("Empty", [])
    assert tree.get_child("Empty") is None and tree.get_children("Empty") == []
    assert tree.get_child("Absent") is None and tree.get_children("Absent") is None


def test_a_tree_set_into_itself():
    tree = parse_body(value("Name", "root"))
    tree.set_child("Self", tree)
    assert tree.get_child("Self").get_value("Name") == "root"
    # The copy is of the tree as set_child found it: with the list it had
    # just made, holding an empty first child.
    assert tree.get_child("Self").get_child("Self") == Settings()


BAD_ACCESS = [
    ("name with a NUL", lambda t: t.get_value("a\0b"), ValueError),
    ("name not a str", lambda t: t.set_value(1, "x"), TypeError),
    ("value a bool", lambda t: t.set_value("V", True), TypeError),
    ("value a list", lambda t: t.set_value("V", [1]), TypeError),
    ("value below 64 bits", lambda t: t.set_value("V", -(2**64)), ValueError),
    ("value above 64 bits", lambda t: t.set_value("V", 2**64), OverflowError),
    ("type not str, int or float", lambda t: t.get_value("V", bytes), TypeError),
    ("words a single str", lambda t: t.set_array("A", "12"), TypeError),
    ("a word a float", lambda t: t.set_array("A", [1.5]), TypeError),
    ("a word beyond 32 bits", lambda t: t.set_array("A", [2**31]), ValueError),
    ("a child not a tree", lambda t: t.set_child("C", {}), TypeError),
    ("children holding a dict", lambda t: t.set_children("C", [Settings(), {}]), TypeError),
    ("from_text of bytes", lambda t: Settings.from_text(b"<settings/>"), TypeError),
    ("load of an int", lambda t: Settings.load(3), TypeError),
]


@pytest.mark.parametrize("call, error", [c[1:] for c in BAD_ACCESS], ids=[c[0] for c in BAD_ACCESS])
def test_bad_arguments_leave_the_tree_as_it_was(call, error):
    tree = parse_body(value("V", "kept") + '<A size="1"> w </A>\n')
    before = tree.dumps()
    with pytest.raises(error):
        call(tree)
    assert tree.dumps() == before


def test_write_raises_oserror_with_the_cause(tmp_path):
    tree = parse_body(value("V", "x"))
    with pytest.raises(FileNotFoundError) as raised:
        tree.write(tmp_path / "missing" / "out.settings")
    assert (raised.value.errno, raised.value.filename) == (errno.ENOENT, str(tmp_path / "missing" / "out.settings"))
    with pytest.raises(IsADirectoryError):
        tree.write(tmp_path)
    if os.path.exists("/dev/full"):
        with pytest.raises(OSError) as raised:
            tree.write("/dev/full")
        assert raised.value.errno == errno.ENOSPC
        assert raised.value.__notes__ == ["the file was opened but could not be written completely"]
    with pytest.raises(ValueError, match="NUL"):
        tree.write(str(tmp_path / "a\0b"))


def test_reading_beyond_the_limits(other_numeric_locale):
    with pytest.raises(tandrelxml.ReadLimitError, match="deeper than 512"):
        Settings.from_text(document('<N index="0">\n' * 600))
    with pytest.raises(tandrelxml.ReadLimitError):
        Settings.from_text(document('<N index="100000000">\n</N>\n'))
    assert locale.setlocale(locale.LC_NUMERIC) == other_numeric_locale


def test_a_kept_tree_leaves_the_scripts_locale_alone(other_numeric_locale):
    tree = Settings.load(PUMP_HOUSING)
    children = tree.get_children("AmbientParameter")
    locale.setlocale(locale.LC_NUMERIC, "C")
    del tree, children
    assert locale.setlocale(locale.LC_NUMERIC) == "C"


def test_iterables_are_taken_under_the_scripts_locale(other_numeric_locale):
    seen = []

    def noting(items):
        for item in items:
            seen.append(locale.setlocale(locale.LC_NUMERIC))
            yield item

    tree = Settings()
    tree.set_array("A", noting([1, "2"]))
    tree.set_children("C", noting([Settings()]))
    assert (tree.get_array("A", int), len(tree.get_children("C"))) == ([1, 2], 1)
    assert seen == [other_numeric_locale] * 3
