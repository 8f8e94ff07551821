// The cost of generating a new form unit's source, per personality and by list length.
#include <benchmark/benchmark.h>

#include <string>

#include "ide.h"
#include "wizard/CVCommonWizardHelpers.h"

namespace {

// The form creator's file object for a list of `entries` units, in an IDE of the given
// personality.
void GetSource(benchmark::State& state, const char* personality) {
  host::Ide ide(host::IdeSettings{.Personality = personality});
  TStringList list;
  for (int i = 0; i < state.range(0); ++i) list.Add("Unit" + std::to_string(i));
  auto* file = New<TCommonOTAFileForm>(std::string(), -1.0);
  IntfPtr<IOTAFile> intf = AsIntf<IOTAFile>(file);
  file->FModuleIdent = "Unit1";
  file->FFormIdent = "Form1";
  file->FAncestorIdent = "LumoTaskPanelForm";
  file->FIncludeList = &list;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = intf->GetSource();
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_GetSourceDelphi(benchmark::State& state) {
  GetSource(state, "Delphi.Personality");
}
void BM_GetSourceBuilder(benchmark::State& state) {
  GetSource(state, "CPlusPlusBuilder.Personality");
}

BENCHMARK(BM_GetSourceDelphi)->Arg(0)->Arg(1)->Arg(9)->Arg(100)->Arg(1000);
BENCHMARK(BM_GetSourceBuilder)->Arg(0)->Arg(1)->Arg(9)->Arg(100)->Arg(1000);

}  // namespace
