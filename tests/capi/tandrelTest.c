/* The C interface as a C host sees it: compiled as C, linked against the
 * shared library. */
#define _POSIX_C_SOURCE 200809L

#include <tandrelxml/capi/tandrel.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

/* Both counters are raised only by CHECK and read at the end of main, where checks minus failures
   gives the number that passed. */
static int failures = 0;
static int checks = 0;

/* A failed check is counted and printed, but the test function runs on. Code that relies on a
   checked value therefore needs its own guard, as in the `if (count == 2)` blocks before entries
   are read. The condition is evaluated exactly once, which matters because many conditions are
   library calls with side effects. The do-while wrapper makes the macro a single statement, so it
   also works under an unbraced if. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        ++checks;                                                                                                      \
        if (!(condition)) {                                                                                            \
            ++failures;                                                                                                \
            fprintf(stderr, "%s:%d: %s: check failed: %s\n", __FILE__, __LINE__, __func__, #condition);                \
        }                                                                                                              \
    } while (0)

/* The scratch folder and a locale name other than "C" that this system's C
 * runtime knows, from the command line (tests/capi/CMakeLists.txt). */
static const char* folder = NULL;
/* Used for LC_NUMERIC while a native failure is provoked, to show that the caller's numeric locale
   is still in place after the call. */
static const char* otherLocale = NULL;

/* Every text a test widens, released at exit. */
static void* texts[256];
/* Entries below this index are owned pointers. Widen appends here and ReleaseTexts counts back
   down to 0. */
static size_t textCount = 0;

/* Must run after the last test, because each tandrel_text made by Widen only points into these
   buffers and owns nothing itself. */
static void ReleaseTexts(void)
{
    while (textCount > 0) {
        free(texts[--textCount]);
    }
}

/* ASCII test text as UTF-16 code units. */
static tandrel_text Widen(const char* ascii, size_t length)
{
    /* The extra unit keeps the allocation above zero bytes for an empty text, where malloc(0)
       would be allowed to return NULL and look like a failure. */
    uint16_t* units = malloc((length + 1) * sizeof *units);
    /* A full table aborts just as failed memory does, so callers need not check the result. Tests
       that widen many more texts may need a larger table. */
    if (units == NULL || textCount == sizeof texts / sizeof texts[0]) {
        abort();
    }
    texts[textCount++] = units;
    for (size_t i = 0; i < length; ++i) {
        /* Going through unsigned char keeps a byte above 127 from being sign-extended into a unit
           such as 0xFFE9. */
        units[i] = (uint16_t)(unsigned char)ascii[i];
    }
    tandrel_text text = {units, length};
    return text;
}

/* Stops at the first NUL. A text that must contain one has to go through Widen with an explicit
   length, as PathHoldingNulIsNotCut does. */
static tandrel_text WidenString(const char* ascii)
{
    return Widen(ascii, strlen(ascii));
}

/* The caller frees the result. The 2 extra bytes hold the slash and the terminating NUL. */
static char* PathIn(const char* name)
{
    size_t size = strlen(folder) + strlen(name) + 2;
    char* path = malloc(size);
    if (path == NULL) {
        abort();
    }
    snprintf(path, size, "%s/%s", folder, name);
    return path;
}

/* Any failure of stat counts as absent, not just a missing file. */
static int Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

/* Returns NULL if the file cannot be opened. Otherwise the result points to a static buffer that
   the next call overwrites, so it must not be freed and must be examined before another file is
   read. */
static char* ReadFile(const char* path)
{
    /* Text mode: the system's line ends read back as line feeds. */
    FILE* file = fopen(path, "r");
    if (file == NULL) {
        return NULL;
    }
    /* One byte is kept for the terminator, so at most 65535 bytes come back and a longer file is
       cut without notice. */
    static char content[1 << 16];
    size_t size = fread(content, 1, sizeof content - 1, file);
    fclose(file);
    content[size] = '\0';
    return content;
}

/* A host stream over a text, handing out blocks of at most `block` units;
 * it counts its calls and can report that its code threw at a given call. */
