#ifndef TANDREL_CAPI_TANDREL_H
#define TANDREL_CAPI_TANDREL_H

/* The C interface of libtandrelxml for hosts that cannot take C++ types or
 * exceptions (a managed runtime through P/Invoke, plain C). Text is UTF-16
 * code units with an explicit length, so NUL code units survive; nothing is
 * transcoded. Every entry reports failure as a status code; the message of
 * the last failure on the calling thread is kept for the caller to fetch.
 * Calls must not overlap: the configuration entry switches the process's
 * numeric locale while it runs. */

#include <tandrelxml/platform/Export.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum tandrel_status {
    TANDREL_OK = 0,
    /* A callback reported that the host's code threw; everything the call
     * built is released and the host rethrows what it caught. */
    TANDREL_HOST_EXCEPTION = 1,
    TANDREL_OUT_OF_MEMORY = 2,
    /* The core failed: a reader limit, a number that cannot be formatted. */
    TANDREL_NATIVE_ERROR = 3,
    /* The caller broke this interface's contract (a null pointer where
     * data is required, a stream reader that misreports its block). */
    TANDREL_INVALID_ARGUMENT = 4
} tandrel_status;

/* The release of the library that is loaded, "MAJOR.MINOR.PATCH" (the
 * version of its CMake package and pkg-config file): a host can check at run
 * time that it has the library it was built for. */
TANDREL_API const char* tandrel_version(void);

/* The message of the last failure on this thread ("" after a success):
 * NUL-terminated ASCII, valid until the next call on this thread. */
TANDREL_API const char* tandrel_last_error_message(void);

typedef struct tandrel_text {
    const uint16_t* units; /* may be NULL when length is 0 */
    size_t length;
} tandrel_text;

/* Fills `buffer` with up to `capacity` code units of the settings text by
 * the host's own calls: EndOfStream before every ReadNext, and once more
 * when it reports the end. Stores the number of units in `*count` and sets
 * `*ended` to 1 when the end was reported; a block may be shorter than
 * `capacity` but holds at least one unit unless it reports the end. Returns
 * 0, or nonzero when the host's code threw (the entry then unwinds and
 * returns TANDREL_HOST_EXCEPTION). Never called again for a project once it
 * reported the end. */
typedef int (*tandrel_read_block_fn)(void* context, uint16_t* buffer, size_t capacity, size_t* count, int* ended);

typedef struct tandrel_stream_reader {
    void* context;
    tandrel_read_block_fn read_block;
} tandrel_stream_reader;

/* GUID text of a boundary condition -> network node id. */
typedef struct tandrel_node {
    tandrel_text guid;
    uint16_t node_id;
} tandrel_node;

typedef struct tandrel_transient_data {
    double time_step;
    double duration;
} tandrel_transient_data;

typedef struct tandrel_project {
    tandrel_text xml_config_path;
    /* Entries in order; a later entry with the same text replaces the value
     * of an earlier one. May be NULL when node_count is 0. */
    const tandrel_node* node_map;
    size_t node_count;
    /* Called only when the run reaches this project. */
    tandrel_stream_reader project_config;
    /* NULL for a steady-state project; copied before the run starts. */
    const tandrel_transient_data* optional_transient_data;
} tandrel_project;

/* Why a project was not written. */
typedef enum tandrel_project_status {
    TANDREL_PROJECT_WRITTEN = 0,
    TANDREL_PROJECT_NO_FEATURES_BC = 1,
    TANDREL_PROJECT_NO_BC_LIST = 2,
    TANDREL_PROJECT_NO_CONVERGENCE_OPTIONS = 3,
    TANDREL_PROJECT_PATH_HOLDS_NUL = 4,
    TANDREL_PROJECT_CANNOT_OPEN_OUTPUT = 5,
    TANDREL_PROJECT_OUTPUT_INCOMPLETE = 6
} tandrel_project_status;

/* Projects [0, projects_written) were written; unless `status` is
 * TANDREL_PROJECT_WRITTEN, project `projects_written` failed for that
 * reason and the projects after it were not touched. */
typedef struct tandrel_config_result {
    size_t projects_written;
    int32_t status; /* a tandrel_project_status */
} tandrel_config_result;

/* A line a person can act on for a project status. */
TANDREL_API const char* tandrel_project_status_message(int32_t status);

/* Writes one configuration file per project, in order, and stops at the
 * first project that fails (reported in `*result`, not as a failure of the
 * call). Everything the caller passes is copied before the first project is
 * drained; it is checked first too, so a TANDREL_INVALID_ARGUMENT call
 * touches no file. */
TANDREL_API tandrel_status tandrel_write_xml_config_files(const tandrel_project* projects, size_t project_count,
                                                          tandrel_config_result* result);

typedef struct tandrel_goal_value {
    tandrel_text guid; /* as the document holds it; never holds a NUL */
    double value;
} tandrel_goal_value;

typedef struct tandrel_goal_values tandrel_goal_values;

