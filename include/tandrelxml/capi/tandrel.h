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

#ifdef __cplusplus
}
#endif

#endif /* TANDREL_CAPI_TANDREL_H */