typedef struct Source {
    tandrel_text text;
    /* Units handed out so far. It equals text.length once the library has drained the stream,
       which several tests check. */
    size_t position;
    /* Upper limit for one call; the library's buffer capacity may lower it further. */
    size_t block;
    int calls;
    int throwAtCall; /* 0: never */
    int stalls;      /* breaks the contract: no unit and no end */
    /* Stays 0 as long as the library stops reading once the end has been reported. */
    int callsAfterEnd;
    int ended;
} Source;

/* Serves as the read_block callback. Returning 1 reports that host code threw, and 0 means that
   the block and the end flag are valid. Calls are counted before anything else, so the first call
   is number 1 and a throwAtCall of 0 can match none. */
static int ReadBlock(void* context, uint16_t* buffer, size_t capacity, size_t* count, int* ended)
{
    Source* source = context;
    ++source->calls;
    if (source->ended) {
        ++source->callsAfterEnd;
    }
    if (source->calls == source->throwAtCall) {
        return 1;
    }
    if (source->stalls) {
        *count = 0;
        return 0;
    }
    /* The smaller of the two limits is what this call may hand out. With 10 units left and a room
       of 7, the first call takes 7 and the next takes 3, which is less than the room and so
       reports the end. With exactly 7 left, the call fills its room and reports no end; one more
       call then takes 0 and reports it. */
    size_t room = capacity < source->block ? capacity : source->block;
    size_t left = source->text.length - source->position;
    size_t taken = left < room ? left : room;
    memcpy(buffer, source->text.units + source->position, taken * sizeof *buffer);
    source->position += taken;
    *count = taken;
    /* Room was left, so the host asked its EndOfStream once more. */
    if (taken < room) {
        *ended = 1;
        source->ended = 1;
    }
    return 0;
}

/* The zeroed fields mean no throw, no stall and position 0. The block limit is the largest size_t,
   so only the library's capacity bounds a call until a test lowers it. */
static Source MakeSource(const char* document)
{
    Source source;
    memset(&source, 0, sizeof source);
    source.text = WidenString(document);
    source.block = (size_t)-1;
    return source;
}

/* The project borrows both the source and the node array, so both must outlive the library call.
   Fields not set here stay zero. Tests for broken contracts start from this valid project and then
   spoil one field. */
static tandrel_project MakeProject(Source* source, const char* path, const tandrel_node* nodes, size_t nodeCount)
{
    tandrel_project project;
    memset(&project, 0, sizeof project);
    project.xml_config_path = WidenString(path);
    project.node_map = nodes;
    project.node_count = nodeCount;
    project.project_config.context = source;
    project.project_config.read_block = ReadBlock;
    return project;
}

#define HEADER "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"regression test\" version =\"1\">\n"
/* Stands in the coupled document and in the node maps, which is how a node id finds its boundary
   condition. */
#define GUID1 "{11111111-2222-3333-4444-555555555555}"

/* The face key 007 is deliberate: the written file is expected to hold 7, which shows that keys
   are parsed as numbers and printed again rather than copied as text. */
static const char* const CoupledDocument = HEADER "<Features_BC index=\"0\">\n"
                                                  "<BC index=\"0\">\n"
                                                  "<GUID value=\"" GUID1 "\"/>\n"
                                                  "<Faces_Keys size=\"2\"> 5 007 </Faces_Keys>\n"
                                                  "</BC>\n"
                                                  "</Features_BC>\n"
                                                  "</settings>\n";

/* Well formed, but without a Features_BC element, so the project is refused with a status while
   the call itself still returns TANDREL_OK. */
static const char* const DocumentWithoutFeatures = HEADER "<Other value=\"1\"/>\n</settings>\n";

/* Goal "b" takes the ambient value 2.5 of type 1; goal "a" has none. */
static const char* const GoalsDocument =
    HEADER "<AmbientParameter index=\"0\">\n"
           "<ExcelParameterCollection index=\"0\">\n"
           "<ExcelParameter index=\"0\">\n"
           "<ExcelParameterType value=\"1\"/>\n"
           "<ExcelParameterValue value=\"2.5\"/>\n"
           "</ExcelParameter>\n"
           "</ExcelParameterCollection>\n"
           "</AmbientParameter>\n"
           "<ConvergenceOptions index=\"0\">\n"
           "<GoalsInfo index=\"0\">\n"
           "<GoalInfo index=\"0\">\n<Parameter value=\"1\"/>\n<GUID value=\"b\"/>\n</GoalInfo>\n"
           "<GoalInfo index=\"1\">\n<Parameter value=\"2\"/>\n<GUID value=\"a\"/>\n</GoalInfo>\n"
           "</GoalsInfo>\n"
           "</ConvergenceOptions>\n"
           "</settings>\n";

