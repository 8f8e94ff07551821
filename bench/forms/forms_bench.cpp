// Form files at scale, against floor cases over the same text (copying its bytes,
// splitting it into lines: the least work any reader or writer does):
// - flat forms of 1,000 / 10,000 / 100,000 components, read;
// - a form whose list view holds 1,000 / 10,000 / 100,000 items, read (strictly and as a
//   design session does) and written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "LumoListviewD10/LumoListview.h"
#include "LumoListviewD10/LumoListviewD10.h"
#include "vcl/forms.h"
#include "vcl/streaming.h"

namespace {

// The root every text here is read into. FlatForm spells this class name in its first line, so a
// rename has to be made in both places.
class TBenchForm : public TForm {
  DECLARE_CLASS(TBenchForm, TForm)

 public:
  TBenchForm() : TForm(nullptr, CreateNew) {}
};
IMPLEMENT_CLASS(TBenchForm);

// Each size is ten times the one before, so a case that is linear shows about ten times the time
// from one row to the next.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// Gives 3n + 3 lines: two for the form's head, three for each component and the closing end, so
// 3,003 lines for n = 1,000. The names count from 1 and are unique within the form.
std::string FlatForm(int n) {
  std::string text = "object Form1: TBenchForm\n  Caption = 'Components'\n";
  for (int i = 0; i < n; ++i)
    text += "  object ImageList" + std::to_string(i + 1) + ": TImageList\n    Width = 8\n  end\n";
  text += "end\n";
  return text;
}

// Only text closed by a newline counts as a line: "a\nb\n" gives a and b, while "a\nb" gives a
// alone. FlatForm ends in a newline, so its last end is kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.emplace_back(text, start, end - start);
  return lines;
}

// The floor: every line of the text as its own string.
void BM_FlatFloor(benchmark::State& state) {
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lines = SplitLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatFloor)->Apply(Sizes);

// Reading a flat form of n components (the form freed outside the timing).
void BM_FlatRead(benchmark::State& state) {
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new form for each pass, so that no read meets the components of the one before. Creating
    // it is part of the figure.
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
  // Set against BM_FlatRead at the same size, the difference is roughly the cost of freeing n
  // components.
  const std::string text = FlatForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto* form = New<TBenchForm>();
    ReadComponentText(text, form);
    TObject::Free(form);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlatReadFree)->Apply(Sizes);

// --- a list view of n items -------------------------------------------------------------

// The runtime package's classes and collections, as its unit registers them when loaded.
struct RuntimeUnits {
  // Held as a static in ListForm, so the units are initialized once, at its first call, however
  // often the list cases run.
  RuntimeUnits() {
    for (TUnit* u : LumoListviewD10::Units()) u->Initialize();
  }
};

// Builds the form in memory and returns what the writer makes of it. Since the text is the
// writer's own, WriteList can demand the same bytes back after reading and writing it.
std::string ListForm(int n) {
  static RuntimeUnits units;
  auto* form = New<TBenchForm>();
  form->SetName("Form1");
  form->SetCaption("Items");
  // The form is passed as owner, so freeing the form at the end frees the list view with it.
  auto* list = New<TLumoListview>(form);
  list->SetName("LumoListview1");
  list->SetParent(form);
  TLumoCollection* groups = list->Groups();
  groups->BeginChanges(false);
  for (int i = 0; i < n; ++i)
    groups->Add(nullptr)->SetCaption(AnsiToWide("Item " + std::to_string(i)));
  // Closes the bracket opened before the loop; the two calls must stay paired, and the form is
  // written only after it.
  groups->EndChanges(true);
  std::string text = WriteComponentText(form);
  TObject::Free(form);
  return text;
}

void BM_ListFloorCopy(benchmark::State& state) {
  const std::string text = ListForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Adds a bytes-per-second figure to the items-per-second one.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ListFloorCopy)->Apply(Sizes);

void BM_ListFloorLines(benchmark::State& state) {
  const std::string text = ListForm(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lines = SplitLines(text);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListFloorLines)->Apply(Sizes);

// With session set, unknown content is kept and the document is handed to the reader; otherwise
// the reader gets neither. Both ways construct a document in each pass, so that cost is common to
// the two figures.
void ReadList(benchmark::State& state, bool session) {
  const std::string text = ListForm(static_cast<int>(state.range(0)));
  TReadOptions options;
  options.KeepUnknown = session;
  for (auto _ : state) {
    auto* form = New<TBenchForm>();
    TFormDocument doc;
    if (session)
      ReadComponentText(text, form, options, doc);
    else
      ReadComponentText(text, form, options);
    state.PauseTiming();
    TObject::Free(form);
    // The document's destructor runs at the end of the pass, after timing has resumed, so its
    // contents are released here while the clock is stopped.
    doc.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_ListRead(benchmark::State& state) {
  ReadList(state, false);
}
BENCHMARK(BM_ListRead)->Apply(Sizes);
void BM_ListReadSession(benchmark::State& state) {
  ReadList(state, true);
}
BENCHMARK(BM_ListReadSession)->Apply(Sizes);

// The form is read once, before the timing, and the same form is then written in each pass.
// Without session the document stays empty, as the reader never receives it, but the writer is
// still given it.
void WriteList(benchmark::State& state, bool session) {
  const std::string text = ListForm(static_cast<int>(state.range(0)));
  TReadOptions options;
  options.KeepUnknown = session;
  auto* form = New<TBenchForm>();
  TFormDocument doc;
  if (session)
    ReadComponentText(text, form, options, doc);
  else
    ReadComponentText(text, form, options);
  for (auto _ : state) {
    std::string out = WriteComponentText(form, doc);
    benchmark::DoNotOptimize(out.data());
    // The round trip must give the text back byte for byte. The comparison runs inside the timing,
    // so the figure includes it.
    if (out != text) state.SkipWithError("the written form differs from the one read");
  }
  TObject::Free(form);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_ListWrite(benchmark::State& state) {
  WriteList(state, false);
}
BENCHMARK(BM_ListWrite)->Apply(Sizes);
void BM_ListWriteSession(benchmark::State& state) {
  WriteList(state, true);
}
BENCHMARK(BM_ListWriteSession)->Apply(Sizes);

}  // namespace
