// The collection editor on large collections: each action of the window at 1,000, 10,000
// and 100,000 items, through the loaded package and the host's designer.
//
// Figures are read against a floor measured in the same run (machines here are shared and
// move by 2x from run to run): after the usual output the program prints each case's time
// as a multiple of the floor at the same size, and how much the 100,000 figure grew over
// the 10,000 one. Each case's best repetition counts; by default three, interleaved. Targets: the
// refill within 2x the floor, every other action within 3x, and no case growing more than 12x for
// 10x the items; the window's part of an undo of delete half (BM_PutHalfBack) is shown without
// a target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "ide.h"
#include "support/ratio_report.h"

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

// The floor: the least work any refill can do (bench::CaptionFloor). Every other case is
// read against it at the same size.
void BM_Floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  const std::vector<std::u16string> captions = bench::FloorCaptions(s.listview->Groups(), n);
  for (auto _ : state) bench::CaptionFloor(captions);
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

// The least the package's window does when a delete of every other item is taken back,
// which an undo of that delete in a design session cannot go below: the window shows the n/2
// items that stayed; the n/2 that went are put back at their places (outside the timing),
// the collection's change bracket closes and the window refills to n rows through its own
// handlers, then the rows put back are selected through the list as the session selects
// them, the window handing their items to the designer. No target of its own.
void BM_PutHalfBack(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Session s(n);
  TLumoCollection* groups = s.listview->Groups();
  std::vector<int> half;
  for (int i = 0; i < n; i += 2) half.push_back(i);
  TListView* list = s.window->ListView1;
  std::vector<TLumoCollectionItem*> out = groups->DetachItems(half);
  s.ide.desktop().ProcessMessages();
  for (auto _ : state) {
    state.PauseTiming();
    groups->BeginChanges(false);
    groups->InsertItems(out, half);
    state.ResumeTiming();
    groups->EndChanges(true);
    s.ide.desktop().ProcessMessages();  // the designer's ItemsModified: the refill
    list->SelectRows(half);
    state.PauseTiming();
    if (list->Items()->Count() != n || s.designer->Selection().size() != half.size())
      state.SkipWithError("not refilled and selected");
    list->ClearSelection();
    out = groups->DetachItems(half);
    s.ide.desktop().ProcessMessages();
    state.ResumeTiming();
  }
  for (TLumoCollectionItem* item : out) TObject::Free(item);
}
BENCHMARK(BM_PutHalfBack)->Apply(Sizes);

}  // namespace

namespace {

// The console output, then the table of multiples of the floor.
class TFloorTable : public bench::FloorReport {
  void Print() override {
    const std::vector<long> sizes = Sizes();
    Table("\n%-34s", "times the floor");
    for (long size : sizes) Table("%10ld", size);
    Table("%12s  %s\n", "growth", "targets");
    for (const std::string& name : Names()) {
      if (name == bench::kFloor) continue;
      Table("%-34s", name.c_str());
      // What an undo of the delete of half cannot go below: shown, not held to a target.
      const bool bound = name == "BM_PutHalfBack";
      const double limit = name == "BM_OpenRefill" ? 2.0 : 3.0;
      bool within = true;
      for (long size : sizes) {
        auto ratio = Ratio(name, size);
        if (!ratio) {
          Table("%10s", "-");
          continue;
        }
        if (size == sizes.back()) within = within && *ratio <= limit;
        Table("%9.2fx", *ratio);
      }
      if (auto growth = Growth(name)) {
        within = within && *growth <= bench::kGrowthLimit;
        Table("%11.1fx", *growth);
      } else {
        Table("%12s", "-");
      }
      if (bound)
        Table("  (the least an undo of delete half does; no target)\n");
      else
        Table("  %s (<= %.0fx, growth <= %.0fx)\n", within ? "met" : "MISSED", limit,
              bench::kGrowthLimit);
    }
    Table("floor:");
    for (long size : sizes) Table(" %ld items %.3f ms;", size, *Best(bench::kFloor, size));
    Table("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TFloorTable table;
  return bench::RunWithReport(argc, argv, table);
}
