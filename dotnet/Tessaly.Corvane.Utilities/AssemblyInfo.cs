using System;
using System.Reflection;
using System.Runtime.InteropServices;

[assembly: AssemblyTitle("Tessaly.Corvane.Utilities")]
[assembly: AssemblyDescription("Configuration files and goal initial values for coupled Corvane projects")]
[assembly: AssemblyVersion("0.1.0.0")]
[assembly: CLSCompliant(true)]
[assembly: ComVisible(false)]
