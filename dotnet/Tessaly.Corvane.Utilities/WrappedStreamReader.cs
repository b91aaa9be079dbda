using System;
using System.Runtime.InteropServices;

namespace Tessaly.CorvaneUtils
{
    // The native side's stream reader over a host IStreamReader. The native
    // side asks for a block of code units at a time and this side runs the
    // host's EndOfStream / ReadNext loop, so a transition happens per block,
    // not per code unit. An exception of the host's code is kept here, the
    // native side is told to unwind, and the caller rethrows the same object.
    internal sealed unsafe class WrappedStreamReader : IDisposable
    {
        private static readonly NativeMethods.ReadBlockCallback ReadBlockEntry = ReadBlock;

        // Valid for as long as the delegate above, that is for the process.
        internal static readonly IntPtr ReadBlockPointer = Marshal.GetFunctionPointerForDelegate(ReadBlockEntry);

        private readonly IStreamReader reader;
        private GCHandle handle;

        internal WrappedStreamReader(IStreamReader reader)
        {
            this.reader = reader;
            handle = GCHandle.Alloc(this, GCHandleType.Normal);
        }

        internal IntPtr Context
        {
            get { return GCHandle.ToIntPtr(handle); }
        }

        internal Exception Caught { get; private set; }

        public void Dispose()
        {
            if (handle.IsAllocated)
            {
                handle.Free();
            }
        }

        private static int ReadBlock(IntPtr context, char* buffer, UIntPtr capacity, UIntPtr* count, int* ended)
        {
            var wrapped = (WrappedStreamReader)GCHandle.FromIntPtr(context).Target;
            char* next = buffer;
            char* end = buffer + (long)(ulong)capacity;
            try
            {
                // The properties are read for every call: a host may hand out
                // another delegate at any time. A null reader or delegate
                // raises the runtime's null reference here.
                IStreamReader source = wrapped.reader;
                while (next != end)
                {
                    if (source.EndOfStream())
                    {
                        *ended = 1;
                        break;
                    }
                    *next++ = source.ReadNext();
                }
            }
            catch (Exception caught)
            {
                // Nothing may cross the native frames; the caller rethrows it.
                wrapped.Caught = caught;
                return 1;
            }
            finally
            {
                *count = (UIntPtr)(ulong)(next - buffer);
            }
            return 0;
        }
    }
}
