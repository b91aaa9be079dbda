using System;
using System.Collections.Generic;

namespace Tessaly.CorvaneUtils
{
    /// <summary>One coupled Corvane project, described by the host.</summary>
    public interface ICorvaneProject
    {
        /// <summary>The project's settings document; first used when the run reaches this project.</summary>
        IStreamReader ProjectConfig { get; }

        /// <summary>Path of the configuration file to write.</summary>
        String XmlConfigPath { get; }

        /// <summary>GUID text of a boundary condition to the id of the network node it couples to.</summary>
#pragma warning disable 3003 // node ids are unsigned 16-bit by the host's own model
        IDictionary<String, UInt16> NodeMap { get; }
#pragma warning restore 3003

        /// <summary>Null for a steady-state project.</summary>
        ITransientData OptionalTransientData { get; }
    }
}