static void WritesACoupledProjectWhateverTheHostsBlockSize(void)
{
    /* One unit a call, an odd size that splits tags and numbers at arbitrary places, and no limit
       but the library's buffer. The written result has to be the same for all three. */
    const size_t blockSizes[] = {1, 7, (size_t)-1};
    for (size_t i = 0; i < sizeof blockSizes / sizeof blockSizes[0]; ++i) {
        Source source = MakeSource(CoupledDocument);
        source.block = blockSizes[i];
        /* The second key matches no boundary condition. Writing succeeds regardless; the same map
           given to tandrel_check_projects yields an error finding. */
        tandrel_node nodes[] = {{WidenString(GUID1), 12}, {WidenString("{not in the document}"), 3}};
        char* path = PathIn("coupled.xml");
        tandrel_project project = MakeProject(&source, path, nodes, 2);
        /* Starts with values the checks below would reject, so a result the library left untouched
           cannot pass. */
        tandrel_config_result result = {99, 99};

        CHECK(tandrel_write_xml_config_files(&project, 1, &result) == TANDREL_OK);
        CHECK(result.status == TANDREL_PROJECT_WRITTEN);
        CHECK(result.projects_written == 1);
        CHECK(strcmp(tandrel_last_error_message(), "") == 0);
        /* The whole text was taken, and the next check shows that the library did not ask again
           after the end was reported. */
        CHECK(source.position == source.text.length);
        CHECK(source.callsAfterEnd == 0);
        const char* written = ReadFile(path);
        CHECK(written != NULL && strstr(written, "<Node_id value=\"12\"/>\n") != NULL);
        CHECK(written != NULL && strstr(written, "<Faces_Keys size=\"2\"> 5 7 </Faces_Keys>\n") != NULL);
        remove(path);
        free(path);
    }
}

/* A NULL list is valid only with a count of 0; ContractViolationsAreInvalidArguments covers NULL
   with a count of 1. */
static void EmptyProjectListSucceeds(void)
{
    tandrel_config_result result = {99, 99};
    CHECK(tandrel_write_xml_config_files(NULL, 0, &result) == TANDREL_OK);
    CHECK(result.projects_written == 0 && result.status == TANDREL_PROJECT_WRITTEN);
}

static void StopsAtTheFirstProjectThatFails(void)
{
    Source first = MakeSource(CoupledDocument);
    Source second = MakeSource(DocumentWithoutFeatures);
    Source third = MakeSource(CoupledDocument);
    char* paths[] = {PathIn("first.xml"), PathIn("second.xml"), PathIn("third.xml")};
    tandrel_project projects[] = {MakeProject(&first, paths[0], NULL, 0), MakeProject(&second, paths[1], NULL, 0),
                                  MakeProject(&third, paths[2], NULL, 0)};
    tandrel_config_result result;

    /* A refused project is no failure of the call: the status is TANDREL_OK, and the result tells
       how many projects were written and why the run stopped. Here the first is written, the
       second refused, and the count stays at 1. */
    CHECK(tandrel_write_xml_config_files(projects, 3, &result) == TANDREL_OK);
    CHECK(result.projects_written == 1);
    CHECK(result.status == TANDREL_PROJECT_NO_FEATURES_BC);
    CHECK(strlen(tandrel_project_status_message(result.status)) > 0);
    CHECK(Exists(paths[0]) && !Exists(paths[1]) && !Exists(paths[2]));
    /* The third stream is not even opened for reading, so the run ends at the refusal instead of
       skipping over it. */
    CHECK(third.calls == 0);
    for (int i = 0; i < 3; ++i) {
        remove(paths[i]);
        free(paths[i]);
    }
}

/* If the path were handled as a NUL-terminated string, the library would create a file named by
   the part before the NUL. The test expects a refusal and no such file. */
