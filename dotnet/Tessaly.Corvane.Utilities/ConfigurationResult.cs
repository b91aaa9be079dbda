using System;

namespace Tessaly.CorvaneUtils
{
    /// <summary>Why a project was not written, or <see cref="Written"/> when it was.</summary>
    public enum ProjectStatus
    {
        /// <summary>The configuration file was written.</summary>
        Written = 0,
        /// <summary>The document has no "Features_BC" node.</summary>
        NoFeaturesBC = 1,
        /// <summary>The document's "Features_BC" node has no "BC" list.</summary>
        NoBCList = 2,
        /// <summary>The document of a transient run has no "ConvergenceOptions" node.</summary>
        NoConvergenceOptions = 3,
        /// <summary>The output path holds a NUL code unit.</summary>
        PathHoldsNul = 4,
        /// <summary>The output file cannot be opened.</summary>
        CannotOpenOutput = 5,
        /// <summary>Writing or closing the output file failed.</summary>
        OutputIncomplete = 6,
    }

    /// <summary>
    /// The outcome of a run over a project collection: the first <see cref="ProjectsWritten"/> projects were
    /// written; unless <see cref="Succeeded"/>, the project at that index failed for <see cref="Status"/> and the
    /// projects after it were not touched.
    /// </summary>
    public sealed class ConfigurationResult
    {
        internal ConfigurationResult(int projectsWritten, ProjectStatus status, string message)
        {
            ProjectsWritten = projectsWritten;
            Status = status;
            Message = message;
        }

        /// <summary>How many projects, from the first, were written.</summary>
        public int ProjectsWritten { get; private set; }

        /// <summary>Why the next project was not written; <see cref="ProjectStatus.Written"/> when all were.</summary>
        public ProjectStatus Status { get; private set; }

        /// <summary>A line a person can act on, as the native core says it.</summary>
        public string Message { get; private set; }

        /// <summary>True when every project was written.</summary>
        public bool Succeeded
        {
            get { return Status == ProjectStatus.Written; }
        }
    }
}
