import enum
import os
import uuid
from typing import (
    Any,
    Iterable,
    Literal,
    Mapping,
    NamedTuple,
    Optional,
    Protocol,
    SupportsIndex,
    TypeVar,
    Union,
    overload,
)

__version__: str

_Path = Union[str, os.PathLike[str]]
_OutputPath = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

class _TextFile(Protocol):
    def read(self, size: int = ..., /) -> str: ...

# A settings document: a path, the file's bytes or a text file object.
_Document = Union[str, os.PathLike[str], bytes, _TextFile]

class ProjectStatus(enum.IntEnum):
    WRITTEN = 0
    NO_FEATURES_BC = 1
    NO_BC_LIST = 2
    NO_CONVERGENCE_OPTIONS = 3
    PATH_HOLDS_NUL = 4
    CANNOT_OPEN_OUTPUT = 5
    OUTPUT_INCOMPLETE = 6

class ProjectRefused(Exception):
    status: ProjectStatus
    message: str
    errno: int

class OutputRefused(ProjectRefused, OSError):
    errno: int

class ReadLimitError(ValueError): ...

class Transient:
    def __init__(self, time_step: float, duration: float) -> None: ...
    @property
    def time_step(self) -> float: ...
    @property
    def duration(self) -> float: ...

class Project:
    def __init__(
        self,
        settings: _Document,
        output: _OutputPath,
        node_map: Optional[Mapping[str, SupportsIndex]] = None,
        transient: Optional[Transient] = None,
        *,
        match_guids: bool = False,
    ) -> None: ...
    @staticmethod
    def from_text(
        text: str,
        output: _OutputPath,
        node_map: Optional[Mapping[str, SupportsIndex]] = None,
        transient: Optional[Transient] = None,
        *,
        match_guids: bool = False,
    ) -> Project: ...
    @property
    def settings(self) -> _Document: ...
    @property
    def output(self) -> _OutputPath: ...
    @property
    def node_map(self) -> dict[str, int]: ...
    @property
    def transient(self) -> Optional[Transient]: ...
    @property
    def match_guids(self) -> bool: ...

class Result:
    @property
    def projects_written(self) -> int: ...
    @property
    def status(self) -> ProjectStatus: ...
    @property
    def message(self) -> str: ...
    @property
    def errno(self) -> int: ...
    def __bool__(self) -> bool: ...

class Finding(NamedTuple):
    rule: str
    severity: Literal["error", "warning", "note"]
    path: str
    line: Optional[int]
    message: str

class BoundaryCondition(NamedTuple):
    index: int  # type: ignore[assignment]  # hides tuple.index, like the "index" of the JSON
    path: str
    line: Optional[int]
    guid: str
    name: Optional[str]
    type: Optional[str]
    face_count: int
    node_id: Optional[int]

class TimeStep(NamedTuple):
    path: str
    line: Optional[int]
    text: str

class PlannedGoal(NamedTuple):
    guid: str
    parameter: int
    initial_value: float
    excel_parameter_type: Optional[int]

class Plan(NamedTuple):
    status: ProjectStatus
    transient: bool
    boundary_conditions: list[BoundaryCondition]
    time_steps: list[TimeStep]
    max_phys_time: Optional[str]
    goals: list[PlannedGoal]

class ProjectCheck(NamedTuple):
    findings: list[Finding]
    plan: Plan
    @property
    def has_errors(self) -> bool: ...
    def __bool__(self) -> bool: ...

_SettingsT = TypeVar("_SettingsT", bound="Settings")

class Settings:
    def __init__(self) -> None: ...
    @staticmethod
    def from_text(text: str) -> Settings: ...
    @staticmethod
    def parse(text: str) -> Settings: ...
    @staticmethod
    def load(path: _Document) -> Settings: ...
    def dumps(self) -> str: ...
    def write(self, path: _OutputPath) -> None: ...
    @overload
    def get_value(self, name: str) -> Optional[str]: ...
    @overload
    def get_value(self, name: str, type: type[str]) -> Optional[str]: ...
    @overload
    def get_value(self, name: str, type: type[int]) -> Optional[int]: ...
    @overload
    def get_value(self, name: str, type: type[float]) -> Optional[float]: ...
    def set_value(self, name: str, value: Union[str, int, float]) -> None: ...
    @overload
    def get_array(self, name: str) -> Optional[list[str]]: ...
    @overload
    def get_array(self, name: str, type: type[str]) -> Optional[list[str]]: ...
    @overload
    def get_array(self, name: str, type: type[int]) -> Optional[list[int]]: ...
    def set_array(self, name: str, words: Iterable[Union[str, int]]) -> None: ...
    def get_child(self, name: str) -> Optional[Settings]: ...
    def get_children(self, name: str) -> Optional[list[Settings]]: ...
    def set_child(self, name: str, child: Settings) -> None: ...
    def set_children(self, name: str, children: Iterable[Settings]) -> None: ...
    def to_dict(self) -> dict[str, dict[str, Any]]: ...
    def __eq__(self, other: object) -> bool: ...
    def __copy__(self: _SettingsT) -> _SettingsT: ...
    def __deepcopy__(self: _SettingsT, memo: Any) -> _SettingsT: ...

def read_text(path: _Path) -> str: ...
def write_config_files(projects: Iterable[Project]) -> Result: ...
def write_config_file(
    settings: _Document,
    output: _OutputPath,
    node_map: Optional[Mapping[str, SupportsIndex]] = None,
    transient: Optional[Transient] = None,
    *,
    match_guids: bool = False,
) -> None: ...
def goal_initial_values(settings: _Document) -> dict[uuid.UUID, float]: ...
def goal_initial_values_text(text: str) -> dict[uuid.UUID, float]: ...
def raw_goal_values(settings: _Document) -> dict[str, float]: ...
def raw_goal_values_text(text: str) -> dict[str, float]: ...
def check(
    settings: _Document,
    node_map: Optional[Mapping[str, SupportsIndex]] = None,
    transient: Optional[Transient] = None,
    *,
    match_guids: bool = False,
) -> ProjectCheck: ...
def check_text(
    text: str,
    node_map: Optional[Mapping[str, SupportsIndex]] = None,
    transient: Optional[Transient] = None,
    *,
    match_guids: bool = False,
) -> ProjectCheck: ...
def check_projects(projects: Iterable[Project]) -> list[ProjectCheck]: ...
