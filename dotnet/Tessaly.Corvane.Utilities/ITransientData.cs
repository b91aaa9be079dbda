namespace Tessaly.CorvaneUtils
{
    /// <summary>The run-time settings of a transient coupled run.</summary>
    public interface ITransientData
    {
        double TimeStep { get; }
        double Duration { get; }
    }
}