static void PathHoldingNulIsNotCut(void)
{
    Source source = MakeSource(CoupledDocument);
    char* cut = PathIn("nul");
    size_t length = strlen(cut);
    char whole[512];
    /* The %c conversion puts a real NUL in the middle and the output goes on behind it. */
    snprintf(whole, sizeof whole, "%s%cafter.xml", cut, '\0');
    tandrel_project project = MakeProject(&source, "", NULL, 0);
    /* The 10 extra units are the embedded NUL and the 9 characters of "after.xml". The path is set
       here because MakeProject measures its argument with strlen and would lose everything from
       the NUL on. */
    project.xml_config_path = Widen(whole, length + 10);
    tandrel_config_result result;

    CHECK(tandrel_write_xml_config_files(&project, 1, &result) == TANDREL_OK);
    CHECK(result.status == TANDREL_PROJECT_PATH_HOLDS_NUL);
    CHECK(!Exists(cut));
    free(cut);
}

static void HostExceptionUnwindsAndIsReported(void)
{
    /* The host's code throws at its first call, or in the middle of the text. */
    const int throwAt[] = {1, 3};
    for (size_t i = 0; i < sizeof throwAt / sizeof throwAt[0]; ++i) {
        Source first = MakeSource(CoupledDocument);
        Source failing = MakeSource(CoupledDocument);
        /* Small blocks put the third call inside the document: at most 32 units have been
           delivered when it throws. */
        failing.block = 16;
        failing.throwAtCall = throwAt[i];
        char* paths[] = {PathIn("before.xml"), PathIn("failing.xml")};
        tandrel_project projects[] = {MakeProject(&first, paths[0], NULL, 0), MakeProject(&failing, paths[1], NULL, 0)};
        tandrel_config_result result;

        CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_HOST_EXCEPTION);
        CHECK(strstr(tandrel_last_error_message(), "exception") != NULL);
        /* The stream is not called again once it has reported an exception. */
        CHECK(failing.calls == throwAt[i]);
        /* The project finished before the exception keeps its file, while the failing one leaves
           none behind. */
        CHECK(Exists(paths[0]) && !Exists(paths[1]));
        for (int p = 0; p < 2; ++p) {
            remove(paths[p]);
            free(paths[p]);
        }
    }
}

static void NativeFailureRestoresTheLocale(void)
{
    /* Deeper than the reader allows. */
    enum { Levels = 600 };
    /* One level needs 14 characters, so 600 levels take 8400 of the 19200 bytes reserved for them,
       and sizeof HEADER already includes the terminator. The elements are left unclosed because
       the depth limit is meant to strike first. */
    static char deep[sizeof HEADER + Levels * 32];
    size_t used = (size_t)snprintf(deep, sizeof deep, "%s", HEADER);
    for (int level = 0; level < Levels; ++level) {
        used += (size_t)snprintf(deep + used, sizeof deep - used, "<a index=\"0\">\n");
    }
    /* setlocale returns NULL if it cannot install the locale. The comparisons below are then
       skipped, since the active name would not be otherLocale. */
    const char* before = setlocale(LC_NUMERIC, otherLocale);
    Source source = MakeSource(deep);
    char* path = PathIn("deep.xml");
    tandrel_project project = MakeProject(&source, path, NULL, 0);
    tandrel_config_result result;

    CHECK(tandrel_write_xml_config_files(&project, 1, &result) == TANDREL_NATIVE_ERROR);
    CHECK(strstr(tandrel_last_error_message(), "deeper") != NULL);
    CHECK(!Exists(path));
    if (before != NULL) {
        /* Passing NULL only queries the active name. The failed call must have put back whatever
           numeric locale the caller had. */
        CHECK(strcmp(setlocale(LC_NUMERIC, NULL), otherLocale) == 0);
    }

    /* Any non-null address will do. The pointer is never followed; it only makes the NULL expected
       below provably the library's work. */
    tandrel_goal_values* values = (tandrel_goal_values*)&result;
    CHECK(tandrel_collect_goal_initial_values(WidenString(deep), &values) == TANDREL_NATIVE_ERROR);
    CHECK(values == NULL);
    if (before != NULL) {
        CHECK(strcmp(setlocale(LC_NUMERIC, NULL), otherLocale) == 0);
    }
    /* The locale is process-wide, so it is set back before the remaining tests run. */
    setlocale(LC_NUMERIC, "C");
    free(path);
}

