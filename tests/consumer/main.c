/* A plain C host of the installed package: writes one configuration file and
 * reads the goal values through the C interface only. */

#include "ConsumerDocument.h"

#include <tandrelxml/capi/tandrel.h>

#include <stdio.h>
#include <string.h>

/* ASCII as UTF-16 code units. */
static size_t Widen(const char* ascii, uint16_t* units, size_t capacity)
{
    /* Stops at the terminator or at a full buffer, whichever comes first, and writes no
       terminator, so the returned length is the only end mark: "inlet" gives 5 in a buffer of 8. */
    size_t length = 0;
    while (ascii[length] != '\0' && length < capacity) {
        /* Through unsigned char, so that a byte above 127 is not sign-extended: 0xE9 becomes
           0x00E9, not 0xFFE9. */
        units[length] = (uint16_t)(unsigned char)ascii[length];
        ++length;
    }
    return length;
}

struct Source {
    const uint16_t* units;
    size_t length;
    size_t position;
};

/* Continues where the last call stopped and sets ended together with the last unit; an empty
   source ends on the first call with a count of 0. */
static int ReadBlock(void* context, uint16_t* buffer, size_t capacity, size_t* count, int* ended)
{
    struct Source* source = context;
    size_t n = 0;
    while (n < capacity && source->position < source->length) {
        buffer[n++] = source->units[source->position++];
    }
    *count = n;
    *ended = source->position == source->length;
    return 0;
}

int main(int argc, char** argv)
{
    static uint16_t text[4096];
    static uint16_t path[4096];
    uint16_t inlet[8];
    if (argc != 2) {
        fprintf(stderr, "usage: consumer OUTPUT\n");
        return 2;
    }
    const size_t textLength = Widen(Document, text, sizeof text / sizeof text[0]);
    struct Source source = {text, textLength, 0};
    const tandrel_node node = {{inlet, Widen("inlet", inlet, 8)}, 7};
    const tandrel_project project = {
        {path, Widen(argv[1], path, sizeof path / sizeof path[0])}, &node, 1, {&source, ReadBlock}, NULL};
    tandrel_config_result result;
    /* TANDREL_OK alone is not enough, the count has to show the one project as written. */
    if (tandrel_write_xml_config_files(&project, 1, &result) != TANDREL_OK || result.projects_written != 1) {
        fprintf(stderr, "consumer (C): not written: %s\n", tandrel_last_error_message());
        return 1;
    }

    tandrel_goal_values* values = NULL;
    const tandrel_text document = {text, textLength};
    if (tandrel_collect_goal_initial_values(document, &values) != TANDREL_OK) {
        fprintf(stderr, "consumer (C): no goal values: %s\n", tandrel_last_error_message());
        return 1;
    }
    size_t count = 0;
    const tandrel_goal_value* entries = tandrel_goal_values_entries(values, &count);
    uint16_t guid[64];
    const size_t guidLength = Widen(GoalGuid, guid, 64);
    /* Settled before the set is freed, as entries comes from it. The count is tested before
       entries[0] is read and the length before memcmp, which would otherwise compare past a
       shorter GUID. 293.5 is exact in binary, so == holds. */
    const int expected = count == 1 && entries[0].guid.length == guidLength &&
                         memcmp(entries[0].guid.units, guid, guidLength * sizeof guid[0]) == 0 &&
                         entries[0].value == 293.5;
    tandrel_goal_values_free(values);
    if (!expected) {
        fprintf(stderr, "consumer (C): unexpected goal values\n");
        return 1;
    }
    printf("consumer (C): ok\n");
    return 0;
}
