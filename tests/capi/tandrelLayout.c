/* Prints the layout of the C interface's structs that the .NET assembly
 * mirrors, one struct a line: its name, its size, then each field as
 * name:offset. The managed tests compare their mirrors with it. */

#include <tandrelxml/capi/tandrel.h>

#include <stddef.h>
#include <stdio.h>

#define STRUCT(type) printf("%s %zu", #type, sizeof(type))
#define FIELD(type, field) printf(" %s:%zu", #field, offsetof(type, field))
#define END() printf("\n")

int main(void)
{
    STRUCT(tandrel_text);
    FIELD(tandrel_text, units);
    FIELD(tandrel_text, length);
    END();
    STRUCT(tandrel_stream_reader);
    FIELD(tandrel_stream_reader, context);
    FIELD(tandrel_stream_reader, read_block);
    END();
    STRUCT(tandrel_node);
    FIELD(tandrel_node, guid);
    FIELD(tandrel_node, node_id);
    END();
    STRUCT(tandrel_transient_data);
    FIELD(tandrel_transient_data, time_step);
    FIELD(tandrel_transient_data, duration);
    END();
    STRUCT(tandrel_project);
    FIELD(tandrel_project, xml_config_path);
    FIELD(tandrel_project, node_map);
    FIELD(tandrel_project, node_count);
    FIELD(tandrel_project, project_config);
    FIELD(tandrel_project, optional_transient_data);
    END();
    STRUCT(tandrel_config_result);
    FIELD(tandrel_config_result, projects_written);
    FIELD(tandrel_config_result, status);
    END();
    STRUCT(tandrel_goal_value);
    FIELD(tandrel_goal_value, guid);
    FIELD(tandrel_goal_value, value);
    END();
    STRUCT(tandrel_finding);
    FIELD(tandrel_finding, rule);
    FIELD(tandrel_finding, severity);
    FIELD(tandrel_finding, project);
    FIELD(tandrel_finding, path);
    FIELD(tandrel_finding, line);
    FIELD(tandrel_finding, message);
    END();
    return ferror(stdout) ? 1 : 0;
}
