// The cost of one whole package session: load both design packages, run their unit
// initializations and Register, then finalize and unload them.
#include <benchmark/benchmark.h>

#include "ide.h"

namespace {

void BM_LoadInitializeFinalizeUnload(benchmark::State& state) {
  host::Ide ide;
  for (auto _ : state) {
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    ide.packages().UnloadAll();
  }
}
BENCHMARK(BM_LoadInitializeFinalizeUnload)->Unit(benchmark::kMicrosecond);

}  // namespace
