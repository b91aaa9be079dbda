using System;
using System.Runtime.InteropServices;

namespace Tessaly.CorvaneUtils
{
    // The C interface of libtandrelxml (include/tandrelxml/capi/tandrel.h),
    // field for field; the tests compare the structs' layout with the C one.
    internal static unsafe class NativeMethods
    {
        private const string Library = "tandrelxml";

        internal const int StatusOk = 0;
        internal const int StatusHostException = 1;
        internal const int StatusOutOfMemory = 2;

        [StructLayout(LayoutKind.Sequential)]
        internal struct Text
        {
            public char* Units;
            public UIntPtr Length;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Node
        {
            public Text Guid;
            public ushort NodeId;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct TransientData
        {
            public double TimeStep;
            public double Duration;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct StreamReader
        {
            public IntPtr Context;
            public IntPtr ReadBlock;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Project
        {
            public Text XmlConfigPath;
            public Node* NodeMap;
            public UIntPtr NodeCount;
            public StreamReader ProjectConfig;
            public TransientData* OptionalTransientData;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct ConfigResult
        {
            public UIntPtr ProjectsWritten;
            public int Status;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct GoalValue
        {
            public Text Guid;
            public double Value;
        }

        [StructLayout(LayoutKind.Sequential)]
        internal struct Finding
        {
            public IntPtr Rule;
            public int Severity;
            public UIntPtr Project;
            public Text Path;
            public UIntPtr Line;
            public Text Message;
        }

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        internal delegate int ReadBlockCallback(IntPtr context, char* buffer, UIntPtr capacity, UIntPtr* count, int* ended);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr tandrel_last_error_message();

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern IntPtr tandrel_project_status_message(int status);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int tandrel_write_xml_config_files(Project* projects, UIntPtr projectCount, ConfigResult* result);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int tandrel_collect_goal_initial_values(Text text, IntPtr* values);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern GoalValue* tandrel_goal_values_entries(IntPtr values, UIntPtr* count);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tandrel_goal_values_free(IntPtr values);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern int tandrel_check_projects(Project* projects, UIntPtr projectCount, IntPtr* check);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern Finding* tandrel_check_findings(IntPtr check, UIntPtr* count);

        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        internal static extern void tandrel_check_free(IntPtr check);

        internal static string LastErrorMessage()
        {
            return Marshal.PtrToStringAnsi(tandrel_last_error_message());
        }

        // A failure of the call itself; a host exception is rethrown by the caller, which holds it.
        internal static Exception ToException(int status)
        {
            string message = LastErrorMessage();
            if (status == StatusOutOfMemory)
            {
                return new OutOfMemoryException(message);
            }
            return new TandrelXmlConfigException(message);
        }
    }
}
