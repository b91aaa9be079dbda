using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;

namespace Tessaly.CorvaneUtils.Tests
{
    // The assembly's services with every native allocation made to fail
    // in turn, once and from then on, through the fault hook preloaded into
    // this process (tests/fault/PreloadHook.cpp: operator new only, so the
    // runtime's own memory never fails). Each run returns the normal result
    // or raises OutOfMemoryException; nothing else.
    internal static class OutOfMemorySweep
    {
        private const string Hook = "tandrel_fault_preload";

        [DllImport(Hook, CallingConvention = CallingConvention.Cdecl)]
        private static extern void tandrel_fault_arm(ulong failAt, int fromThenOn);

        [DllImport(Hook, CallingConvention = CallingConvention.Cdecl)]
        private static extern void tandrel_fault_disarm(out ulong allocations, out ulong failures);

        private static int problems;

        private static void Problem(string sweep, string what)
        {
            ++problems;
            if (problems <= 25)
            {
                Console.Error.WriteLine("PROBLEM " + sweep + ": " + what);
            }
        }

        // One armed run: its result, or the exception it raised.
        private static Exception Armed<T>(ulong failAt, bool fromThenOn, Func<T> call, out T result,
                                          out ulong allocations, out ulong failures)
        {
            result = default(T);
            Exception raised = null;
            tandrel_fault_arm(failAt, fromThenOn ? 1 : 0);
            try
            {
                result = call();
            }
            catch (Exception caught)
            {
                raised = caught;
            }
            finally
            {
                tandrel_fault_disarm(out allocations, out failures);
            }
            return raised;
        }

        private static void Sweep<T>(string name, Func<T> call, Func<T, T, bool> same)
        {
            // A first run builds what lives on (the table made on first use),
            // so that the reference run counts what every run allocates.
            call();
            T normal;
            ulong count;
            ulong failures;
            Exception raised = Armed(0, false, call, out normal, out count, out failures);
            if (raised != null || count == 0)
            {
                Problem(name, "the reference run: " + (raised != null ? raised.ToString() : "no native allocation"));
                return;
            }
            int runs = 0;
            foreach (bool fromThenOn in new[] { false, true })
            {
                for (ulong failAt = 1; failAt <= count; ++failAt)
                {
                    T result;
                    ulong allocations;
                    raised = Armed(failAt, fromThenOn, call, out result, out allocations, out failures);
                    ++runs;
                    string run = (fromThenOn ? "from " + failAt + " on" : "once at " + failAt);
                    if (raised == null && !same(normal, result))
                    {
                        Problem(name, run + ": succeeded, but its result differs from the normal one");
                    }
                    else if (raised != null && raised.GetType() != typeof(OutOfMemoryException))
                    {
                        Problem(name, run + ": raised " + raised.GetType().Name + " (" + raised.Message +
                                      ") instead of OutOfMemoryException");
                    }
                    if (!fromThenOn && failures == 0)
                    {
                        Problem(name, run + ": made only " + allocations + " allocations");
                    }
                }
            }
            Console.WriteLine("[  sweep   ] managed " + name + ": " + count + " allocations, " + runs + " runs");
        }

        public static int Main(string[] args)
        {
            string examples = args[0];
            string text = File.ReadAllText(Path.Combine(examples, "pump-housing.settings"));
            string folder = Path.Combine(Path.GetTempPath(), "tandrel-oom-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                Sweep("goal values", () => TandrelXmlConfig.PopulateAmbientParameterValues(text),
                      (a, b) => a.Count == b.Count && !a.Except(b).Any());

                string output = Path.Combine(folder, "pump-housing.xml");
                var nodes = new EntryMap()
                                .With("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}", 12)
                                .With("{8F9E0D1C-2B3A-4958-A7B6-C5D4E3F2A1B0}", 17)
                                .With("{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}", 23);
                Func<string> write = () =>
                {
                    File.Delete(output);
                    var project = new Project(new TextReader(text), output, nodes, new TransientData(0.01, 3600));
                    if (!TandrelXmlConfig.WriteTandrelXmlConfigFiles(new ProjectCollection(project)))
                    {
                        return "(refused)";
                    }
                    return File.ReadAllText(output);
                };
                Sweep("write, transient pump-housing", write, (a, b) => a == b);

                // A key that matches nothing gives the check a finding to carry.
                var stray = new EntryMap()
                                .With("{2C4E6A80-1B3D-4F5A-8C7E-9D0F1A2B3C4D}", 12)
                                .With("{not in the document}", 99);
                Func<string> check = () =>
                {
                    var project = new Project(new TextReader(text), output, stray, new TransientData(0.01, 3600));
                    IEnumerable<string> findings = TandrelXmlConfig.CheckProjects(new ProjectCollection(project)).Select(
                        f => f.Project + " " + f.Line + " " + f.Path + " " + f.Severity + " " + f.Rule + " " + f.Message);
                    return string.Join("\n", findings) + (File.Exists(output) ? "\n(a file was written)" : "");
                };
                File.Delete(output);
                if (!check().Contains(" Error unmatched-node-key "))
                {
                    Problem("check", "the normal check does not find the stray key: " + check());
                }
                Sweep("check, transient pump-housing with a stray key", check, (a, b) => a == b);
            }
            finally
            {
                Directory.Delete(folder, true);
            }
            Console.WriteLine(problems + " problems");
            return problems == 0 ? 0 : 1;
        }
    }
}
