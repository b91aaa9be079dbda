/* The C interface as a C host sees it: compiled as C, linked against the
 * shared library. */
#define _POSIX_C_SOURCE 200809L

#include <tandrelxml/capi/tandrel.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int failures = 0;
static int checks = 0;

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        ++checks;                                                                                                      \
        if (!(condition)) {                                                                                            \
            ++failures;                                                                                                \
            fprintf(stderr, "%s:%d: %s: check failed: %s\n", __FILE__, __LINE__, __func__, #condition);                \
        }                                                                                                              \
    } while (0)

static char folder[] = "/tmp/tandrel-capi-XXXXXX";

/* Every text a test widens, released at exit. */
static void* texts[256];
static size_t textCount = 0;

static void ReleaseTexts(void)
{
    while (textCount > 0) {
        free(texts[--textCount]);
    }
}

/* ASCII test text as UTF-16 code units. */
static tandrel_text Widen(const char* ascii, size_t length)
{
    uint16_t* units = malloc((length + 1) * sizeof *units);
    if (units == NULL || textCount == sizeof texts / sizeof texts[0]) {
        abort();
    }
    texts[textCount++] = units;
    for (size_t i = 0; i < length; ++i) {
        units[i] = (uint16_t)(unsigned char)ascii[i];
    }
    tandrel_text text = {units, length};
    return text;
}

static tandrel_text WidenString(const char* ascii)
{
    return Widen(ascii, strlen(ascii));
}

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

static int Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

static char* ReadFile(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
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
    size_t position;
    size_t block;
    int calls;
    int throwAtCall; /* 0: never */
    int stalls;      /* breaks the contract: no unit and no end */
    int callsAfterEnd;
    int ended;
} Source;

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

static Source MakeSource(const char* document)
{
    Source source;
    memset(&source, 0, sizeof source);
    source.text = WidenString(document);
    source.block = (size_t)-1;
    return source;
}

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
#define GUID1 "{11111111-2222-3333-4444-555555555555}"

static const char* const CoupledDocument = HEADER "<Features_BC index=\"0\">\n"
                                                  "<BC index=\"0\">\n"
                                                  "<GUID value=\"" GUID1 "\"/>\n"
                                                  "<Faces_Keys size=\"2\"> 5 007 </Faces_Keys>\n"
                                                  "</BC>\n"
                                                  "</Features_BC>\n"
                                                  "</settings>\n";

static const char* const DocumentWithoutFeatures = HEADER "<Other value=\"1\"/>\n</settings>\n";

static void WritesACoupledProjectWhateverTheHostsBlockSize(void)
{
    const size_t blockSizes[] = {1, 7, (size_t)-1};
    for (size_t i = 0; i < sizeof blockSizes / sizeof blockSizes[0]; ++i) {
        Source source = MakeSource(CoupledDocument);
        source.block = blockSizes[i];
        tandrel_node nodes[] = {{WidenString(GUID1), 12}, {WidenString("{not in the document}"), 3}};
        char* path = PathIn("coupled.xml");
        tandrel_project project = MakeProject(&source, path, nodes, 2);
        tandrel_config_result result = {99, 99};

        CHECK(tandrel_write_xml_config_files(&project, 1, &result) == TANDREL_OK);
        CHECK(result.status == TANDREL_PROJECT_WRITTEN);
        CHECK(result.projects_written == 1);
        CHECK(strcmp(tandrel_last_error_message(), "") == 0);
        CHECK(source.position == source.text.length);
        CHECK(source.callsAfterEnd == 0);
        const char* written = ReadFile(path);
        CHECK(written != NULL && strstr(written, "<Node_id value=\"12\"/>\n") != NULL);
        CHECK(written != NULL && strstr(written, "<Faces_Keys size=\"2\"> 5 7 </Faces_Keys>\n") != NULL);
        remove(path);
        free(path);
    }
}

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

    CHECK(tandrel_write_xml_config_files(projects, 3, &result) == TANDREL_OK);
    CHECK(result.projects_written == 1);
    CHECK(result.status == TANDREL_PROJECT_NO_FEATURES_BC);
    CHECK(strlen(tandrel_project_status_message(result.status)) > 0);
    CHECK(Exists(paths[0]) && !Exists(paths[1]) && !Exists(paths[2]));
    CHECK(third.calls == 0);
    for (int i = 0; i < 3; ++i) {
        remove(paths[i]);
        free(paths[i]);
    }
}

