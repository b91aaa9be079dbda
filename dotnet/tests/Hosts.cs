using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;

namespace Tessaly.CorvaneUtils.Tests
{
    // Host objects as a host writes them, logging every property read and
    // delegate call into one shared list so that tests can check the order.
    internal sealed class CallLog
    {
        public readonly List<string> Entries = new List<string>();

        public void Add(string entry)
        {
            Entries.Add(entry);
        }

        public int IndexOf(string entry)
        {
            return Entries.IndexOf(entry);
        }

        public int LastIndexOf(string entry)
        {
            return Entries.LastIndexOf(entry);
        }
    }

    // A settings text served one code unit at a time. Checks the call
    // sequence itself: EndOfStream before every ReadNext, never ReadNext at
    // the end, nothing after the end was reported.
    internal class TextReader : IStreamReader
    {
        private readonly string text;
        private readonly Func<bool> endOfStream;
        private readonly Func<char> readNext;
        private int position;
        private bool expectEndOfStream = true;
        private bool endReported;

        public TextReader(string text)
        {
            this.text = text;
            endOfStream = CallEndOfStream;
            readNext = CallReadNext;
        }

        public int EndOfStreamCalls { get; private set; }
        public int ReadNextCalls { get; private set; }
        public int EndOfStreamReads { get; protected set; }
        public int ReadNextReads { get; protected set; }
        public bool SequenceBroken { get; private set; }
        public CallLog Log { get; set; }
        public string Name { get; set; }

        public virtual Func<bool> EndOfStream
        {
            get
            {
                ++EndOfStreamReads;
                return endOfStream;
            }
        }

        public virtual Func<char> ReadNext
        {
            get
            {
                ++ReadNextReads;
                return readNext;
            }
        }

        public bool Drained
        {
            get { return position == text.Length && endReported && !SequenceBroken; }
        }

        protected bool CallEndOfStream()
        {
            if (Log != null && EndOfStreamCalls == 0)
            {
                Log.Add(Name + ".drain");
            }
            ++EndOfStreamCalls;
            SequenceBroken |= !expectEndOfStream || endReported;
            expectEndOfStream = false;
            endReported = position == text.Length;
            return endReported;
        }

        protected char CallReadNext()
        {
            ++ReadNextCalls;
            SequenceBroken |= expectEndOfStream || position == text.Length;
            expectEndOfStream = true;
            return text[position++];
        }
    }

    // Hands out a new delegate on every property read.
    internal sealed class ChangingReader : TextReader
    {
        public ChangingReader(string text) : base(text)
        {
        }

        public int EndOfStreamDelegatesCalled { get; private set; }
        public int ReadNextDelegatesCalled { get; private set; }

        public override Func<bool> EndOfStream
        {
            get
            {
                int serial = ++EndOfStreamReads;
                return () =>
                {
                    // Called once, right after it was handed out.
                    if (serial == EndOfStreamReads)
                    {
                        ++EndOfStreamDelegatesCalled;
                    }
                    return CallEndOfStream();
                };
            }
        }

        public override Func<char> ReadNext
        {
            get
            {
                int serial = ++ReadNextReads;
                return () =>
                {
                    if (serial == ReadNextReads)
                    {
                        ++ReadNextDelegatesCalled;
                    }
                    return CallReadNext();
                };
            }
        }
    }

    // Delegates given by the test (null allowed).
    internal sealed class DelegateReader : IStreamReader
    {
        public Func<bool> EndOfStream { get; set; }
        public Func<char> ReadNext { get; set; }
    }

    internal sealed class TransientData : ITransientData
    {
        private readonly double timeStep;
        private readonly double duration;

        public TransientData(double timeStep, double duration)
        {
            this.timeStep = timeStep;
            this.duration = duration;
        }

        public CallLog Log { get; set; }
        public Exception Throw { get; set; }

        public double TimeStep
        {
            get
            {
                if (Log != null)
                {
                    Log.Add("TimeStep");
                }
                if (Throw != null)
                {
                    throw Throw;
                }
                return timeStep;
            }
        }

        public double Duration
        {
            get
            {
                if (Log != null)
                {
                    Log.Add("Duration");
                }
                return duration;
            }
        }
    }

    // A node dictionary that enumerates exactly the given entries (null keys
    // and repeated keys included) and logs its Count and enumeration.
    internal sealed class EntryMap : Dictionary<string, ushort>, IDictionary<string, ushort>
    {
        private readonly List<KeyValuePair<string, ushort>> entries = new List<KeyValuePair<string, ushort>>();

        public CallLog Log { get; set; }

        public EntryMap With(string key, ushort value)
        {
            entries.Add(new KeyValuePair<string, ushort>(key, value));
            return this;
        }

        int ICollection<KeyValuePair<string, ushort>>.Count
        {
            get
            {
                if (Log != null)
                {
                    Log.Add("NodeMap.Count");
                }
                return entries.Count;
            }
        }

        IEnumerator<KeyValuePair<string, ushort>> IEnumerable<KeyValuePair<string, ushort>>.GetEnumerator()
        {
            if (Log != null)
            {
                Log.Add("NodeMap.GetEnumerator");
            }
            return entries.GetEnumerator();
        }
    }

