"""The package: stubs and docstrings, the README's example, allocation failure."""

import ast
import inspect
import os
import pathlib
import pydoc
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

import tandrelxml
from support import EXAMPLES, ROOT

PACKAGE = pathlib.Path(tandrelxml.__file__).parent


def public_members(cls):
    return {name for name in vars(cls) if not name.startswith("_")}


def stub_classes():
    tree = ast.parse((PACKAGE / "__init__.pyi").read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}, tree


def stub_member(node):
    """The name a statement of a stub class declares: a method, a constant, a field."""
    if isinstance(node, ast.FunctionDef):
        return node.name
    if isinstance(node, ast.Assign):
        return node.targets[0].id
    if isinstance(node, ast.AnnAssign):
        return node.target.id
    return None


def test_the_stubs_describe_what_the_module_has():
    assert (PACKAGE / "py.typed").exists()
    classes, tree = stub_classes()
    functions = {node.name for node in tree.body if isinstance(node, ast.FunctionDef)}
    assert set(tandrelxml.__all__) <= set(classes) | functions
    for name in tandrelxml.__all__:
        runtime = getattr(tandrelxml, name)
        if not inspect.isclass(runtime) or issubclass(runtime, Exception):
            continue
        stubbed = {stub_member(node) for node in classes[name].body} - {None}
        assert public_members(runtime) == {s for s in stubbed if not s.startswith("_")}, name


def test_every_name_has_a_docstring_that_help_shows():
    for name in tandrelxml.__all__:
        runtime = getattr(tandrelxml, name)
        assert runtime.__doc__ and runtime.__doc__.strip(), name
        assert runtime.__module__ == "tandrelxml", name
        if inspect.isclass(runtime) and not issubclass(runtime, Exception) and name != "ProjectStatus":
            for member in public_members(runtime):
                assert getattr(runtime, member).__doc__, f"{name}.{member}"
    shown = pydoc.render_doc(tandrelxml, renderer=pydoc.plaintext)
    assert "interpreter lock" in shown
    # The signatures come from the docstrings' first lines (as stubtest reads them).
    assert "read_text(path)" in shown
    assert (
        str(inspect.signature(tandrelxml.Project.from_text))
        == "(text, output, node_map=None, transient=None, *, match_guids=False)"
    )
    assert "interpreter lock" in pydoc.render_doc(tandrelxml.write_config_files, renderer=pydoc.plaintext)


def readme_example():
    readme = (ROOT / "README.md").read_text()
    section = readme.split("## The Python module", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def run_python(code, cwd):
    environment = dict(os.environ, PYTHONPATH=str(PACKAGE.parent))
    return subprocess.run(
        [sys.executable, "-c", code], cwd=cwd, env=environment, capture_output=True, text=True, check=False
    )


def test_the_readme_example_runs(tmp_path):
    example = readme_example()
    assert len(example.strip().splitlines()) <= 6
    shutil.copytree(EXAMPLES, tmp_path / "examples")
    run = run_python(example, tmp_path)
    assert run.returncode == 0, run.stderr
    assert "ProjectStatus.WRITTEN" in run.stdout
    assert "UUID('1e2f3a4b-5c6d-4e7f-8091-a2b3c4d5e6f7'): 293.2" in run.stdout
    assert '<Node_id value="12"/>' in (tmp_path / "pump-housing.xml").read_text()


def test_allocation_failure_is_memory_error(tmp_path):
    # A document whose tree needs far more than the address space left to it.
    code = textwrap.dedent(
        """
        import resource, tandrelxml
        text = "".join('<BC index="%d">\\n<GUID value="{%d}"/>\\n</BC>\\n' % (i, i) for i in range(300000))
        text = '<?xml?>\\n<settings>\\n' + text + '</settings>\\n'
        with open("/proc/self/status") as status:
            size = next(int(line.split()[1]) for line in status if line.startswith("VmSize:")) * 1024
        limit = size + 64 * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        try:
            tandrelxml.Settings.from_text(text)
        except MemoryError:
            print("MemoryError")
        """
    )
    if not pathlib.Path("/proc/self/status").exists():
        pytest.skip("no /proc")
    if os.environ.get("TANDREL_SANITIZED"):
        pytest.skip("the sanitizers' shadow memory does not fit under an address-space limit")
    run = run_python(code, tmp_path)
    assert (run.returncode, run.stdout.strip()) == (0, "MemoryError"), run.stderr


def test_project_status_has_the_c_interfaces_numbers():
    assert [(status.name, status.value) for status in tandrelxml.ProjectStatus] == [
        ("WRITTEN", 0),
        ("NO_FEATURES_BC", 1),
        ("NO_BC_LIST", 2),
        ("NO_CONVERGENCE_OPTIONS", 3),
        ("PATH_HOLDS_NUL", 4),
        ("CANNOT_OPEN_OUTPUT", 5),
        ("OUTPUT_INCOMPLETE", 6),
    ]


def test_the_version_is_the_projects():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert tandrelxml.__version__ == re.search(r"project\(\w+ VERSION ([0-9.]+)", cmake).group(1)
