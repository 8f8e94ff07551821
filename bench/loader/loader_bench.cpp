// The cost of one whole package session (load both design packages, run their unit
// initializations and Register, then finalize and unload them), and the memory that many
// such sessions in one IDE leave behind.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>

#include "ide.h"

namespace {

void LoadAndUnload(host::Ide& ide) {
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  ide.packages().UnloadAll();
}

void BM_LoadInitializeFinalizeUnload(benchmark::State& state) {
  host::Ide ide;
  for (auto _ : state) LoadAndUnload(ide);
}
BENCHMARK(BM_LoadInitializeFinalizeUnload)->Unit(benchmark::kMicrosecond);

// The process's resident memory in KiB, from /proc/self/statm (its second field, in pages).
double ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// The bytes malloc has handed out and not had back: finer than resident memory, which
// moves in pages.
double HeapBytesInUse() {
  return static_cast<double>(mallinfo2().uordblks);
}

// One IDE loads and unloads both packages 1,000 times. Memory is flat when the figures
// after 10, 100 and 1,000 cycles are alike: rss_1000_kib / rss_10_kib near 1 and
// heap_growth_per_cycle (bytes, between cycles 100 and 1,000) near 0. The first cycle runs
// before the count starts, so what a first load sets up once is not counted.
void BM_MemoryOverLoadUnloadCycles(benchmark::State& state) {
  for (auto _ : state) {
    host::Ide ide;
    LoadAndUnload(ide);
    double heapAt100 = 0;
    for (int cycle = 1; cycle <= 1000; ++cycle) {
      LoadAndUnload(ide);
      if (cycle == 10 || cycle == 100 || cycle == 1000) {
        const std::string at = std::to_string(cycle);
        state.counters["rss_" + at + "_kib"] = ResidentKiB();
        state.counters["heap_" + at + "_bytes"] = HeapBytesInUse();
      }
      if (cycle == 100) heapAt100 = HeapBytesInUse();
    }
    state.counters["heap_growth_per_cycle"] = (HeapBytesInUse() - heapAt100) / 900.0;
  }
}
BENCHMARK(BM_MemoryOverLoadUnloadCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
