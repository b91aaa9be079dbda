using System;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;

namespace Tessaly.CorvaneUtils.Tests
{
    internal static partial class TandrelXmlConfigTests
    {
        // What the C compiler makes of the structs (tests/capi/tandrelLayout.c).
        private static string cLayout;

        // Each mirror in NativeMethods has the size of its C struct and each
        // field at its offset, under its C name: a field added, moved or
        // resized on one side only would hand the library garbage.
        private static void MirrorsHaveTheLayoutOfTheCStructs()
        {
            var mirrors = new[]
            {
                new { C = "tandrel_text", Mirror = "Text" },
                new { C = "tandrel_stream_reader", Mirror = "StreamReader" },
                new { C = "tandrel_node", Mirror = "Node" },
                new { C = "tandrel_transient_data", Mirror = "TransientData" },
                new { C = "tandrel_project", Mirror = "Project" },
                new { C = "tandrel_config_result", Mirror = "ConfigResult" },
                new { C = "tandrel_goal_value", Mirror = "GoalValue" },
                new { C = "tandrel_finding", Mirror = "Finding" },
            };
            string[] lines = File.ReadAllLines(cLayout);
            CheckEqual(mirrors.Length, lines.Length, "structs in " + cLayout);
            foreach (var mirror in mirrors)
            {
                string[] words = lines.Single(l => l.StartsWith(mirror.C + " ", StringComparison.Ordinal)).Split(' ');
                Type type = typeof(TandrelXmlConfig).Assembly.GetType("Tessaly.CorvaneUtils.NativeMethods+" + mirror.Mirror, true);
                CheckEqual(int.Parse(words[1]), Marshal.SizeOf(type), "size of " + mirror.Mirror);
                string[] fields = type.GetFields().Select(f => f.Name).ToArray();
                CheckEqual(words.Length - 2, fields.Length, "fields of " + mirror.Mirror);
                foreach (string field in words.Skip(2))
                {
                    string cName = field.Substring(0, field.IndexOf(':'));
                    string name = fields.SingleOrDefault(
                        f => string.Equals(f, cName.Replace("_", ""), StringComparison.OrdinalIgnoreCase));
                    Check(name != null, mirror.Mirror + " mirrors " + cName);
                    CheckEqual(long.Parse(field.Substring(field.IndexOf(':') + 1)),
                               Marshal.OffsetOf(type, name).ToInt64(), "offset of " + mirror.Mirror + "." + name);
                }
            }
        }
    }
}
