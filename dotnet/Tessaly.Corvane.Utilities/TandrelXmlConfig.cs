using System;
using System.Collections.Generic;

namespace Tessaly.CorvaneUtils
{
    /// <summary>The library's services for the host: the configuration files, their check, the goal values.</summary>
    public class TandrelXmlConfig
    {
        /// <summary>
        /// Writes one configuration file per project, in the collection's order, and stops at the first project
        /// that fails. Every project is read before the first is run; exceptions of the host's properties and
        /// delegates pass out unchanged.
        /// </summary>
        /// <returns>True when every project was written.</returns>
        /// <exception cref="NullReferenceException">A null collection, project, path, node map or key (before any
        /// file is written), or a null stream reader or delegate (when its project is run).</exception>
        /// <exception cref="TandrelXmlConfigException">The native core failed, for example on a reader limit.</exception>
        public static bool WriteTandrelXmlConfigFiles(IReadOnlyCollection<ICorvaneProject> networkProjects)
        {
            return WriteTandrelXmlConfigFilesWithResult(networkProjects).Succeeded;
        }

        /// <summary>
        /// As <see cref="WriteTandrelXmlConfigFiles"/>, and tells how many projects were written and why the next
        /// one was not.
        /// </summary>
        /// <exception cref="NullReferenceException">As for <see cref="WriteTandrelXmlConfigFiles"/>.</exception>
        /// <exception cref="TandrelXmlConfigException">The native core failed, for example on a reader limit.</exception>
        public static ConfigurationResult WriteTandrelXmlConfigFilesWithResult(
            IReadOnlyCollection<ICorvaneProject> networkProjects)
        {
            using (NativeProjectList list = NetworkProjectsConverter.ToNativeNetworkProjectMap(networkProjects))
            {
                return list.WriteTandrelXmlConfigFiles();
            }
        }

        /// <summary>
        /// What a write of these projects will do wrong or silently differently, said before the run: every
        /// project is converted and drained as <see cref="WriteTandrelXmlConfigFiles"/> does it, read and adjusted
        /// by the same steps, past a project the write would stop at; nothing is written.
        /// </summary>
        /// <returns>The findings of all projects, project by project, each by line.</returns>
        /// <exception cref="NullReferenceException">As for <see cref="WriteTandrelXmlConfigFiles"/>.</exception>
        /// <exception cref="TandrelXmlConfigException">The native core failed, for example on a reader limit.</exception>
        public static IReadOnlyList<CheckFinding> CheckProjects(IReadOnlyCollection<ICorvaneProject> networkProjects)
        {
            using (NativeProjectList list = NetworkProjectsConverter.ToNativeNetworkProjectMap(networkProjects))
            {
                return list.CheckProjects();
            }
        }

        /// <summary>The initial value of every goal of a settings document, by goal GUID.</summary>
        /// <exception cref="NullReferenceException">A null text.</exception>
        /// <exception cref="FormatException">A goal's GUID text is no GUID.</exception>
        /// <exception cref="ArgumentException">Two goals' GUID texts denote the same GUID.</exception>
        /// <exception cref="TandrelXmlConfigException">The native core failed, for example on a reader limit.</exception>
        public static unsafe IDictionary<Guid, double> PopulateAmbientParameterValues(String xmlconfig)
        {
            int length = xmlconfig.Length;
            IntPtr values = IntPtr.Zero;
            try
            {
                int status;
                fixed (char* units = xmlconfig)
                {
                    var text = new NativeMethods.Text { Units = units, Length = (UIntPtr)(uint)length };
                    status = NativeMethods.tandrel_collect_goal_initial_values(text, &values);
                }
                if (status != NativeMethods.StatusOk)
                {
                    throw NativeMethods.ToException(status);
                }
                UIntPtr count;
                NativeMethods.GoalValue* entries = NativeMethods.tandrel_goal_values_entries(values, &count);
                // Ascending order of the GUID texts, as the native side gives them.
                var result = new Dictionary<Guid, double>();
                for (ulong i = 0; i < (ulong)count; ++i)
                {
                    result.Add(new Guid(StringConversion.ToManaged(entries[i].Guid)), entries[i].Value);
                }
                return result;
            }
            finally
            {
                NativeMethods.tandrel_goal_values_free(values);
            }
        }
    }
}
