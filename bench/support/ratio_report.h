// What the benchmark programs that read their figures against a floor share: the floor
// itself (the items' captions, prepared as wide strings, converted to 8-bit text), the best figure
// of each case at each size over interleaved repetitions, and the run of the program.
//
// Machines here are shared and move by 2x from run to run, so figures are read as multiples
// of a floor case measured in the same run, and as the growth from 10,000 to 100,000 items.
// Each program prints its own table from a FloorReport.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumoListviewD10/LumoListview.h"

namespace bench {

// The name of the floor case in every program.
inline const std::string kFloor = "BM_Floor";
// No case may grow more than this for 10x the items.
inline constexpr double kGrowthLimit = 12.0;

// The captions of the n items, prepared once outside any timing as plain wide strings.
inline std::vector<std::u16string> FloorCaptions(TLumoCollection* items, int n) {
  std::vector<std::u16string> captions;
  captions.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) captions.emplace_back(items->GetItem(i)->Caption());
  return captions;
}

// The least work any refill can do, without the code under test: each prepared caption
// converted to 8-bit text (a code unit above 255 becomes '?') by plain standard-library code,
// into a vector of strings. One iteration of a floor case.
inline void CaptionFloor(const std::vector<std::u16string>& captions) {
  std::vector<std::string> texts;
  texts.reserve(captions.size());
  for (const std::u16string& caption : captions) {
    std::string& text = texts.emplace_back(caption.size(), '\0');
    std::transform(caption.begin(), caption.end(), text.begin(),
                   [](char16_t c) { return c < 256 ? static_cast<char>(c) : '?'; });
  }
  benchmark::DoNotOptimize(texts.data());
}

// The output Google Benchmark's flags ask for (--benchmark_format: console, json, csv), and
// the best figure of every case at every size for the table that the program prints after
// it (Print): on stdout after the console output, on stderr after JSON or CSV so that
// stdout holds only what the format says.
class FloorReport : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    Shown()->SetOutputStream(&GetOutputStream());
    Shown()->SetErrorStream(&GetErrorStream());
    return Shown()->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    Shown()->ReportRuns(runs);
    for (const Run& run : runs) {
      // Cases without a size (a memory measurement) are in the usual output only.
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.run_name.args.empty())
        continue;
      Take(run, run.run_name.function_name, std::stol(run.run_name.args));
    }
  }

  void Finalize() override {
    Shown()->Finalize();
    if (Sizes().empty()) return;
    GetOutputStream().flush();
    FTable = dynamic_cast<benchmark::ConsoleReporter*>(Shown()) ? stdout : stderr;
    std::fflush(stdout);
    Print();
    std::fflush(FTable);
  }

 protected:
  // A run's figure in milliseconds; a program may keep more of a run (its counters).
  virtual void Take(const Run& run, const std::string& name, long size) {
    Keep(name, size, run.GetAdjustedRealTime());
  }
  // The table; called only when the floor ran. It is written with Table.
  virtual void Print() = 0;
  // printf onto the table's stream.
  __attribute__((format(printf, 2, 3))) void Table(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(FTable, format, args);
    va_end(args);
  }

  void Keep(const std::string& name, long size, double ms) {
    if (std::find(FNames.begin(), FNames.end(), name) == FNames.end()) FNames.push_back(name);
    auto [at, fresh] = FBest.try_emplace({name, size}, ms);
    if (!fresh) at->second = std::min(at->second, ms);
  }
  // The cases in the order they first reported.
  const std::vector<std::string>& Names() const { return FNames; }
  // The sizes the floor ran at, smallest first.
  std::vector<long> Sizes() const {
    std::vector<long> sizes;
    for (const auto& [key, ms] : FBest)
      if (key.first == kFloor) sizes.push_back(key.second);
    return sizes;
  }
  bool Ran(const std::string& name) const {
    auto it = FBest.lower_bound({name, 0});
    return it != FBest.end() && it->first.first == name;
  }
  std::optional<double> Best(const std::string& name, long size) const {
    auto it = FBest.find({name, size});
    if (it == FBest.end()) return std::nullopt;
    return it->second;
  }
  // The case as a multiple of the floor at the same size.
  std::optional<double> Ratio(const std::string& name, long size) const {
    auto best = Best(name, size);
    if (!best) return std::nullopt;
    return *best / FBest.at({kFloor, size});
  }
  // How much the 100,000 figure grew over the 10,000 one.
  std::optional<double> Growth(const std::string& name) const {
    auto small = Best(name, 10000);
    auto large = Best(name, 100000);
    if (!small || !large) return std::nullopt;
    return *large / *small;
  }

 private:
  // The reporter the flags chose; Google Benchmark keeps it for the whole program.
  static benchmark::BenchmarkReporter* Shown() {
    static benchmark::BenchmarkReporter* shown = benchmark::CreateDefaultDisplayReporter();
    return shown;
  }

  std::vector<std::string> FNames;
  std::map<std::pair<std::string, long>, double> FBest;
  std::FILE* FTable = stdout;
};

// Runs the benchmarks with the report. Three repetitions, interleaved, unless the command
// line says otherwise: a case's best then rarely meets a burst of another program's work.
// Returns main's exit code.
inline int RunWithReport(int argc, char** argv, FloorReport& report) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=3";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleaving});
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&report);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
