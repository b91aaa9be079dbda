using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text.RegularExpressions;

namespace Tessaly.CorvaneUtils.Tests
{
    // The pre-flight check as a host calls it, over the fixtures of
    // tests/data/check and the examples.
    internal static partial class TandrelXmlConfigTests
    {
        private static string checkData;
        private static string examples;

        // A flat JSON object from GUID text to node id, as the fixtures hold it.
        private static EntryMap ReadNodeMap(string path)
        {
            var map = new EntryMap();
            if (!File.Exists(path))
            {
                return map;
            }
            string json = File.ReadAllText(path);
            var entry = new Regex("\"([^\"\\\\]*)\"\\s*:\\s*([0-9]+)");
            foreach (Match match in entry.Matches(json))
            {
                map.With(match.Groups[1].Value, ushort.Parse(match.Groups[2].Value, CultureInfo.InvariantCulture));
            }
            Check(entry.Replace(json, "").Trim().Trim('{', '}').Trim(' ', '\n', ',') == "", path + ": a flat object");
            return map;
        }

        // The run column: steady, transient (0.01 and 3600), transient:STEP:DURATION.
        private static ITransientData ParseRun(string run)
        {
            if (run == "steady")
            {
                return null;
            }
            if (run == "transient")
            {
                return new TransientData(0.01, 3600);
            }
            string[] parts = run.Split(':');
            Check(parts.Length == 3 && parts[0] == "transient", "cases.tsv: no such run: " + run);
            return new TransientData(double.Parse(parts[1], CultureInfo.InvariantCulture),
                                     double.Parse(parts[2], CultureInfo.InvariantCulture));
        }

        private static Project Fixture(string name, string run)
        {
            string settings = File.ReadAllText(Path.Combine(checkData, name + ".settings"));
            return new Project(new TextReader(settings), PathOf(name + ".xml"),
                               ReadNodeMap(Path.Combine(checkData, name + ".nodemap.json")), ParseRun(run));
        }

        private static IReadOnlyList<CheckFinding> CheckAll(params ICorvaneProject[] projects)
        {
            return TandrelXmlConfig.CheckProjects(new ProjectCollection(projects));
        }

        private static string Describe(IEnumerable<CheckFinding> findings)
        {
            IEnumerable<string> lines = findings.Select(f => "project " + f.Project + ", line " + f.Line + ", '" + f.Path +
                                                             "': " + f.Severity + ": " + f.Rule + ": " + f.Message);
            return lines.Any() ? string.Join("; ", lines) : "no findings";
        }

        private static readonly Dictionary<string, CheckSeverity> Severities = new Dictionary<string, CheckSeverity>
        {
            { "error", CheckSeverity.Error }, { "warning", CheckSeverity.Warning }, { "note", CheckSeverity.Note },
        };

        // The rows of cases.tsv, six cells each, "-" as it stands.
        private static List<string[]> CheckCaseRows()
        {
            var rows = new List<string[]>();
            foreach (string row in File.ReadAllLines(Path.Combine(checkData, "cases.tsv")))
            {
                if (row.Length == 0 || row[0] == '#')
                {
                    continue;
                }
                string[] c = row.Split('\t');
                Check(c.Length == 6, "cases.tsv: not six columns: " + row);
                rows.Add(c);
            }
            Check(rows.Count > 0, "cases.tsv has cases");
            return rows;
        }

        // One row: the fixture checked as its run says finds that rule with
        // that severity, line and path, and writes nothing.
        private static void FixtureFindsItsRule(string[] c)
        {
            int? line = c[4] == "-" ? (int?)null : int.Parse(c[4], CultureInfo.InvariantCulture);
            string path = c[5] == "-" ? "" : c[5];
            IReadOnlyList<CheckFinding> findings = CheckAll(Fixture(c[0], c[1]));
            Check(findings.Any(f => f.Rule == c[2] && f.Severity == Severities[c[3]] && f.Line == line &&
                                    f.Path == path && f.Project == 0 && f.Message.Length > 0),
                  c[0] + ": expected " + c[3] + " " + c[2] + " at line " + c[4] + ", '" + path + "'; found " +
                  Describe(findings));
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
        }

        private static void CleanDocumentsHaveNoFinding()
        {
            foreach (string run in new[] { "steady", "transient" })
            {
                CheckEqual("no findings", Describe(CheckAll(Fixture("clean", run))), "clean.settings, " + run);
            }
            string example = File.ReadAllText(Path.Combine(examples, "pump-housing.settings"));
            var pumpHousing = new Project(new TextReader(example), PathOf("pump-housing.xml"),
                                          ReadNodeMap(Path.Combine(examples, "pump-housing.nodemap.json")),
                                          new TransientData(0.01, 3600));
            CheckEqual("no findings", Describe(CheckAll(pumpHousing)), "the transient example");
            CheckEqual(0, CheckAll().Count, "no projects");
        }

