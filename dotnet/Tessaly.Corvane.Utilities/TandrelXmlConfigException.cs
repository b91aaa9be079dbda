using System;
using System.Runtime.Serialization;

namespace Tessaly.CorvaneUtils
{
    /// <summary>The native core failed (a reader limit, a number it cannot format); the message is the core's.</summary>
    [Serializable]
    public class TandrelXmlConfigException : Exception
    {
        public TandrelXmlConfigException()
        {
        }

        public TandrelXmlConfigException(string message) : base(message)
        {
        }

        public TandrelXmlConfigException(string message, Exception innerException) : base(message, innerException)
        {
        }

        protected TandrelXmlConfigException(SerializationInfo info, StreamingContext context) : base(info, context)
        {
        }
    }
}
