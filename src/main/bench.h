// `korvan bench`, as engine testers' frameworks call it: the bench set
// (search/bench.h) searched quietly, each position's line on standard error,
// then one last line on standard output, "N nodes N nps".
#pragma once

namespace korvan {

// argv[0] is "bench"; returns the exit status (2 with a usage line for bad
// arguments).
int run_bench_command(int argc, char** argv);

}  // namespace korvan