static void PathHoldingNulIsNotCut(void)
{
    Source source = MakeSource(CoupledDocument);
    char* cut = PathIn("nul");
    size_t length = strlen(cut);
    char whole[512];
    snprintf(whole, sizeof whole, "%s%cafter.xml", cut, '\0');
    tandrel_project project = MakeProject(&source, "", NULL, 0);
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
        failing.block = 16;
        failing.throwAtCall = throwAt[i];
        char* paths[] = {PathIn("before.xml"), PathIn("failing.xml")};
        tandrel_project projects[] = {MakeProject(&first, paths[0], NULL, 0), MakeProject(&failing, paths[1], NULL, 0)};
        tandrel_config_result result;

        CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_HOST_EXCEPTION);
        CHECK(strstr(tandrel_last_error_message(), "exception") != NULL);
        CHECK(failing.calls == throwAt[i]);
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
    static char deep[sizeof HEADER + Levels * 32];
    size_t used = (size_t)snprintf(deep, sizeof deep, "%s", HEADER);
    for (int level = 0; level < Levels; ++level) {
        used += (size_t)snprintf(deep + used, sizeof deep - used, "<a index=\"0\">\n");
    }
    const char* before = setlocale(LC_NUMERIC, "C.utf8");
    Source source = MakeSource(deep);
    char* path = PathIn("deep.xml");
    tandrel_project project = MakeProject(&source, path, NULL, 0);
    tandrel_config_result result;

    CHECK(tandrel_write_xml_config_files(&project, 1, &result) == TANDREL_NATIVE_ERROR);
    CHECK(strstr(tandrel_last_error_message(), "deeper") != NULL);
    CHECK(!Exists(path));
    if (before != NULL) {
        CHECK(strcmp(setlocale(LC_NUMERIC, NULL), "C.utf8") == 0);
    }

    tandrel_goal_values* values = (tandrel_goal_values*)&result;
    CHECK(tandrel_collect_goal_initial_values(WidenString(deep), &values) == TANDREL_NATIVE_ERROR);
    CHECK(values == NULL);
    if (before != NULL) {
        CHECK(strcmp(setlocale(LC_NUMERIC, NULL), "C.utf8") == 0);
    }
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
    projects[0] = MakeProject(&valid, path, NULL, 0);

    projects[1] = MakeProject(&valid, path, NULL, 0);
    projects[1].project_config.read_block = NULL;
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);

    projects[1] = MakeProject(&valid, path, NULL, 3);
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);

    projects[1] = MakeProject(&valid, path, NULL, 0);
    projects[1].xml_config_path.units = NULL;
    CHECK(tandrel_write_xml_config_files(projects, 2, &result) == TANDREL_INVALID_ARGUMENT);
    CHECK(strlen(tandrel_last_error_message()) > 0);

    CHECK(tandrel_write_xml_config_files(NULL, 1, &result) == TANDREL_INVALID_ARGUMENT);
    CHECK(tandrel_write_xml_config_files(projects, 1, NULL) == TANDREL_INVALID_ARGUMENT);
    CHECK(valid.calls == 0);
    CHECK(!Exists(path));

    Source stalling = MakeSource(CoupledDocument);
    stalling.stalls = 1;
    projects[0] = MakeProject(&stalling, path, NULL, 0);
    CHECK(tandrel_write_xml_config_files(projects, 1, &result) == TANDREL_INVALID_ARGUMENT);
    CHECK(strstr(tandrel_last_error_message(), "without reporting the end") != NULL);
    CHECK(!Exists(path));
    free(path);
}

static void CollectsGoalValuesInKeyOrder(void)
{
    const char* document = HEADER "<AmbientParameter index=\"0\">\n"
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
    tandrel_goal_values* values = NULL;
    CHECK(tandrel_collect_goal_initial_values(WidenString(document), &values) == TANDREL_OK);
    size_t count = 0;
    const tandrel_goal_value* entries = tandrel_goal_values_entries(values, &count);
    CHECK(count == 2);
    if (count == 2) {
        CHECK(entries[0].guid.length == 1 && entries[0].guid.units[0] == 'a' && entries[0].value == 0.0);
        CHECK(entries[1].guid.length == 1 && entries[1].guid.units[0] == 'b' && entries[1].value == 2.5);
    }
    tandrel_goal_values_free(values);

    tandrel_text empty = {NULL, 0};
    CHECK(tandrel_collect_goal_initial_values(empty, &values) == TANDREL_OK);
    CHECK(tandrel_goal_values_entries(values, &count) != NULL || count == 0);
    CHECK(count == 0);
    tandrel_goal_values_free(values);
    tandrel_goal_values_free(NULL);

    CHECK(tandrel_collect_goal_initial_values(WidenString(document), NULL) == TANDREL_INVALID_ARGUMENT);
    tandrel_text missing = {NULL, 4};
    CHECK(tandrel_collect_goal_initial_values(missing, &values) == TANDREL_INVALID_ARGUMENT);
    CHECK(values == NULL);
}

int main(void)
{
    if (mkdtemp(folder) == NULL) {
        perror("mkdtemp");
        return 2;
    }
    WritesACoupledProjectWhateverTheHostsBlockSize();
    EmptyProjectListSucceeds();
    StopsAtTheFirstProjectThatFails();
    PathHoldingNulIsNotCut();
    HostExceptionUnwindsAndIsReported();
    NativeFailureRestoresTheLocale();
    ContractViolationsAreInvalidArguments();
    CollectsGoalValuesInKeyOrder();
    ReleaseTexts();
    rmdir(folder);
    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
