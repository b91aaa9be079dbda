using System;

namespace Tessaly.CorvaneUtils
{
    /// <summary>A pull source of a project's settings text, one UTF-16 code unit at a time.</summary>
    /// <remarks>Both properties are read anew before every call, so they may hand out a different delegate each time.</remarks>
    public interface IStreamReader
    {
        /// <summary>Returns true when no code unit is left.</summary>
        Func<bool> EndOfStream { get; }

        /// <summary>Returns the next code unit and advances.</summary>
        Func<char> ReadNext { get; }
    }
}
