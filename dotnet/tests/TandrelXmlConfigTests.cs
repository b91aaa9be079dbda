using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Text;

namespace Tessaly.CorvaneUtils.Tests
{
    // Drives the real assembly and the native library as a host would.
    internal static partial class TandrelXmlConfigTests
    {
        private static string folder;
        private static int passed;
        private static int failed;

        private sealed class CheckFailed : Exception
        {
            public CheckFailed(string message) : base(message)
            {
            }
        }

        private sealed class HostError : Exception
        {
            public HostError(string message) : base(message)
            {
            }
        }

        private static void Check(bool condition, string what)
        {
            if (!condition)
            {
                throw new CheckFailed(what);
            }
        }

        private static void CheckEqual<T>(T expected, T actual, string what)
        {
            if (!EqualityComparer<T>.Default.Equals(expected, actual))
            {
                throw new CheckFailed(what + ": expected " + expected + ", got " + actual);
            }
        }

        private static TException Throws<TException>(Action action, string what) where TException : Exception
        {
            try
            {
                action();
            }
            catch (Exception caught)
            {
                if (caught.GetType() != typeof(TException))
                {
                    throw new CheckFailed(what + ": expected " + typeof(TException).Name + ", got " + caught);
                }
                return (TException)caught;
            }
            throw new CheckFailed(what + ": expected " + typeof(TException).Name + ", nothing was thrown");
        }

        private static void Run(string name, Action test)
        {
            // Each test starts with an empty folder, whatever the one before left.
            foreach (string file in Directory.GetFiles(folder))
            {
                File.Delete(file);
            }
            try
            {
                test();
                ++passed;
            }
            catch (Exception error)
            {
                ++failed;
                Console.Error.WriteLine("FAILED " + name + ": " + error);
            }
        }

        private static string PathOf(string name)
        {
            return Path.Combine(folder, name);
        }

        private static string Written(string name)
        {
            string path = PathOf(name);
            string text = File.Exists(path) ? File.ReadAllText(path, Encoding.UTF8) : null;
            if (text != null)
            {
                File.Delete(path);
            }
            return text;
        }

        private static EntryMap Nodes(params object[] keysAndIds)
        {
            var map = new EntryMap();
            for (int i = 0; i < keysAndIds.Length; i += 2)
            {
                map.With((string)keysAndIds[i], (ushort)(int)keysAndIds[i + 1]);
            }
            return map;
        }

        private static bool Write(params ICorvaneProject[] projects)
        {
            return TandrelXmlConfig.WriteTandrelXmlConfigFiles(new ProjectCollection(projects));
        }