        // Each finding names its project; the check drains every project, also
        // past one the write would stop at, and writes nothing.
        private static void FindingsOfACollectionNameTheirProjects()
        {
            Project[] projects = { Fixture("clean", "steady"), Fixture("no-features-bc", "steady"),
                                   Fixture("unmatched-node-key", "steady") };
            IReadOnlyList<CheckFinding> findings = CheckAll(projects);
            CheckEqual("1 no-features-bc, 2 unmatched-node-key",
                       string.Join(", ", findings.Where(f => f.Severity == CheckSeverity.Error)
                                             .Select(f => f.Project + " " + f.Rule)),
                       "errors: " + Describe(findings));
            Check(projects.All(p => ((TextReader)p.ProjectConfig).Drained), "every project drained in sequence");
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
        }

        // A finding's text comes across as UTF-16, code unit for code unit.
        private static void FindingTextsArePassedWhole()
        {
            string key = "{nicht h\u00fcben \ud83d\ude00}";
            CheckFinding finding = CheckAll(new Project(new TextReader(Documents.Coupled(Documents.Guid1)),
                                                        PathOf("x.xml"), Nodes(key, 4)))
                                       .Single();
            CheckEqual("unmatched-node-key", finding.Rule, "rule");
            Check(finding.Message.Contains(key), "message holds the key whole: " + finding.Message);
            CheckEqual(null, finding.Line, "no line");
            CheckEqual("", finding.Path, "no path");
        }

        // The check fails as the write does: nulls found while converting
        // stop it before anything is drained, the rest when its project is.
        private static void CheckFailsAsTheWriteDoes()
        {
            var thrown = new HostError("the host's own failure");
            var cases = new[]
            {
                new { Name = "null project", Second = (ICorvaneProject)null, Raises = typeof(NullReferenceException),
                      Converting = true },
                new { Name = "null path", Second = (ICorvaneProject)new Project(new TextReader(""), null, Nodes()),
                      Raises = typeof(NullReferenceException), Converting = true },
                new { Name = "null node map",
                      Second = (ICorvaneProject)new Project(new TextReader(""), PathOf("x.xml"), null),
                      Raises = typeof(NullReferenceException), Converting = true },
                new { Name = "null key",
                      Second = (ICorvaneProject)new Project(new TextReader(""), PathOf("x.xml"), Nodes(null, 2)),
                      Raises = typeof(NullReferenceException), Converting = true },
                new { Name = "null reader", Second = (ICorvaneProject)new Project(null, PathOf("x.xml"), Nodes()),
                      Raises = typeof(NullReferenceException), Converting = false },
                new { Name = "null ReadNext",
                      Second = (ICorvaneProject)new Project(new DelegateReader { EndOfStream = () => false },
                                                            PathOf("x.xml"), Nodes()),
                      Raises = typeof(NullReferenceException), Converting = false },
                new { Name = "host exception",
                      Second = (ICorvaneProject)new Project(
                          new DelegateReader { EndOfStream = () => { throw thrown; }, ReadNext = () => 'x' },
                          PathOf("x.xml"), Nodes()),
                      Raises = typeof(HostError), Converting = false },
                new { Name = "reader limit",
                      Second = (ICorvaneProject)new Project(new TextReader(Documents.Deep(600)), PathOf("x.xml"), Nodes()),
                      Raises = typeof(TandrelXmlConfigException), Converting = false },
            };
            foreach (var c in cases)
            {
                var first = new TextReader(Documents.Coupled(Documents.Guid1));
                var later = new TextReader(Documents.Coupled(Documents.Guid1));
                Exception raised = null;
                try
                {
                    CheckAll(new Project(first, PathOf("first.xml"), Nodes()), c.Second,
                             new Project(later, PathOf("later.xml"), Nodes()));
                }
                catch (Exception caught)
                {
                    raised = caught;
                }
                CheckEqual(c.Raises, raised == null ? null : raised.GetType(), c.Name + ": " + raised);
                CheckEqual(!c.Converting, first.Drained, c.Name + ": the project before it drained");
                CheckEqual(0, later.EndOfStreamCalls, c.Name + ": the project after it not drained");
                if (c.Raises == typeof(HostError))
                {
                    Check(ReferenceEquals(thrown, raised), c.Name + ": the same object");
                }
            }
            Throws<NullReferenceException>(() => TandrelXmlConfig.CheckProjects(null), "null collection");
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
            CheckEqual("no findings", Describe(CheckAll(Fixture("clean", "steady"))), "a check after the failures");
        }
    }
}
