# The package re-exports the extension, which holds the documentation too.
from . import _tandrelxml
from ._tandrelxml import (
    BoundaryCondition,
    Finding,
    OutputRefused,
    Plan,
    PlannedGoal,
    Project,
    ProjectCheck,
    ProjectRefused,
    ProjectStatus,
    ReadLimitError,
    Result,
    Settings,
    TimeStep,
    Transient,
    check,
    check_projects,
    check_text,
    goal_initial_values,
    goal_initial_values_text,
    raw_goal_values,
    raw_goal_values_text,
    read_text,
    write_config_file,
    write_config_files,
)

__doc__ = _tandrelxml.__doc__
__version__ = _tandrelxml.__version__
__all__ = [
    "BoundaryCondition",
    "Finding",
    "OutputRefused",
    "Plan",
    "PlannedGoal",
    "Project",
    "ProjectCheck",
    "ProjectRefused",
    "ProjectStatus",
    "ReadLimitError",
    "Result",
    "Settings",
    "TimeStep",
    "Transient",
    "check",
    "check_projects",
    "check_text",
    "goal_initial_values",
    "goal_initial_values_text",
    "raw_goal_values",
    "raw_goal_values_text",
    "read_text",
    "write_config_file",
    "write_config_files",
]

# The names belong to this package, whichever file defines them (repr, help,
# pickling).
for _name in __all__:
    globals()[_name].__module__ = __name__
del _name