    internal sealed class Project : ICorvaneProject
    {
        private readonly IStreamReader projectConfig;
        private readonly string xmlConfigPath;
        private readonly IDictionary<string, ushort> nodeMap;
        private readonly ITransientData transientData;

        public Project(IStreamReader projectConfig, string xmlConfigPath, IDictionary<string, ushort> nodeMap,
                       ITransientData transientData = null)
        {
            this.projectConfig = projectConfig;
            this.xmlConfigPath = xmlConfigPath;
            this.nodeMap = nodeMap;
            this.transientData = transientData;
        }

        public CallLog Log { get; set; }
        public string Name { get; set; }
        public Exception ThrowFromPath { get; set; }

        public IStreamReader ProjectConfig
        {
            get
            {
                Note("ProjectConfig");
                return projectConfig;
            }
        }

        public string XmlConfigPath
        {
            get
            {
                Note("XmlConfigPath");
                if (ThrowFromPath != null)
                {
                    throw ThrowFromPath;
                }
                return xmlConfigPath;
            }
        }

        public IDictionary<string, ushort> NodeMap
        {
            get
            {
                Note("NodeMap");
                return nodeMap;
            }
        }

        public ITransientData OptionalTransientData
        {
            get
            {
                Note("OptionalTransientData");
                return transientData;
            }
        }

        private void Note(string property)
        {
            if (Log != null)
            {
                Log.Add(Name + "." + property);
            }
        }
    }

    internal sealed class ProjectCollection : IReadOnlyCollection<ICorvaneProject>
    {
        private readonly List<ICorvaneProject> projects;

        public ProjectCollection(params ICorvaneProject[] projects)
        {
            this.projects = new List<ICorvaneProject>(projects);
        }

        public int CountReads { get; private set; }
        public int Enumerations { get; private set; }

        public int Count
        {
            get
            {
                ++CountReads;
                return projects.Count;
            }
        }

        public IEnumerator<ICorvaneProject> GetEnumerator()
        {
            ++Enumerations;
            return projects.GetEnumerator();
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }
    }

    internal static class Documents
    {
        public const string Guid1 = "{1111aaaa-2222-3333-4444-55555555bbbb}";
        public const string Guid2 = "{2111aaaa-2222-3333-4444-55555555bbbb}";
        public const string Guid3 = "{3111aaaa-2222-3333-4444-55555555bbbb}";

        public static string Document(string body)
        {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings product=\"regression test\" version =\"1\">\n" +
                   body + "</settings>\n";
        }

        public static string Bc(int index, string guid, string facesKeys = "5 7")
        {
            return "<BC index=\"" + index + "\">\n<GUID value=\"" + guid + "\"/>\n<Faces_Keys size=\"2\"> " + facesKeys +
                   " </Faces_Keys>\n</BC>\n";
        }

        public static string Coupled(params string[] guids)
        {
            var body = new StringBuilder("<Features_BC index=\"0\">\n");
            for (int i = 0; i < guids.Length; ++i)
            {
                body.Append(Bc(i, guids[i]));
            }
            body.Append("</Features_BC>\n");
            return Document(body.ToString());
        }

        public static readonly string WithConvergenceOptions =
            Document("<ConvergenceOptions index=\"0\">\n<Other value=\"x\"/>\n</ConvergenceOptions>\n" +
                     "<Features_BC index=\"0\">\n" + Bc(0, Guid1) + "</Features_BC>\n");

        public static readonly string WithoutFeatures = Document("<Other value=\"1\"/>\n");

        public static string Deep(int levels)
        {
            var body = new StringBuilder();
            for (int i = 0; i < levels; ++i)
            {
                body.Append("<a index=\"0\">\n");
            }
            return Document(body.ToString());
        }

        // Goals with the given GUID texts and parameter codes, and ambient
        // Excel parameters of type 1 (value 2.5) and 100 (value 7).
        public static string Goals(params KeyValuePair<string, int>[] goals)
        {
            var body = new StringBuilder();
            body.Append("<AmbientParameter index=\"0\">\n<ExcelParameterCollection index=\"0\">\n");
            body.Append("<ExcelParameter index=\"0\">\n<ExcelParameterType value=\"1\"/>\n" +
                        "<ExcelParameterValue value=\"2.5\"/>\n</ExcelParameter>\n");
            body.Append("<ExcelParameter index=\"1\">\n<ExcelParameterType value=\"100\"/>\n" +
                        "<ExcelParameterValue value=\"7\"/>\n</ExcelParameter>\n");
            body.Append("</ExcelParameterCollection>\n</AmbientParameter>\n");
            body.Append("<ConvergenceOptions index=\"0\">\n<GoalsInfo index=\"0\">\n");
            for (int i = 0; i < goals.Length; ++i)
            {
                body.Append("<GoalInfo index=\"" + i + "\">\n<Parameter value=\"" + goals[i].Value + "\"/>\n" +
                            "<GUID value=\"" + goals[i].Key + "\"/>\n</GoalInfo>\n");
            }
            body.Append("</GoalsInfo>\n</ConvergenceOptions>\n");
            return Document(body.ToString());
        }

        public static KeyValuePair<string, int> Goal(string guid, int parameter)
        {
            return new KeyValuePair<string, int>(guid, parameter);
        }
    }
}