/* Every goal of the settings document `text`, keyed by its GUID text in
 * ascending code-unit order. On TANDREL_OK `*values` is a new set that the
 * caller releases with tandrel_goal_values_free; otherwise it is NULL. */
TANDREL_API tandrel_status tandrel_collect_goal_initial_values(tandrel_text text, tandrel_goal_values** values);

/* The entries of a set and their number; valid until the set is freed. */
TANDREL_API const tandrel_goal_value* tandrel_goal_values_entries(const tandrel_goal_values* values, size_t* count);

/* NULL is allowed. */
TANDREL_API void tandrel_goal_values_free(tandrel_goal_values* values);

/* The pre-flight check: what a write of the same projects will do and what
 * will go wrong in it, said before the run. */

/* How much a finding matters; a host may refuse to start a run on an
 * error. */
typedef enum tandrel_severity {
    TANDREL_SEVERITY_ERROR = 0,
    TANDREL_SEVERITY_WARNING = 1,
    TANDREL_SEVERITY_NOTE = 2
} tandrel_severity;

typedef struct tandrel_finding {
    /* The rule's stable id ("unmatched-node-key"), NUL-terminated ASCII;
     * valid for the life of the library, not only of the check. */
    const char* rule;
    int32_t severity; /* a tandrel_severity */
    size_t project;   /* index of the project in the list checked */
    /* The element it is about ("Features_BC[0]/BC[3]"); empty for the
     * document as a whole. */
    tandrel_text path;
    size_t line; /* of the element's tag; 0 when there is none */
    tandrel_text message;
} tandrel_finding;

/* A boundary condition of element 0 of "Features_BC", as read. */
typedef struct tandrel_planned_boundary_condition {
    size_t index;
    tandrel_text path;
    size_t line;
    tandrel_text guid;
    int32_t has_name; /* 1: `name` is its "Name" text; 0: it has none */
    tandrel_text name;
    int32_t has_type; /* 1: `type` is its "Type" text; 0: it has none */
    tandrel_text type;
    size_t face_count; /* words of its "Faces_Keys" */
    /* 1: it becomes an averaging node of network node `node_id`; 0: it
     * stays as it is (node_id is 0). */
    int32_t coupled;
    uint16_t node_id;
} tandrel_planned_boundary_condition;

/* A node whose "ExcelParameterValue" gets the time step. */
typedef struct tandrel_planned_time_step {
    tandrel_text path;
    size_t line;
    tandrel_text text; /* what its value becomes */
} tandrel_planned_time_step;

/* A goal value the host will get. */
typedef struct tandrel_planned_goal {
    tandrel_text guid; /* as the document holds it */
    int32_t parameter;
    double initial_value;
    /* 1: the value comes from the Excel parameter of type
     * `excel_parameter_type`; 0: it is 0.0 for want of one. */
    int32_t has_excel_parameter_type;
    int32_t excel_parameter_type;
} tandrel_planned_goal;

/* What the write will do with one project. */
typedef struct tandrel_project_plan {
    /* A tandrel_project_status: TANDREL_PROJECT_WRITTEN, or why the write
     * refuses the project before anything is written. Opening and writing
     * the file are not tried, so their failures are never planned. */
    int32_t status;
    int32_t transient; /* 1: it has transient data */
    /* Every boundary condition in document order, coupled or not. */
    const tandrel_planned_boundary_condition* boundary_conditions;
    size_t boundary_condition_count;
    const tandrel_planned_time_step* time_steps;
    size_t time_step_count;
    /* 1: "MaxPhysTime" is written as `max_phys_time` (a transient project
     * that is not refused); 0: it is left as it is. */
    int32_t has_max_phys_time;
    tandrel_text max_phys_time;
    /* In the order of tandrel_collect_goal_initial_values; none when the
     * host would get none. */
    const tandrel_planned_goal* goals;
    size_t goal_count;
} tandrel_project_plan;

typedef struct tandrel_check tandrel_check;

/* Checks every project of the list, in order, as
 * tandrel_write_xml_config_files would run it (the same drain of its stream
 * reader, read and adjust step), past a project the write would stop at;
 * nothing is written and no file is opened. The arguments are checked as
 * the write checks them, before any project is drained. On TANDREL_OK
 * `*check` is a new result that the caller releases with
 * tandrel_check_free; otherwise it is NULL. */
TANDREL_API tandrel_status tandrel_check_projects(const tandrel_project* projects, size_t project_count,
                                                  tandrel_check** check);

/* The findings of the whole list and their number: project by project, and
 * within a project by line, then in the order found. Valid until the check
 * is freed. */
TANDREL_API const tandrel_finding* tandrel_check_findings(const tandrel_check* check, size_t* count);

/* One plan per project of the list, in its order, and their number
 * (project_count); valid until the check is freed. */
TANDREL_API const tandrel_project_plan* tandrel_check_plans(const tandrel_check* check, size_t* count);

/* NULL is allowed. */
TANDREL_API void tandrel_check_free(tandrel_check* check);

#ifdef __cplusplus
}
#endif

#endif /* TANDREL_CAPI_TANDREL_H */
