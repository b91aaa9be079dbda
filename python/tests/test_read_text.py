"""read_text: the tool's decoding of input files."""

import pytest

import tandrelxml

DECODED = [
    ("ascii", b"<a/>\n", "<a/>\n"),
    ("utf-8 byte-order mark dropped", b"\xef\xbb\xbfx", "x"),
    ("a later byte-order mark is a character", b"x\xef\xbb\xbf", "x\ufeff"),
    ("four bytes: one character", b"\xf0\x9f\x98\x80", "\U0001F600"),
    ("NUL kept", b"a\0b", "a\0b"),
    ("lone surrogate as three bytes", b"x\xed\xbf\xbf", "x\udfff"),
    ("a pair as two three-byte sequences", b"\xed\xa0\xbd\xed\xb8\x80", "\U0001F600"),
    ("utf-16 le", b"\xff\xfe<\0\xac\x20", "<\u20ac"),
    ("utf-16 be", b"\xfe\xff\0<\x20\xac", "<\u20ac"),
    ("utf-16 keeps a lone surrogate", b"\xff\xfe\x00\xd8", "\ud800"),
]


@pytest.mark.parametrize("data, text", [c[1:] for c in DECODED], ids=[c[0] for c in DECODED])
def test_decodes_as_the_tool(tmp_path, data, text):
    path = tmp_path / "input"
    path.write_bytes(data)
    assert tandrelxml.read_text(path) == text
    assert tandrelxml.read_text(str(path)) == text


UNDECODABLE = [
    ("stray continuation", b"ab\x80", "utf-8", 2, "invalid UTF-8"),
    ("overlong", b"\xc0\xaf", "utf-8", 0, "invalid UTF-8"),
    ("above U+10FFFF", b"\xf4\x90\x80\x80", "utf-8", 0, "invalid UTF-8"),
    ("bad third byte", b"ab\xe2\x82x", "utf-8", 2, "invalid UTF-8"),
    ("cut off", b"ok\xe2\x82", "utf-8", 2, "incomplete UTF-8 sequence"),
    ("offset counts the byte-order mark", b"\xef\xbb\xbfa\x80", "utf-8", 4, "invalid UTF-8"),
    ("utf-16 of odd length", b"\xff\xfex\0y", "utf-16-le", 4, "incomplete UTF-16 code unit"),
]

# Texts the tool refuses from their first bytes rather than decode into nonsense.
REFUSED = [
    ("utf-32 le", "\ufeff<settings/>".encode("utf-32-le")),
    ("utf-32 be", "\ufeff<settings/>".encode("utf-32-be")),
    ("utf-16 without byte-order mark", "<settings/>".encode("utf-16-le")),
]


@pytest.mark.parametrize("data", [c[1] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_encodings_the_tool_refuses(tmp_path, run_tool, data):
    path = tmp_path / "input.settings"
    path.write_bytes(data)
    with pytest.raises(UnicodeDecodeError) as raised:
        tandrelxml.read_text(path)
    assert raised.value.start == 0
    run = run_tool("goals", path)
    assert run.returncode == 2
    assert run.stderr.decode().rstrip().endswith(raised.value.reason)


@pytest.mark.parametrize(
    "data, encoding, start, reason", [c[1:] for c in UNDECODABLE], ids=[c[0] for c in UNDECODABLE]
)
def test_bad_bytes_raise_unicode_decode_error_at_their_offset(tmp_path, data, encoding, start, reason):
    path = tmp_path / "input.settings"
    path.write_bytes(data)
    with pytest.raises(UnicodeDecodeError) as raised:
        tandrelxml.read_text(path)
    error = raised.value
    assert (error.encoding, error.object, error.start, error.end, error.reason) == (
        encoding,
        data,
        start,
        start + 1,
        reason,
    )
    assert error.__notes__[0].startswith(f"while reading {str(path)!r}")


def test_a_latin1_file_is_said_with_its_line_and_column(tmp_path):
    path = tmp_path / "latin1.settings"
    path.write_bytes("<a/>\n<Name value=\"Wärme\"/>\n".encode("latin-1"))
    with pytest.raises(UnicodeDecodeError) as raised:
        tandrelxml.read_text(path)
    assert (raised.value.start, raised.value.reason) == (19, "invalid UTF-8")
    assert raised.value.__notes__ == [
        f"while reading {str(path)!r} (line 2, column 15): the text looks like Latin-1 or Windows-1252, "
        "not UTF-8: save it as UTF-8"
    ]


@pytest.mark.parametrize(
    "path, error",
    [("missing", FileNotFoundError), (".", IsADirectoryError), (3, TypeError)],
    ids=["missing", "a folder", "a file descriptor"],
)
def test_a_path_that_cannot_be_read(tmp_path, monkeypatch, path, error):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error):
        tandrelxml.read_text(path)
