"""The Python module with every native allocation failing in turn.

Run with the fault hook (libtandrel_fault_preload.so) preloaded, its path in
TANDREL_FAULT_HOOK and the examples folder as the argument. The hook takes
over operator new only, so the interpreter's own memory never fails. Each
armed call returns the normal result or raises MemoryError; the exit status
is the number of problems (at most 1).
"""

import ctypes
import os
import pathlib
import sys
import tempfile

import tandrelxml

hook = ctypes.CDLL(os.environ["TANDREL_FAULT_HOOK"])  # the preloaded copy
hook.tandrel_fault_arm.argtypes = [ctypes.c_uint64, ctypes.c_int]
hook.tandrel_fault_arm.restype = None
hook.tandrel_fault_disarm.argtypes = [ctypes.POINTER(ctypes.c_uint64), ctypes.POINTER(ctypes.c_uint64)]
hook.tandrel_fault_disarm.restype = None

problems = []


def armed(fail_at, from_then_on, call):
    """(result, exception, allocations, failures) of one armed call."""
    allocations = ctypes.c_uint64()
    failures = ctypes.c_uint64()
    result = error = None
    hook.tandrel_fault_arm(fail_at, 1 if from_then_on else 0)
    try:
        result = call()
    except Exception as raised:  # judged below
        error = raised
    finally:
        hook.tandrel_fault_disarm(ctypes.byref(allocations), ctypes.byref(failures))
    return result, error, allocations.value, failures.value


def sweep(name, call):
    call()  # builds what lives on (the table made on first use)
    normal, error, count, _ = armed(0, False, call)
    if error is not None or count == 0:
        problems.append(f"{name}: the reference run: {error!r}, {count} allocations")
        return
    runs = 0
    for from_then_on in (False, True):
        for fail_at in range(1, count + 1):
            result, error, allocations, failures = armed(fail_at, from_then_on, call)
            runs += 1
            run = f"from {fail_at} on" if from_then_on else f"once at {fail_at}"
            if error is None and result != normal:
                problems.append(f"{name}: {run}: succeeded, but its result differs from the normal one")
            elif error is not None and type(error) is not MemoryError:
                problems.append(f"{name}: {run}: raised {error!r} instead of MemoryError")
            if not from_then_on and failures == 0:
                problems.append(f"{name}: {run}: made only {allocations} allocations")
    print(f"[  sweep   ] Python {name}: {count} allocations, {runs} runs")


def main(examples):
    settings = os.path.join(examples, "pump-housing.settings")
    with open(settings, encoding="utf-8") as file:
        text = file.read()
    nodes = {
        "{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}": 12,
        "{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}": 17,
        "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}": 23,
    }
    sweep("goal values", lambda: tandrelxml.goal_initial_values_text(text))
    # Bound objects are made before the runs, and Settings, which the module
    # hands out in a std::unique_ptr, is not swept: pybind11 (2.10) registers
    # a new object after a constructor called from Python, outside the call,
    # so that failing allocation aborts; and when it fails while a returned
    # std::unique_ptr is cast, the object is freed twice. That is pybind11's
    # doing, not the module's.
    transient = tandrelxml.Transient(0.01, 3600)
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "pump-housing.xml")
        project = tandrelxml.Project(pathlib.Path(settings), output, nodes, transient)

        def write():
            if os.path.exists(output):
                os.remove(output)
            if not tandrelxml.write_config_files([project]):
                return "refused"
            with open(output, "rb") as written:
                return written.read()

        def write_one():
            if os.path.exists(output):
                os.remove(output)
            tandrelxml.write_config_file(settings, output, nodes, transient)
            with open(output, "rb") as written:
                return written.read()

        sweep("write_config_files, transient pump-housing", write)
        sweep("write_config_file, transient pump-housing", write_one)
        # The check writes nothing: its result is the whole of it.
        sweep("check, transient pump-housing", lambda: tandrelxml.check_text(text, nodes, transient))
        sweep("check_projects, transient pump-housing", lambda: tandrelxml.check_projects([project]))
    for problem in problems[:25]:
        print("PROBLEM " + problem, file=sys.stderr)
    print(f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
