using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;

namespace Tessaly.CorvaneUtils.Bench
{
    // Draining a settings text through the assembly against a plain managed
    // loop over the same delegates. The text is a small document followed by
    // filler after its end tag: all of it is drained, little of it is read, so
    // the figure is the drain.
    internal static class DrainBench
    {
        private sealed class Reader : IStreamReader
        {
            private readonly string text;
            private readonly Func<bool> endOfStream;
            private readonly Func<char> readNext;
            private int position;

            public Reader(string text)
            {
                this.text = text;
                endOfStream = () => position == this.text.Length;
                readNext = () => this.text[position++];
            }

            public Func<bool> EndOfStream
            {
                get { return endOfStream; }
            }

            public Func<char> ReadNext
            {
                get { return readNext; }
            }
        }

        private sealed class Project : ICorvaneProject
        {
            public IStreamReader ProjectConfig { get; set; }
            public string XmlConfigPath { get; set; }
            public IDictionary<string, ushort> NodeMap { get; set; }
            public ITransientData OptionalTransientData { get; set; }
        }

        // What a host would write without the library: the same delegate
        // calls into a buffer that grows like the native one.
        private static int PlainLoop(IStreamReader reader)
        {
            var buffer = new char[0x40000];
            int count = 0;
            while (!reader.EndOfStream())
            {
                if (count == buffer.Length)
                {
                    Array.Resize(ref buffer, 2 * buffer.Length);
                }
                buffer[count++] = reader.ReadNext();
            }
            return count;
        }

        private static double Best(int runs, Action run)
        {
            double best = double.MaxValue;
            for (int i = 0; i < runs; ++i)
            {
                var watch = Stopwatch.StartNew();
                run();
                best = Math.Min(best, watch.Elapsed.TotalMilliseconds);
            }
            return best;
        }

        public static int Main(string[] args)
        {
            int megabytes = args.Length > 0 ? int.Parse(args[0]) : 10;
            int runs = args.Length > 1 ? int.Parse(args[1]) : 7;
            var text = new StringBuilder("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n</settings>\n");
            text.Append('x', megabytes * 1024 * 1024 - text.Length);
            string document = text.ToString();
            string path = System.IO.Path.Combine(System.IO.Path.GetTempPath(), "tandrel-drain-bench.xml");

            double plain = Best(runs, () => PlainLoop(new Reader(document)));
            double assembly = Best(runs, () =>
            {
                var project = new Project
                {
                    ProjectConfig = new Reader(document),
                    XmlConfigPath = path,
                    NodeMap = new Dictionary<string, ushort>(),
                };
                // The document has no boundary conditions: drained and read, never written.
                TandrelXmlConfig.WriteTandrelXmlConfigFiles(new[] { project });
            });

            Console.WriteLine("drain of {0} MiB ({1} code units), best of {2}:", megabytes, document.Length, runs);
            Console.WriteLine("  plain managed loop       {0,8:F1} ms", plain);
            Console.WriteLine("  through the assembly     {0,8:F1} ms", assembly);
            Console.WriteLine("  ratio                    {0,8:F2}x (bar: 2x)", assembly / plain);
            return 0;
        }
    }
}
