using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;
using System.Runtime.InteropServices;

namespace Tessaly.CorvaneUtils
{
    // The converted projects: every text in one code-unit pool, the node
    // entries of all projects in one list. They are laid out as the C
    // interface's structs only for the native call, while pinned.
    internal sealed class NativeProjectList : IDisposable
    {
        internal struct TextRange
        {
            public int Start;
            public int Length;
        }

        internal sealed class Record
        {
            public TextRange XmlConfigPath;
            public int FirstNode;
            public int NodeCount;
            public WrappedStreamReader ProjectConfig;
            public bool IsTransient;
            public NativeMethods.TransientData TransientData;
        }

        private struct NodeEntry
        {
            public TextRange Guid;
            public ushort NodeId;
        }

        private readonly List<Record> records;
        private readonly List<NodeEntry> nodes = new List<NodeEntry>();
        private readonly List<WrappedStreamReader> readers;
        private char[] pool = new char[256];
        private int poolLength;

        internal NativeProjectList(int capacity)
        {
            records = new List<Record>(capacity);
            readers = new List<WrappedStreamReader>(capacity);
        }

        internal int NodeCount
        {
            get { return nodes.Count; }
        }

        internal void Add(Record record)
        {
            records.Add(record);
        }

        internal WrappedStreamReader Own(WrappedStreamReader reader)
        {
            try
            {
                readers.Add(reader);
            }
            catch
            {
                reader.Dispose();
                throw;
            }
            return reader;
        }

        internal void ReserveNodes(int count)
        {
            if (nodes.Capacity - nodes.Count < count)
            {
                nodes.Capacity = Math.Max(nodes.Count + count, 2 * nodes.Capacity);
            }
        }

        internal void AddNode(TextRange guid, ushort nodeId)
        {
            nodes.Add(new NodeEntry { Guid = guid, NodeId = nodeId });
        }

        // Every code unit unchanged, NUL and unpaired surrogates included. A
        // null string raises the runtime's null reference.
        internal TextRange ToNativeWString(string text)
        {
            int length = text.Length;
            if (pool.Length - poolLength < length)
            {
                Array.Resize(ref pool, Math.Max(checked(poolLength + length), 2 * pool.Length));
            }
            text.CopyTo(0, pool, poolLength, length);
            var range = new TextRange { Start = poolLength, Length = length };
            poolLength += length;
            return range;
        }

        internal unsafe ConfigurationResult WriteTandrelXmlConfigFiles()
        {
            NativeMethods.ConfigResult result = default(NativeMethods.ConfigResult);
            Call((projects, count) =>
            {
                NativeMethods.ConfigResult written;
                int status = NativeMethods.tandrel_write_xml_config_files(projects, count, &written);
                result = written;
                return status;
            });
            string message = Marshal.PtrToStringAnsi(NativeMethods.tandrel_project_status_message(result.Status));
            return new ConfigurationResult(checked((int)(ulong)result.ProjectsWritten), (ProjectStatus)result.Status,
                                           message);
        }

        internal unsafe IReadOnlyList<CheckFinding> CheckProjects()
        {
            IntPtr check = IntPtr.Zero;
            try
            {
                Call((projects, count) =>
                {
                    IntPtr made;
                    int status = NativeMethods.tandrel_check_projects(projects, count, &made);
                    check = made;
                    return status;
                });
                UIntPtr found;
                NativeMethods.Finding* entries = NativeMethods.tandrel_check_findings(check, &found);
                int total = checked((int)(ulong)found);
                var findings = new List<CheckFinding>(total);
                for (int i = 0; i < total; ++i)
                {
                    NativeMethods.Finding entry = entries[i];
                    ulong line = (ulong)entry.Line;
                    findings.Add(new CheckFinding(Marshal.PtrToStringAnsi(entry.Rule), (CheckSeverity)entry.Severity,
                                                  checked((int)(ulong)entry.Project),
                                                  StringConversion.ToManagedWhole(entry.Path),
                                                  line == 0 ? (int?)null : checked((int)line),
                                                  StringConversion.ToManagedWhole(entry.Message)));
                }
                return findings.AsReadOnly();
            }
            finally
            {
                NativeMethods.tandrel_check_free(check);
            }
        }

        private unsafe delegate int NativeCall(NativeMethods.Project* projects, UIntPtr count);

        // Lays the records out as the C interface's structs, pinned for the
        // call, and turns a failed call into the exception it stands for.
        private unsafe void Call(NativeCall call)
        {
            var projects = new NativeMethods.Project[records.Count];
            var nativeNodes = new NativeMethods.Node[nodes.Count];
            var transientData = new NativeMethods.TransientData[records.Count];
            int status;
            fixed (char* text = pool)
            fixed (NativeMethods.Node* nodeBase = nativeNodes)
            fixed (NativeMethods.TransientData* transientBase = transientData)
            fixed (NativeMethods.Project* projectBase = projects)
            {
                for (int i = 0; i < nodes.Count; ++i)
                {
                    nodeBase[i].Guid = ToText(text, nodes[i].Guid);
                    nodeBase[i].NodeId = nodes[i].NodeId;
                }
                for (int i = 0; i < records.Count; ++i)
                {
                    Record record = records[i];
                    projectBase[i].XmlConfigPath = ToText(text, record.XmlConfigPath);
                    projectBase[i].NodeMap = record.NodeCount == 0 ? null : nodeBase + record.FirstNode;
                    projectBase[i].NodeCount = (UIntPtr)(uint)record.NodeCount;
                    projectBase[i].ProjectConfig.Context = record.ProjectConfig.Context;
                    projectBase[i].ProjectConfig.ReadBlock = WrappedStreamReader.ReadBlockPointer;
                    if (record.IsTransient)
                    {
                        transientBase[i] = record.TransientData;
                        projectBase[i].OptionalTransientData = transientBase + i;
                    }
                }
                status = call(projectBase, (UIntPtr)(uint)records.Count);
            }
            if (status == NativeMethods.StatusHostException)
            {
                RethrowHostException();
            }
            if (status != NativeMethods.StatusOk)
            {
                throw NativeMethods.ToException(status);
            }
        }

        public void Dispose()
        {
            foreach (WrappedStreamReader reader in readers)
            {
                reader.Dispose();
            }
            readers.Clear();
        }

        private static unsafe NativeMethods.Text ToText(char* pool, TextRange range)
        {
            return new NativeMethods.Text { Units = pool + range.Start, Length = (UIntPtr)(uint)range.Length };
        }

        private void RethrowHostException()
        {
            foreach (WrappedStreamReader reader in readers)
            {
                if (reader.Caught != null)
                {
                    // The same object, with its own stack trace kept.
                    ExceptionDispatchInfo.Capture(reader.Caught).Throw();
                }
            }
            throw new TandrelXmlConfigException(NativeMethods.LastErrorMessage());
        }
    }
}
