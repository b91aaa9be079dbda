namespace Tessaly.CorvaneUtils
{
    internal static unsafe class StringConversion
    {
        // A native text to a runtime string, which ends before the first NUL.
        internal static string ToManaged(NativeMethods.Text text)
        {
            int length = checked((int)(ulong)text.Length);
            int end = 0;
            while (end < length && text.Units[end] != '\0')
            {
                ++end;
            }
            return new string(text.Units, 0, end);
        }

        // Every code unit, NUL included.
        internal static string ToManagedWhole(NativeMethods.Text text)
        {
            return new string(text.Units, 0, checked((int)(ulong)text.Length));
        }
    }
}
