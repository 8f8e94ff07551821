// Form files at scale: reading flat forms of 1,000 / 10,000 / 100,000 components, against a
// floor case over the same text (splitting it into lines, the least work any reader does).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vcl/forms.h"
#include "vcl/streaming.h"

namespace {

class TBenchForm : public TForm {
  DECLARE_CLASS(TBenchForm, TForm)

 public:
  TBenchForm() : TForm(nullptr, CreateNew) {}
};
IMPLEMENT_CLASS(TBenchForm);

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

std::string FlatForm(int n) {
  std::string text = "object Form1: TBenchForm\n  Caption = 'Components'\n";
  for (int i = 0; i < n; ++i)
    text += "  object ImageList" + std::to_string(i + 1) + ": TImageList\n    Width = 8\n  end\n";
  text += "end\n";
  return text;
}

// The floor: every line of the text as its own string.
void BM_FlatFloor(benchmark::State& state) {
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.emplace_back(text, start, end - start);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatFloor)->Apply(Sizes);

// Reading a flat form of n components (the form freed outside the timing).
void BM_FlatRead(benchmark::State& state) {
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto* form = New<TBenchForm>();
    ReadComponentText(text, form);
    state.PauseTiming();
    TObject::Free(form);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatRead)->Apply(Sizes);

// Reading and freeing it again: freeing must stay linear as well.
void BM_FlatReadFree(benchmark::State& state) {
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto* form = New<TBenchForm>();
    ReadComponentText(text, form);
    TObject::Free(form);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatReadFree)->Apply(Sizes);

}  // namespace
