# The package re-exports the extension, which holds the documentation too.
from . import _tandrelxml
from ._tandrelxml import (
    Project,
    ProjectRefused,
    ProjectStatus,
    ReadLimitError,
    Result,
    Settings,
    Transient,
    goal_initial_values,
    raw_goal_values,
    read_text,
    write_config_file,
    write_config_files,
)

__doc__ = _tandrelxml.__doc__
__version__ = _tandrelxml.__version__
__all__ = [
    "Project",
    "ProjectRefused",
    "ProjectStatus",
    "ReadLimitError",
    "Result",
    "Settings",
    "Transient",
    "goal_initial_values",
    "raw_goal_values",
    "read_text",
    "write_config_file",
    "write_config_files",
]

# The names belong to this package, whichever file defines them (repr, help,
# pickling).
for _name in __all__:
    globals()[_name].__module__ = __name__
del _name