/* Nothing of the call is done when the caller's data breaks the contract,
 * and a stream that misreports its block stops the run. */
static void ContractViolationsAreInvalidArguments(void)
{
    Source valid = MakeSource(CoupledDocument);
    char* path = PathIn("untouched.xml");
    tandrel_config_result result;

    tandrel_project projects[2];
    /* The first project is kept valid while the second is spoilt in turn. Since its stream is not
       called, the whole list must be validated before any project is read. That is also why both
       can share one source and one path. */
    projects[0] = MakeProject(&valid, path, NULL, 0);

    projects[1] = MakeProject(&valid, path, NULL, 0);
    projects[1].project_config.read_block = NULL;
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);

    /* A node count of 3 without a node array is refused; NULL is accepted elsewhere with a count
       of 0. */
    projects[1] = MakeProject(&valid, path, NULL, 3);
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);

    projects[1] = MakeProject(&valid, path, NULL, 0);
    /* The length stays above 0, so the text claims units it does not have. */
    projects[1].xml_config_path.units = NULL;
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);
    CHECK(strlen(tandrel_last_error_message()) > 0);

    CHECK(tandrel_write_xml_config_files(NULL, 1, &result) == TANDREL_INVALID_ARGUMENT);
    /* The project itself is valid here, which leaves the missing result pointer as the only reason
       for the refusal. */
    CHECK(tandrel_write_xml_config_files(projects, 1, NULL) == TANDREL_INVALID_ARGUMENT);
    CHECK(valid.calls == 0);
    CHECK(!Exists(path));

    /* This breach cannot be seen in the arguments and shows only when the stream is read. It still
       gets the same status, and the message tells the two apart. */
    Source stalling = MakeSource(CoupledDocument);
    stalling.stalls = 1;
    projects[0] = MakeProject(&stalling, path, NULL, 0);
    CHECK(tandrel_write_xml_config_files(projects, 1, &result) == TANDREL_INVALID_ARGUMENT);
    CHECK(strstr(tandrel_last_error_message(), "without reporting the end") != NULL);
    CHECK(!Exists(path));
    free(path);
}

/* The document lists goal "b" before "a", but the entries are expected as "a", "b". Goal "b" has
   parameter 1, which matches the ambient parameter of type 1 and gives 2.5. Goal "a" has parameter
   2, finds no match and gets 0.0. Both values are exact in binary, so comparing with == is fine. */
static void CollectsGoalValuesInKeyOrder(void)
{
    const char* document = GoalsDocument;
    tandrel_goal_values* values = NULL;
    CHECK(tandrel_collect_goal_initial_values(WidenString(document), &values) == TANDREL_OK);
    size_t count = 0;
    const tandrel_goal_value* entries = tandrel_goal_values_entries(values, &count);
    CHECK(count == 2);
    if (count == 2) {
        CHECK(entries[0].guid.length == 1 && entries[0].guid.units[0] == 'a' && entries[0].value == 0.0);
        CHECK(entries[1].guid.length == 1 && entries[1].guid.units[0] == 'b' && entries[1].value == 2.5);
    }
    /* The entries and their GUID units are read before this call, since they belong to the
       collection. */
    tandrel_goal_values_free(values);

    /* NULL units are allowed when the length is 0. The outcome is a collection without entries
       that still has to be freed. */
    tandrel_text empty = {NULL, 0};
    CHECK(tandrel_collect_goal_initial_values(empty, &values) == TANDREL_OK);
    /* For an empty collection the entry pointer may be NULL or not; only the count is fixed. */
    CHECK(tandrel_goal_values_entries(values, &count) != NULL || count == 0);
    CHECK(count == 0);
    tandrel_goal_values_free(values);
    tandrel_goal_values_free(NULL);

    CHECK(tandrel_collect_goal_initial_values(WidenString(document), NULL) == TANDREL_INVALID_ARGUMENT);
    /* The counterpart of the empty text: NULL with a length of 4 is a broken contract, and the
       output pointer must come back as NULL. */
    tandrel_text missing = {NULL, 4};
    CHECK(tandrel_collect_goal_initial_values(missing, &values) == TANDREL_INVALID_ARGUMENT);
    CHECK(values == NULL);
}

