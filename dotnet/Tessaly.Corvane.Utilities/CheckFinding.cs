using System;

namespace Tessaly.CorvaneUtils
{
    /// <summary>How much a finding matters; a host may refuse to start a run on an error.</summary>
    public enum CheckSeverity
    {
        /// <summary>The run refuses the project or fails on it, or its file or goal values are not what the host
        /// asked for.</summary>
        Error = 0,
        /// <summary>The file will differ from what the document seems to say.</summary>
        Warning = 1,
        /// <summary>Worth knowing before the run; nothing is lost.</summary>
        Note = 2,
    }

    /// <summary>
    /// One thing a write of the checked projects will do wrong or silently differently, said before the run.
    /// </summary>
    public sealed class CheckFinding
    {
        internal CheckFinding(string rule, CheckSeverity severity, int project, string path, int? line, string message)
        {
            Rule = rule;
            Severity = severity;
            Project = project;
            Path = path;
            Line = line;
            Message = message;
        }

        /// <summary>The rule's stable id, for example "unmatched-node-key", to look up and to silence by.</summary>
        public string Rule { get; private set; }

        /// <summary>How much it matters.</summary>
        public CheckSeverity Severity { get; private set; }

        /// <summary>The index of its project in the collection checked.</summary>
        public int Project { get; private set; }

        /// <summary>The element it is about, for example "Features_BC[0]/BC[3]"; empty for the document as a whole.</summary>
        public string Path { get; private set; }

        /// <summary>The line of the element's tag; null when there is none, as for a node-map key that matches
        /// nothing.</summary>
        public int? Line { get; private set; }

        /// <summary>A line a person can act on, as the native core says it.</summary>
        public string Message { get; private set; }
    }
}
