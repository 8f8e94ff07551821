// The collection editor on large collections: each action of the window at 1,000, 10,000
// and 100,000 items, through the loaded package and the host's designer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "ide.h"

namespace {

// One IDE with the packages loaded, a designed form with a list view whose groups hold n
// items, and the editor window open on them.
struct Session {
  explicit Session(int n) {
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    designer = &ide.designers().Open("Form1");
    listview = designer->Add<TLumoListview>("LumoListview1");
    Fill(n);
    designer->SelectComponent(listview);
    ShowLumoCollectionEditor(designer, listview->Groups());
    TForm* form = nullptr;
    EditorList->CollectionRegistered(listview->Groups(), form);
    window = ObjectAs<TFormLumoCollectionEditor>(form);
    ide.desktop().ProcessMessages();
  }
  // Brings the collection back to n items and the list in step with it.
  void Fill(int n) {
    TLumoCollection* groups = listview->Groups();
    groups->BeginChanges(false);
    while (groups->GetCount() < n)
      groups->Add(nullptr)->SetCaption(AnsiToWide("Group " + std::to_string(groups->GetCount())));
    groups->EndChanges(true);
  }
  void Settle() {
    if (window) window->Rebuild();
    ide.desktop().ProcessMessages();
  }
  host::Ide ide;
  host::FormDesigner* designer = nullptr;
  TLumoListview* listview = nullptr;
  TFormLumoCollectionEditor* window = nullptr;
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// The floor: the least work any refill can do, each item's caption converted to 8-bit text
// into a vector of strings. Every other case is read against it at the same size.
void BM_Floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  TLumoCollection* groups = s.listview->Groups();
  for (auto _ : state) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) texts.push_back(WideToAnsi(groups->GetItem(i)->Caption()));
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Floor)->Apply(Sizes);

void BM_OpenRefill(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    s.window->Hide();
    state.ResumeTiming();
    s.window->Show();  // the refill
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenRefill)->Apply(Sizes);

void BM_AddOneItem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  for (auto _ : state) {
    s.window->ActionNewItemExecute(s.window);
    state.PauseTiming();
    s.listview->Groups()->Delete(n);
    s.Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddOneItem)->Apply(Sizes);

void BM_DeleteHalf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  for (auto _ : state) {
    state.PauseTiming();
    s.Fill(n);
    s.Settle();
    // Every other row selected, without handing each click's selection to the designer.
    TListItems* rows = s.window->ListView1->Items();
    s.window->FListUpdating = true;
    for (int i = 0; i < rows->Count(); i += 2) rows->Item(i)->SetSelected(true);
    s.window->FListUpdating = false;
    state.ResumeTiming();
    s.window->ActionDeleteItemExecute(s.window);
  }
}
BENCHMARK(BM_DeleteHalf)->Apply(Sizes);

void BM_MoveOneRow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  s.window->ListView1->Items()->Item(n / 2)->SetSelected(true);
  bool up = true;
  for (auto _ : state) {
    if (up)
      s.window->ActionUpItemExecute(s.window);
    else
      s.window->ActionDownItemExecute(s.window);
    up = !up;
  }
}
BENCHMARK(BM_MoveOneRow)->Apply(Sizes);

void BM_SelectAllRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  for (auto _ : state) {
    s.window->ListView1->SelectAll();  // the designer receives every item
    state.PauseTiming();
    if (static_cast<int>(s.designer->Selection().size()) != n) state.SkipWithError("not all");
    s.window->ListView1->ClearSelection();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllRows)->Apply(Sizes);

void BM_RelabelThroughItemsModified(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  int round = 0;
  for (auto _ : state) {
    s.listview->Groups()->GetItem(n / 2)->SetCaption(
        AnsiToWide("Renamed " + std::to_string(++round)));
    s.designer->Modified();
    s.ide.desktop().ProcessMessages();
  }
}
BENCHMARK(BM_RelabelThroughItemsModified)->Apply(Sizes);

}  // namespace