/* Whether UTF-16 `text` holds the ASCII `part`. */
static int TextHas(tandrel_text text, const char* part)
{
    size_t length = strlen(part);
    /* Adding on the left avoids text.length - length, which would wrap around for a part longer
       than the text. An empty part matches at start 0 without reading a unit, even in an empty
       text. */
    for (size_t start = 0; start + length <= text.length; ++start) {
        size_t i = 0;
        while (i < length && text.units[start + i] == (uint16_t)(unsigned char)part[i]) {
            ++i;
        }
        if (i == length) {
            return 1;
        }
    }
    return 0;
}

/* With equal lengths only start 0 is tried, so containing the text means being equal to it. */
static int TextIs(tandrel_text text, const char* ascii)
{
    return text.length == strlen(ascii) && TextHas(text, ascii);
}

/* The check drains the host's stream and leaves a file at the project's
 * path as it was. */
static void ChecksAProjectWithoutTouchingItsFile(void)
{
    Source source = MakeSource(CoupledDocument);
    source.block = 7;
    tandrel_node nodes[] = {{WidenString(GUID1), 12}, {WidenString("{not in the document}"), 3}};
    char* path = PathIn("kept.xml");
    FILE* old = fopen(path, "wb");
    /* The order matters: nothing is written through a NULL file, and the file is closed before the
       library runs, so its content is on disk. */
    CHECK(old != NULL && fputs("old", old) >= 0 && fclose(old) == 0);
    tandrel_project project = MakeProject(&source, path, nodes, 2);
    tandrel_check* check = NULL;

    CHECK(tandrel_check_projects(&project, 1, &check) == TANDREL_OK);
    CHECK(strcmp(tandrel_last_error_message(), "") == 0);
    CHECK(source.position == source.text.length && source.callsAfterEnd == 0);
    const char* content = ReadFile(path);
    CHECK(content != NULL && strcmp(content, "old") == 0);

    size_t count = 0;
    const tandrel_finding* findings = tandrel_check_findings(check, &count);
    CHECK(count == 1);
    if (count == 1) {
        CHECK(strcmp(findings[0].rule, "unmatched-node-key") == 0);
        CHECK(findings[0].severity == TANDREL_SEVERITY_ERROR);
        CHECK(findings[0].project == 0 && findings[0].line == 0 && findings[0].path.length == 0);
        CHECK(TextHas(findings[0].message, "{not in the document}"));
    }
    const tandrel_project_plan* plans = tandrel_check_plans(check, &count);
    CHECK(count == 1);
    if (count == 1) {
        CHECK(plans[0].status == TANDREL_PROJECT_WRITTEN && plans[0].transient == 0);
        CHECK(plans[0].time_step_count == 0 && plans[0].has_max_phys_time == 0 && plans[0].goal_count == 0);
        CHECK(plans[0].boundary_condition_count == 1);
    }
    if (count == 1 && plans[0].boundary_condition_count == 1) {
        const tandrel_planned_boundary_condition* bc = plans[0].boundary_conditions;
        CHECK(bc->index == 0 && TextIs(bc->path, "Features_BC[0]/BC[0]") && bc->line == 4);
        CHECK(TextIs(bc->guid, GUID1));
        /* The document gives this BC neither a name nor a type. The flags say so, and the texts
           are empty. */
        CHECK(bc->has_name == 0 && bc->name.length == 0 && bc->has_type == 0 && bc->type.length == 0);
        /* The two faces are 5 and 007, and node id 12 comes from the map entry for GUID1. */
        CHECK(bc->face_count == 2 && bc->coupled == 1 && bc->node_id == 12);
    }
    tandrel_check_free(check);
    remove(path);
    free(path);
}

/* A goal without an ambient value is planned as 0.0 from no parameter type;
 * a project the write refuses is planned so, and the check goes past it. */
