// Start-up shared by the benchmarks that need the reference figure: the program's
// resources, the document table and the figure files, made ready once per run.
#pragma once

// True once the reference figure can be had; false when the resources or the figure
// files cannot be read (the benchmark then skips).
bool bench_reference_figure_ready();
