using System;
using System.Collections.Generic;

namespace Tessaly.CorvaneUtils
{
    // Reads the host's projects into a NativeProjectList: every property once,
    // in the order the native records are filled, before any project is run.
    internal static class NetworkProjectsConverter
    {
        internal static NativeProjectList ToNativeNetworkProjectMap(IReadOnlyCollection<ICorvaneProject> networkProjects)
        {
            var list = new NativeProjectList(networkProjects.Count);
            bool converted = false;
            try
            {
                foreach (ICorvaneProject project in networkProjects)
                {
                    CreateNativeCorvaneProject(list, project);
                }
                converted = true;
                return list;
            }
            finally
            {
                if (!converted)
                {
                    list.Dispose();
                }
            }
        }

        private static void CreateNativeCorvaneProject(NativeProjectList list, ICorvaneProject corvaneProject)
        {
            var record = new NativeProjectList.Record();
            record.XmlConfigPath = list.ToNativeWString(corvaneProject.XmlConfigPath);
            ToNativeProjectNodeMap(list, corvaneProject.NodeMap, record);
            // Owned by the list from here on, so a later failure frees its handle.
            record.ProjectConfig = list.Own(new WrappedStreamReader(corvaneProject.ProjectConfig));
            ToNativeTransientData(corvaneProject.OptionalTransientData, record);
            list.Add(record);
        }

        private static void ToNativeProjectNodeMap(NativeProjectList list, IDictionary<String, UInt16> nodeMap,
                                                   NativeProjectList.Record record)
        {
            record.FirstNode = list.NodeCount;
            list.ReserveNodes(nodeMap.Count);
            foreach (KeyValuePair<String, UInt16> entry in nodeMap)
            {
                list.AddNode(list.ToNativeWString(entry.Key), entry.Value);
            }
            record.NodeCount = list.NodeCount - record.FirstNode;
        }

        private static void ToNativeTransientData(ITransientData transientData, NativeProjectList.Record record)
        {
            if (transientData == null)
            {
                return;
            }
            record.IsTransient = true;
            record.TransientData.TimeStep = transientData.TimeStep;
            record.TransientData.Duration = transientData.Duration;
        }
    }
}