static void PlansRefusedProjectsAndGoalsWithoutValue(void)
{
    Source refused = MakeSource(GoalsDocument);
    Source coupled = MakeSource(CoupledDocument);
    /* Plain file names suffice, because a check writes nothing to these paths. */
    tandrel_project projects[] = {MakeProject(&refused, "a.xml", NULL, 0), MakeProject(&coupled, "b.xml", NULL, 0)};
    tandrel_check* check = NULL;

    CHECK(tandrel_check_projects(projects, 2, &check) == TANDREL_OK);
    size_t count = 0;
    const tandrel_project_plan* plans = tandrel_check_plans(check, &count);
    CHECK(count == 2);
    if (count == 2) {
        CHECK(plans[0].status == TANDREL_PROJECT_NO_FEATURES_BC && plans[0].boundary_condition_count == 0);
        /* Unlike the write, which stops at the first refused project, the check goes on and plans
           the second one fully. */
        CHECK(plans[1].status == TANDREL_PROJECT_WRITTEN && plans[1].boundary_condition_count == 1);
        CHECK(plans[0].goal_count == 2);
    }
    if (count == 2 && plans[0].goal_count == 2) {
        const tandrel_planned_goal* goals = plans[0].goals;
        CHECK(TextIs(goals[0].guid, "a") && goals[0].parameter == 2);
        /* The flag separates a goal that had no ambient value from one whose value really is 0.0. */
        CHECK(goals[0].initial_value == 0.0 && goals[0].has_excel_parameter_type == 0);
        CHECK(TextIs(goals[1].guid, "b") && goals[1].parameter == 1 && goals[1].initial_value == 2.5);
        CHECK(goals[1].has_excel_parameter_type == 1 && goals[1].excel_parameter_type == 1);
    }
    const tandrel_finding* findings = tandrel_check_findings(check, &count);
    int refusal = 0;
    for (size_t i = 0; i < count; ++i) {
        /* The && yields 0 or 1, so the sum counts the matching findings and exactly one refusal is
           expected. */
        refusal += findings[i].project == 0 && strcmp(findings[i].rule, "no-features-bc") == 0;
        CHECK(findings[i].project == 0);
    }
    CHECK(refusal == 1);
    CHECK(coupled.position == coupled.text.length);
    tandrel_check_free(check);
}

static void CheckOfNoProjectsAndOfNoCheck(void)
{
    tandrel_check* check = NULL;
    CHECK(tandrel_check_projects(NULL, 0, &check) == TANDREL_OK);
    /* Even a check of nothing is a real object, so it has to be freed like any other. */
    CHECK(check != NULL);
    size_t count = 99;
    CHECK(tandrel_check_findings(check, &count) != NULL || count == 0);
    CHECK(count == 0);
    count = 99;
    CHECK(tandrel_check_plans(check, &count) != NULL || count == 0);
    CHECK(count == 0);
    tandrel_check_free(check);

    count = 99;
    /* Without a check, both accessors return NULL and set the count to 0, overwriting the 99. */
    CHECK(tandrel_check_findings(NULL, &count) == NULL && count == 0);
    count = 99;
    CHECK(tandrel_check_plans(NULL, &count) == NULL && count == 0);
    CHECK(tandrel_check_findings(NULL, NULL) == NULL);
    tandrel_check_free(NULL);
}

/* Every failure leaves no check behind. A broken contract is found before
 * anything is drained; the host's exception and the core's failure unwind
 * from the middle of the list. */