        // The check's fixtures (tests/data/check), the examples and the C
        // structs' layout.
        public static int Main(string[] args)
        {
            checkData = args[0];
            examples = args[1];
            cLayout = args[2];
            folder = Path.Combine(Path.GetTempPath(), "tandrel-dotnet-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            try
            {
                Run("AssemblyIsClsCompliantForTheFrameworkFourProfile", AssemblyIsClsCompliantForTheFrameworkFourProfile);
                Run("MirrorsHaveTheLayoutOfTheCStructs", MirrorsHaveTheLayoutOfTheCStructs);
                Run("EmptyCollectionReadsOnlyItsCount", EmptyCollectionReadsOnlyItsCount);
                Run("WritesCoupledProjectsDrainingEachInSequence", WritesCoupledProjectsDrainingEachInSequence);
                Run("PropertiesAreReadOnceInOrderBeforeAnyProjectIsDrained",
                    PropertiesAreReadOnceInOrderBeforeAnyProjectIsDrained);
                Run("ResultTellsHowManyWereWrittenAndWhyTheNextWasNot",
                    ResultTellsHowManyWereWrittenAndWhyTheNextWasNot);
                Run("NodeDictionariesBecomeAveragingNodes", NodeDictionariesBecomeAveragingNodes);
                Run("NullTransientDataIsSteady", NullTransientDataIsSteady);
                Run("PathWithNulIsNotCut", PathWithNulIsNotCut);
                Run("ReaderWhoseDelegatesChangeIsServedByEach", ReaderWhoseDelegatesChangeIsServedByEach);
                Run("LongTextIsDrainedWhole", LongTextIsDrainedWhole);
                Run("NullsDuringConversionWriteNothing", NullsDuringConversionWriteNothing);
                Run("NullReaderOrDelegateFailsWhenItsProjectIsDrained", NullReaderOrDelegateFailsWhenItsProjectIsDrained);
                Run("HostExceptionsPassOutAsTheSameObject", HostExceptionsPassOutAsTheSameObject);
                Run("NativeFailuresRaiseTheAssemblysException", NativeFailuresRaiseTheAssemblysException);
                Run("GoalValuesByGuidInKeyOrder", GoalValuesByGuidInKeyOrder);
                Run("GoalTextsThatAreNoGuid", GoalTextsThatAreNoGuid);
                Run("TwoTextsOfTheSameGuid", TwoTextsOfTheSameGuid);
                Run("GoalTextIsPassedWhole", GoalTextIsPassedWhole);
                foreach (string[] row in CheckCaseRows())
                {
                    Run("FixtureFindsItsRule/" + row[0], () => FixtureFindsItsRule(row));
                }
                Run("CleanDocumentsHaveNoFinding", CleanDocumentsHaveNoFinding);
                Run("FindingsOfACollectionNameTheirProjects", FindingsOfACollectionNameTheirProjects);
                Run("FindingTextsArePassedWhole", FindingTextsArePassedWhole);
                Run("CheckFailsAsTheWriteDoes", CheckFailsAsTheWriteDoes);
            }
            finally
            {
                Directory.Delete(folder, true);
            }
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed == 0 ? 0 : 1;
        }

        // A .NET Framework 4.7.1 host loads only assemblies of the 4.x runtime.
        private static void AssemblyIsClsCompliantForTheFrameworkFourProfile()
        {
            Assembly assembly = typeof(TandrelXmlConfig).Assembly;
            CheckEqual("Tessaly.Corvane.Utilities", assembly.GetName().Name, "assembly name");
            var compliance = (CLSCompliantAttribute)Attribute.GetCustomAttribute(assembly, typeof(CLSCompliantAttribute));
            Check(compliance != null && compliance.IsCompliant, "marked CLS-compliant");
            CheckEqual("v4.0.30319", assembly.ImageRuntimeVersion, "runtime version");
            AssemblyName corlib = assembly.GetReferencedAssemblies().Single(a => a.Name == "mscorlib");
            CheckEqual(new Version(4, 0, 0, 0), corlib.Version, "mscorlib version");
            Check(typeof(TandrelXmlConfigException).IsSubclassOf(typeof(Exception)), "exception type");
            CheckEqual("CheckFinding CheckSeverity ConfigurationResult ICorvaneProject IStreamReader ITransientData " +
                       "ProjectStatus TandrelXmlConfig TandrelXmlConfigException",
                       string.Join(" ", assembly.GetExportedTypes().Select(t => t.Name).OrderBy(n => n, StringComparer.Ordinal)),
                       "public types");
        }

        private static void EmptyCollectionReadsOnlyItsCount()
        {
            var projects = new ProjectCollection();
            Check(TandrelXmlConfig.WriteTandrelXmlConfigFiles(projects), "result");
            CheckEqual(1, projects.CountReads, "Count reads");
            CheckEqual(1, projects.Enumerations, "enumerations");
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
        }

        private static void WritesCoupledProjectsDrainingEachInSequence()
        {
            var first = new TextReader(Documents.Coupled(Documents.Guid1));
            var second = new TextReader(Documents.Coupled(Documents.Guid2, Documents.Guid1));
            Check(Write(new Project(first, PathOf("first.xml"), Nodes(Documents.Guid1, 12)),
                        new Project(second, PathOf("second.xml"), Nodes(Documents.Guid1, 13))),
                  "result");
            foreach (TextReader reader in new[] { first, second })
            {
                Check(reader.Drained, "drained in sequence");
                CheckEqual(reader.ReadNextCalls + 1, reader.EndOfStreamCalls, "EndOfStream calls");
                CheckEqual(reader.EndOfStreamCalls, reader.EndOfStreamReads, "EndOfStream property reads");
                CheckEqual(reader.ReadNextCalls, reader.ReadNextReads, "ReadNext property reads");
            }
            string text = Written("first.xml");
            Check(text != null && text.Contains("<Node_id value=\"12\"/>\n"), "first node id");
            text = Written("second.xml");
            Check(text != null && text.Contains("<Node_id value=\"13\"/>\n") && text.Contains(Documents.Guid2),
                  "second node id, unmatched boundary condition kept");
        }

        private static void PropertiesAreReadOnceInOrderBeforeAnyProjectIsDrained()
        {
            var log = new CallLog();
            var first = new TextReader(Documents.WithConvergenceOptions) { Log = log, Name = "p0" };
            var second = new TextReader(Documents.WithoutFeatures) { Log = log, Name = "p1" };
            var third = new TextReader(Documents.Coupled(Documents.Guid1)) { Log = log, Name = "p2" };
            var projects = new[]
            {
                new Project(first, PathOf("a.xml"), new EntryMap { Log = log }.With(Documents.Guid1, 1),
                            new TransientData(0.5, 10) { Log = log }) { Log = log, Name = "p0" },
                new Project(second, PathOf("b.xml"), new EntryMap { Log = log }) { Log = log, Name = "p1" },
                new Project(third, PathOf("c.xml"), new EntryMap { Log = log }) { Log = log, Name = "p2" },
            };
            Check(!Write(projects), "the second project fails");
            string[] expected =
            {
                "p0.XmlConfigPath", "p0.NodeMap", "NodeMap.Count", "NodeMap.GetEnumerator", "p0.ProjectConfig",
                "p0.OptionalTransientData", "TimeStep", "Duration",
                "p1.XmlConfigPath", "p1.NodeMap", "NodeMap.Count", "NodeMap.GetEnumerator", "p1.ProjectConfig",
                "p1.OptionalTransientData",
                "p2.XmlConfigPath", "p2.NodeMap", "NodeMap.Count", "NodeMap.GetEnumerator", "p2.ProjectConfig",
                "p2.OptionalTransientData",
                "p0.drain", "p1.drain",
            };
            CheckEqual(string.Join(" ", expected), string.Join(" ", log.Entries), "reads in order");
            Check(third.EndOfStreamCalls == 0, "the project after the failing one is not drained");
            Check(Written("a.xml") != null, "the first project is written");
            Check(Written("b.xml") == null && Written("c.xml") == null, "later projects not written");
        }

        private static void ResultTellsHowManyWereWrittenAndWhyTheNextWasNot()
        {
            ConfigurationResult all = TandrelXmlConfig.WriteTandrelXmlConfigFilesWithResult(new ProjectCollection(
                new Project(new TextReader(Documents.Coupled(Documents.Guid1)), PathOf("1.xml"), Nodes()),
                new Project(new TextReader(Documents.Coupled(Documents.Guid2)), PathOf("2.xml"), Nodes())));
            Check(all.Succeeded, "all written");
            CheckEqual(2, all.ProjectsWritten, "projects written");
            CheckEqual(ProjectStatus.Written, all.Status, "status");

            var cases = new[]
            {
                new { Second = new Project(new TextReader(Documents.WithoutFeatures), PathOf("2.xml"), Nodes()),
                      Status = ProjectStatus.NoFeaturesBC, Message = "the document has no \"Features_BC\" node" },
                new { Second = new Project(new TextReader(Documents.Coupled(Documents.Guid2)),
                                           PathOf("missing/2.xml"), Nodes()),
                      Status = ProjectStatus.CannotOpenOutput, Message = "the output file cannot be opened" },
            };
            foreach (var c in cases)
            {
                var third = new TextReader(Documents.Coupled(Documents.Guid3));
                ConfigurationResult result = TandrelXmlConfig.WriteTandrelXmlConfigFilesWithResult(
                    new ProjectCollection(
                        new Project(new TextReader(Documents.Coupled(Documents.Guid1)), PathOf("1.xml"), Nodes()),
                        c.Second, new Project(third, PathOf("3.xml"), Nodes())));
                Check(!result.Succeeded, c.Status + ": failed");
                CheckEqual(1, result.ProjectsWritten, c.Status + ": projects written");
                CheckEqual(c.Status, result.Status, c.Status + ": status");
                CheckEqual(c.Message, result.Message, c.Status + ": message");
                Check(third.EndOfStreamCalls == 0, c.Status + ": the project after it is not drained");
                Check(Written("1.xml") != null && Written("3.xml") == null, c.Status + ": files");
            }
        }

        private static void NodeDictionariesBecomeAveragingNodes()
        {
            string document = Documents.Coupled(Documents.Guid1, Documents.Guid2, Documents.Guid3);
            var full = new Project(new TextReader(document), PathOf("three.xml"),
                                   Nodes(Documents.Guid1, 0, Documents.Guid2, 65535, Documents.Guid3, 7));
            var empty = new Project(new TextReader(document), PathOf("none.xml"), new Dictionary<string, ushort>());
            // A key given twice: the later value stands.
            var repeated = new Project(new TextReader(document), PathOf("repeated.xml"),
                                       Nodes(Documents.Guid2, 4, Documents.Guid2, 5));
            Check(Write(full, empty, repeated), "result");

            string text = Written("three.xml");
            Check(text != null, "three.xml written");
            foreach (string id in new[] { "0", "65535", "7" })
            {
                Check(text.Contains("<Node_id value=\"" + id + "\"/>\n"), "node id " + id);
            }
            Check(!text.Contains("<BC index="), "every boundary condition became an averaging node");

            text = Written("none.xml");
            Check(text != null && !text.Contains("Node_id") && text.Contains("<TS_Averaging_Nodes index=\"0\">\n"),
                  "empty dictionary: empty averaging container");
            Check(text.Contains(Documents.Guid1) && text.Contains(Documents.Guid3), "boundary conditions kept");

            text = Written("repeated.xml");
            Check(text != null && text.Contains("<Node_id value=\"5\"/>\n") && !text.Contains("<Node_id value=\"4\"/>"),
                  "repeated key");
        }

        private static void NullTransientDataIsSteady()
        {
            string document = Documents.WithConvergenceOptions;
            Check(Write(new Project(new TextReader(document), PathOf("steady.xml"), Nodes(), null),
                        new Project(new TextReader(document), PathOf("transient.xml"), Nodes(),
                                    new TransientData(0.25, 3600))),
                  "result");
            string steady = Written("steady.xml");
            Check(steady != null && !steady.Contains("MaxPhysTime"), "steady: no time limit");
            string transient = Written("transient.xml");
            Check(transient != null && transient.Contains("<MaxPhysTime value=\"3600\"/>\n") &&
                      transient.Contains("<UseMaxPhysTime value=\"1\"/>\n"),
                  "transient: time limit set");
        }

        // The path reaches the native side whole, so the file is not created
        // at the part before the NUL.
        private static void PathWithNulIsNotCut()
        {
            string path = PathOf("cut") + "\0rest.xml";
            Check(!Write(new Project(new TextReader(Documents.Coupled(Documents.Guid1)), path, Nodes())), "result");
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
        }

        private static void ReaderWhoseDelegatesChangeIsServedByEach()
        {
            var reader = new ChangingReader(Documents.Coupled(Documents.Guid1));
            Check(Write(new Project(reader, PathOf("changing.xml"), Nodes(Documents.Guid1, 3))), "result");
            Check(reader.Drained, "drained in sequence");
            CheckEqual(reader.EndOfStreamReads, reader.EndOfStreamDelegatesCalled, "each EndOfStream delegate used");
            CheckEqual(reader.ReadNextReads, reader.ReadNextDelegatesCalled, "each ReadNext delegate used");
            CheckEqual(reader.EndOfStreamCalls, reader.EndOfStreamReads, "one read per call");
            Check(Written("changing.xml") != null, "written");
        }

        private static void LongTextIsDrainedWhole()
        {
            // Longer than one native block, with a NUL code unit in a value.
            string filler = "<Filler value=\"" + new string('x', 300000) + "\0y\"/>\n";
            string document = Documents.Document(filler + "<Features_BC index=\"0\">\n" + Documents.Bc(0, Documents.Guid1) +
                                                 "</Features_BC>\n");
            var reader = new TextReader(document);
            Check(Write(new Project(reader, PathOf("long.xml"), Nodes(Documents.Guid1, 9))), "result");
            Check(reader.Drained, "drained in sequence");
            CheckEqual(document.Length, reader.ReadNextCalls, "ReadNext calls");
            string text = Written("long.xml");
            Check(text != null && text.Contains("<Node_id value=\"9\"/>\n"), "written after the long value");
        }

        private static void NullsDuringConversionWriteNothing()
        {
            var cases = new Dictionary<string, Func<ICorvaneProject>>
            {
                { "null project", () => null },
                { "null path", () => new Project(new TextReader(""), null, Nodes()) },
                { "null node map", () => new Project(new TextReader(""), PathOf("x.xml"), null) },
                { "null key", () => new Project(new TextReader(""), PathOf("x.xml"), Nodes(Documents.Guid1, 1, null, 2)) },
            };
            foreach (KeyValuePair<string, Func<ICorvaneProject>> nullCase in cases)
            {
                var valid = new TextReader(Documents.Coupled(Documents.Guid1));
                var projects = new ProjectCollection(new Project(valid, PathOf("valid.xml"), Nodes()), nullCase.Value());
                Throws<NullReferenceException>(() => TandrelXmlConfig.WriteTandrelXmlConfigFiles(projects), nullCase.Key);
                CheckEqual(0, valid.EndOfStreamCalls, nullCase.Key + ": nothing drained");
                CheckEqual(0, Directory.GetFiles(folder).Length, nullCase.Key + ": files");
            }
            Throws<NullReferenceException>(() => TandrelXmlConfig.WriteTandrelXmlConfigFiles(null), "null collection");
        }

        private static void NullReaderOrDelegateFailsWhenItsProjectIsDrained()
        {
            var cases = new Dictionary<string, IStreamReader>
            {
                { "null reader", null },
                { "null EndOfStream", new DelegateReader { EndOfStream = null, ReadNext = () => 'x' } },
                { "null ReadNext", new DelegateReader { EndOfStream = () => false, ReadNext = null } },
            };
            foreach (KeyValuePair<string, IStreamReader> nullCase in cases)
            {
                var first = new Project(new TextReader(Documents.Coupled(Documents.Guid1)), PathOf("first.xml"), Nodes());
                var failing = new Project(nullCase.Value, PathOf("failing.xml"), Nodes());
                Throws<NullReferenceException>(() => Write(first, failing), nullCase.Key);
                Check(Written("first.xml") != null, nullCase.Key + ": the project before it is written");
                CheckEqual(0, Directory.GetFiles(folder).Length, nullCase.Key + ": files");
            }
        }

        private static void HostExceptionsPassOutAsTheSameObject()
        {
            var thrown = new HostError("the host's own failure");
            int calls = 0;
            var throwingReaders = new Dictionary<string, IStreamReader>
            {
                { "EndOfStream at once", new DelegateReader { EndOfStream = () => { throw thrown; }, ReadNext = () => 'x' } },
                { "ReadNext later",
                  new DelegateReader { EndOfStream = () => false, ReadNext = () => { if (++calls > 5) throw thrown; return '<'; } } },
            };
            foreach (KeyValuePair<string, IStreamReader> throwing in throwingReaders)
            {
                var first = new Project(new TextReader(Documents.Coupled(Documents.Guid1)), PathOf("first.xml"), Nodes());
                var later = new TextReader(Documents.Coupled(Documents.Guid1));
                HostError caught = Throws<HostError>(
                    () => Write(first, new Project(throwing.Value, PathOf("failing.xml"), Nodes()),
                                new Project(later, PathOf("later.xml"), Nodes())),
                    throwing.Key);
                Check(ReferenceEquals(thrown, caught), throwing.Key + ": same object");
                Check(caught.StackTrace.Contains("HostExceptionsPassOutAsTheSameObject"), "the thrower's stack kept");
                Check(Written("first.xml") != null, throwing.Key + ": earlier project written");
                CheckEqual(0, later.EndOfStreamCalls, throwing.Key + ": later project not drained");
                CheckEqual(0, Directory.GetFiles(folder).Length, throwing.Key + ": files");
            }

            var fromPath = new Project(new TextReader(""), PathOf("x.xml"), Nodes()) { ThrowFromPath = thrown };
            Check(ReferenceEquals(thrown, Throws<HostError>(() => Write(fromPath), "path property")), "path: same object");
            var fromTimeStep = new Project(new TextReader(""), PathOf("x.xml"), Nodes(), new TransientData(1, 2) { Throw = thrown });
            Check(ReferenceEquals(thrown, Throws<HostError>(() => Write(fromTimeStep), "time step")), "time step: same object");

            // Nothing is left behind that spoils the next call.
            Check(Write(new Project(new TextReader(Documents.Coupled(Documents.Guid1)), PathOf("after.xml"), Nodes())),
                  "a call after the failures");
            Check(Written("after.xml") != null, "written after the failures");
        }

        private static void NativeFailuresRaiseTheAssemblysException()
        {
            string deep = Documents.Deep(600);
            TandrelXmlConfigException error = Throws<TandrelXmlConfigException>(
                () => Write(new Project(new TextReader(deep), PathOf("deep.xml"), Nodes())), "configuration");
            Check(error.Message.Contains("deeper than 512"), "native message: " + error.Message);
            CheckEqual(0, Directory.GetFiles(folder).Length, "files");
            error = Throws<TandrelXmlConfigException>(() => TandrelXmlConfig.PopulateAmbientParameterValues(deep), "goals");
            Check(error.Message.Contains("deeper than 512"), "native message: " + error.Message);
        }

        private static void GoalValuesByGuidInKeyOrder()
        {
            // Written in another order than their texts sort; code 1 takes type 1, code 44 type 100, code 2 nothing.
            string document = Documents.Goals(Documents.Goal(Documents.Guid3, 2), Documents.Goal(Documents.Guid1, 44),
                                              Documents.Goal(Documents.Guid2, 1));
            IDictionary<Guid, double> values = TandrelXmlConfig.PopulateAmbientParameterValues(document);
            CheckEqual(typeof(Dictionary<Guid, double>), values.GetType(), "result type");
            CheckEqual(string.Join(" ", new[] { Documents.Guid1, Documents.Guid2, Documents.Guid3 }.Select(g => new Guid(g))),
                       string.Join(" ", values.Keys), "keys in ascending order of their texts");
            CheckEqual(7.0, values[new Guid(Documents.Guid1)], "code 44");
            CheckEqual(2.5, values[new Guid(Documents.Guid2)], "code 1");
            CheckEqual(0.0, values[new Guid(Documents.Guid3)], "code 2");

            IDictionary<Guid, double> none = TandrelXmlConfig.PopulateAmbientParameterValues(Documents.WithoutFeatures);
            Check(none != null && none.Count == 0, "no goals: an empty dictionary");
            CheckEqual(0, TandrelXmlConfig.PopulateAmbientParameterValues("").Count, "empty text");
            Throws<NullReferenceException>(() => TandrelXmlConfig.PopulateAmbientParameterValues(null), "null text");
        }

        private static void GoalTextsThatAreNoGuid()
        {
            foreach (string text in new[] { "", "not a guid", "{11111111-2222-3333-4444-55555555555}" })
            {
                Throws<FormatException>(
                    () => TandrelXmlConfig.PopulateAmbientParameterValues(Documents.Goals(Documents.Goal(text, 1))),
                    "'" + text + "'");
            }
        }

        private static void TwoTextsOfTheSameGuid()
        {
            string plain = Documents.Guid1.Trim('{', '}');
            foreach (string other in new[] { plain, Documents.Guid1.ToUpperInvariant(), plain.Replace("-", "") })
            {
                string document = Documents.Goals(Documents.Goal(Documents.Guid1, 1), Documents.Goal(other, 44));
                Throws<ArgumentException>(() => TandrelXmlConfig.PopulateAmbientParameterValues(document), other);
            }
        }

        // The document's full length counts: goals after a NUL are found.
        private static void GoalTextIsPassedWhole()
        {
            string document = Documents.Goals(Documents.Goal(Documents.Guid1, 1))
                                  .Replace("<AmbientParameter", "<Before value=\"a\0b\"/>\n<AmbientParameter");
            IDictionary<Guid, double> values = TandrelXmlConfig.PopulateAmbientParameterValues(document);
            CheckEqual(1, values.Count, "goals");
            CheckEqual(2.5, values[new Guid(Documents.Guid1)], "value");
        }
    }
}