static void FailedChecksAreReportedAndGiveNoCheck(void)
{
    CHECK(tandrel_check_projects(NULL, 0, NULL) == TANDREL_INVALID_ARGUMENT);
    /* A non-null start value, here the variable's own address, shows that the failed call itself
       sets the pointer to NULL. */
    tandrel_check* check = (tandrel_check*)&check;
    CHECK(tandrel_check_projects(NULL, 1, &check) == TANDREL_INVALID_ARGUMENT);
    CHECK(check == NULL);

    /* The order is shared with the arrays `expected` and `says`, which are filled by position. A
       new case must go to the same place in all three, before Cases, which counts them. */
    enum { NoReader, MissingNodes, MissingPath, HostThrowsFirst, HostThrowsLater, Stalls, TooDeep, Cases };
    static char deep[sizeof HEADER + 600 * 16];
    size_t used = (size_t)snprintf(deep, sizeof deep, "%s", HEADER);
    for (int level = 0; level < 600; ++level) {
        used += (size_t)snprintf(deep + used, sizeof deep - used, "<a index=\"0\">\n");
    }
    const tandrel_status expected[Cases] = {
        TANDREL_INVALID_ARGUMENT, TANDREL_INVALID_ARGUMENT, TANDREL_INVALID_ARGUMENT, TANDREL_HOST_EXCEPTION,
        TANDREL_HOST_EXCEPTION,   TANDREL_INVALID_ARGUMENT, TANDREL_NATIVE_ERROR};
    const char* const says[Cases] = {
        "stream reader", "node map", "path", "exception", "exception", "without reporting the end", "deeper"};
    for (int c = 0; c < Cases; ++c) {
        Source first = MakeSource(CoupledDocument);
        Source second = MakeSource(c == TooDeep ? deep : CoupledDocument);
        Source third = MakeSource(CoupledDocument);
        second.block = 16;
        /* Throwing at call 1 means that nothing was delivered, while call 3 comes after two blocks
           of 16 units. */
        second.throwAtCall = c == HostThrowsFirst ? 1 : c == HostThrowsLater ? 3 : 0;
        second.stalls = c == Stalls;
        tandrel_project projects[] = {MakeProject(&first, "1.xml", NULL, 0), MakeProject(&second, "2.xml", NULL, 0),
                                      MakeProject(&third, "3.xml", NULL, 0)};
        if (c == NoReader) {
            projects[1].project_config.read_block = NULL;
        } else if (c == MissingNodes) {
            projects[1].node_count = 3;
        } else if (c == MissingPath) {
            projects[1].xml_config_path.units = NULL;
        }
        check = (tandrel_check*)&check;

        CHECK(tandrel_check_projects(projects, 3, &check) == expected[c]);
        CHECK(check == NULL);
        CHECK(strstr(tandrel_last_error_message(), says[c]) != NULL);
        CHECK(third.calls == 0);
        /* True for the first three cases, whose fault is visible in the arguments. A stall has the
           same status but is found only while reading, so by then the first project has been
           drained like in the exception and depth cases. */
        int contract = expected[c] == TANDREL_INVALID_ARGUMENT && c != Stalls;
        CHECK(contract ? first.calls == 0 : first.position == first.text.length);
    }
}

/* The loaded library says which release it is: the one this test was built
 * with. */
static void ReportsItsVersion(void)
{
    /* The expected version is a macro supplied by the build, while the function answers from the
       library loaded at run time, so a mismatched library fails here. */
    CHECK(tandrel_version() != NULL && strcmp(tandrel_version(), TANDREL_EXPECTED_VERSION) == 0);
}

/* Every status has a line of its own; a number that is no status says so. */
static void EveryStatusHasItsMessage(void)
{
    const char* unknown = "unknown project status";
    /* Relies on the status values being consecutive. If a status is added after the last one, this
       bound and the check for the first unknown number below must move with it. */
    for (int32_t status = TANDREL_PROJECT_WRITTEN; status <= TANDREL_PROJECT_OUTPUT_INCOMPLETE; ++status) {
        CHECK(strlen(tandrel_project_status_message(status)) > 0);
        CHECK(strcmp(tandrel_project_status_message(status), unknown) != 0);
    }
    CHECK(strcmp(tandrel_project_status_message(TANDREL_PROJECT_OUTPUT_INCOMPLETE + 1), unknown) == 0);
    CHECK(strcmp(tandrel_project_status_message(-1), unknown) == 0);
}

/* Exits with 2 for wrong arguments, 1 if any check failed and 0 otherwise. */
int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: capi_tests EMPTY-FOLDER LOCALE\n");
        return 2;
    }
    /* Both globals must be set before the first test, because PathIn reads the folder. It should
       be empty at the start, since several tests expect certain files not to exist. */
    folder = argv[1];
    otherLocale = argv[2];
    ReportsItsVersion();
    EveryStatusHasItsMessage();
    WritesACoupledProjectWhateverTheHostsBlockSize();
    EmptyProjectListSucceeds();
    StopsAtTheFirstProjectThatFails();
    PathHoldingNulIsNotCut();
    HostExceptionUnwindsAndIsReported();
    NativeFailureRestoresTheLocale();
    ContractViolationsAreInvalidArguments();
    CollectsGoalValuesInKeyOrder();
    ChecksAProjectWithoutTouchingItsFile();
    PlansRefusedProjectsAndGoalsWithoutValue();
    CheckOfNoProjectsAndOfNoCheck();
    FailedChecksAreReportedAndGiveNoCheck();
    ReleaseTexts();
    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
