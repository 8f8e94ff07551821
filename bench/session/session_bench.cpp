// A form file whose list view holds 1,000 / 10,000 / 100,000 items: read and written as a
// design session reads and writes it, and a whole design session on it, driven gesture by
// gesture through DesignSession as a user drives it: open the file, open the list view's
// collection editor by double-click, select all rows, delete every other row (selected by
// index ranges, then the delete button), move one row up, save to another file.
//
// Figures are read against a floor measured in the same run (machines here are shared and
// move by 2x from run to run): converting the n item captions into a vector of 8-bit
// strings, the least work any refill can do. After the usual output the program prints each
// case and each session step as a multiple of the floor at the same size, and how much the
// 100,000 figure grew over the 10,000 one. Each case's best repetition counts; by default
// three, interleaved. Targets: reading and writing within 10x the floor, undo and redo of the
// delete within 3x (once a session in BM_Session, and many in turn in BM_UndoRedoDelete),
// nothing growing more than 12x for 10x the items, and a history of 100 item steps holding
// at most 50 MB beyond the form (BM_HistoryOf100Steps, printed after the table).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LumoListviewD10/LumoListview.h"
#include "ide.h"
#include "session/design_session.h"
#include "session/form_file.h"
#include "support/ratio_report.h"
#include "vcl/streaming.h"

namespace {

namespace fs = std::filesystem;
using host::session::DesignSession;
using host::session::Gesture;
using host::session::GestureKind;

const char* const kListView = "LumoListview1";

const fs::path& Folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("session-bench-" + std::to_string(::getpid()));
  return folder;
}

std::string ReadFile(const fs::path& file) {
  return host::session::ReadFileBytes(file).value_or(std::string());
}

// The form file of n items, written once per n: a form holding one list view
// whose groups are captioned "Item 0" to "Item n-1".
const fs::path& FormFile(int n) {
  static std::map<int, fs::path> files;
  auto [at, fresh] = files.try_emplace(n);
  if (!fresh) return at->second;
  fs::create_directories(Folder());
  at->second = Folder() / ("Items" + std::to_string(n) + ".dfm");
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  host::FormDesigner& designer = ide.designers().Open("Form1");
  TLumoCollection* groups = designer.Add<TLumoListview>(kListView)->Groups();
  groups->BeginChanges(false);
  for (int i = 0; i < n; ++i)
    groups->Add(nullptr)->SetCaption(AnsiToWide("Item " + std::to_string(i)));
  groups->EndChanges(true);
  host::session::WriteFileAtomically(
      at->second, host::session::WriteFormText(designer.Root(), TFormDocument()));
  ide.designers().Close(designer);
  return at->second;
}

// The form of the file, read as a session reads it into doc. The packages are loaded.
TCustomForm* ReadForm(const fs::path& file, TFormDocument& doc) {
  auto* root = static_cast<TCustomForm*>(GetClass("TForm")->Factory());
  host::session::ReadFormText(ReadFile(file), root, file.string(), doc);
  return root;
}

TLumoCollection* GroupsOf(TCustomForm* root) {
  return ObjectAs<TLumoListview>(root->FindComponent(kListView))->Groups();
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// The floor: each item's caption converted to 8-bit text (bench::CaptionFloor). Every other
// case is read against it at the same size.
void BM_Floor(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path& file = FormFile(n);
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  TFormDocument doc;
  TCustomForm* root = ReadForm(file, doc);
  TLumoCollection* groups = GroupsOf(root);
  if (groups->GetCount() != n) state.SkipWithError("the file holds another number of items");
  const std::vector<std::u16string> captions = bench::FloorCaptions(groups, n);
  for (auto _ : state) bench::CaptionFloor(captions);
  TObject::Free(root);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Floor)->Apply(Sizes);

// Reading the file as a session does: its bytes, then the reader keeping what it does not
// know (the form freed outside the timing).
void BM_Read(benchmark::State& state) {
  const fs::path& file = FormFile(static_cast<int>(state.range(0)));
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  for (auto _ : state) {
    TFormDocument doc;
    TCustomForm* root = ReadForm(file, doc);
    state.PauseTiming();
    TObject::Free(root);
    doc.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Read)->Apply(Sizes);

// The writer: the form as the text of a form file.
void BM_Write(benchmark::State& state) {
  const fs::path& file = FormFile(static_cast<int>(state.range(0)));
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  TFormDocument doc;
  TCustomForm* root = ReadForm(file, doc);
  for (auto _ : state) {
    std::string text = host::session::WriteFormText(root, doc);
    benchmark::DoNotOptimize(text.data());
  }
  TObject::Free(root);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Write)->Apply(Sizes);

// The writer and the atomic replace of a file (written, flushed to disk, renamed).
void BM_WriteFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path& file = FormFile(n);
  const fs::path target = Folder() / ("Written" + std::to_string(n) + ".dfm");
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  TFormDocument doc;
  TCustomForm* root = ReadForm(file, doc);
  for (auto _ : state)
    host::session::WriteFileAtomically(target, host::session::WriteFormText(root, doc));
  TObject::Free(root);
  fs::remove(target);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFile)->Apply(Sizes);

// --- a whole design session ---------------------------------------------------------------

Gesture Make(GestureKind kind) {
  Gesture g;
  g.Kind = kind;
  return g;
}

// The list view's double-click, which opens its collection editor.
Gesture OpenEditor() {
  Gesture g = Make(GestureKind::DoubleClick);
  g.Names = {kListView};
  return g;
}

// The rows 0, 2, 4, ... of n selected in the editor window, each as a range of its own.
Gesture SelectEveryOther(int n) {
  Gesture g = Make(GestureKind::EditorSelect);
  for (int row = 0; row < n; row += 2) g.Rows.Ranges.push_back({row, row});
  return g;
}

// A session on the file of n items whose collection editor shows the n rows with every
// other one selected.
void ShowEveryOtherSelected(DesignSession& session, int n) {
  session.Run(OpenEditor());
  session.Run(SelectEveryOther(n));
}

// The steps of one session, each timed on its own; the counters carry each step's time per
// session in seconds, the benchmark's own time is the whole session (open to save).
// Deleting every other row is "select even" and "delete" (the rows 0, 2, 4, ... as one range
// each, then the editor's delete button); moving one row is "pick row" and "move up".
constexpr const char* kSteps[] = {"open",    "editor",      "select all",  "select even",
                                  "delete",  "undo delete", "redo delete", "pick row",
                                  "move up", "save"};
struct Step {
  const char* Counter;
  double Seconds = 0;
};

void BM_Session(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const fs::path& file = FormFile(n);
  const fs::path saved = Folder() / ("Saved" + std::to_string(n) + ".dfm");
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);

  const Gesture dblclick = OpenEditor();
  Gesture selectAll = Make(GestureKind::EditorSelect);
  selectAll.Rows.All = true;
  const Gesture selectEveryOther = SelectEveryOther(n);
  Gesture selectOne = Make(GestureKind::EditorSelect);
  selectOne.Rows.Ranges.push_back({n / 4, n / 4});  // a row in the middle of what is left
  Gesture save = Make(GestureKind::Save);
  save.Text = saved.string();

  std::vector<Step> steps;
  for (const char* name : kSteps) steps.push_back({name});
  double history = 0;
  using Clock = std::chrono::steady_clock;
  auto timed = [](Step& step, auto&& work) {
    const auto start = Clock::now();
    work();
    step.Seconds += std::chrono::duration<double>(Clock::now() - start).count();
  };
  for (auto _ : state) {
    std::optional<DesignSession> session;
    timed(steps[0], [&] { session.emplace(ide, file); });
    timed(steps[1], [&] { session->Run(dblclick); });
    timed(steps[2], [&] { session->Run(selectAll); });
    timed(steps[3], [&] { session->Run(selectEveryOther); });
    timed(steps[4], [&] { session->Run(Make(GestureKind::EditorDelete)); });
    timed(steps[5], [&] { session->Run(Make(GestureKind::Undo)); });
    timed(steps[6], [&] { session->Run(Make(GestureKind::Redo)); });
    timed(steps[7], [&] { session->Run(selectOne); });
    timed(steps[8], [&] { session->Run(Make(GestureKind::EditorUp)); });
    timed(steps[9], [&] { session->Run(save); });
    state.PauseTiming();
    history = static_cast<double>(session->HistoryBytes());
    state.ResumeTiming();
    state.PauseTiming();
    if (session->State().Editors.at(0).Rows.size() != static_cast<std::size_t>(n / 2))
      state.SkipWithError("the session did not delete every other row");
    session.reset();
    fs::remove(saved);
    state.ResumeTiming();
  }
  for (const Step& step : steps)
    state.counters[step.Counter] =
        benchmark::Counter(step.Seconds, benchmark::Counter::kAvgIterations);
  state.counters["delete every other"] =
      benchmark::Counter(steps[3].Seconds + steps[4].Seconds, benchmark::Counter::kAvgIterations);
  state.counters["move one row"] =
      benchmark::Counter(steps[7].Seconds + steps[8].Seconds, benchmark::Counter::kAvgIterations);
  // The form text the undo history holds at the end (the delete, undone and redone, and the
  // move: three texts of the list view, shared between the steps), in MB.
  state.counters["history MB"] = history / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Session)->Apply(Sizes);

// Undo and redo of the delete of every other row, in turn, on one session: many of each
// rather than the one of a BM_Session iteration, so that their figures hold still and a
// profile of the program shows them alone. Counters: each one's time, in seconds; the
// benchmark's own time is the pair.
void BM_UndoRedoDelete(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  DesignSession session(ide, FormFile(n));
  ShowEveryOtherSelected(session, n);
  session.Run(Make(GestureKind::EditorDelete));
  Step undo{"undo, in turn"}, redo{"redo, in turn"};
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto start = Clock::now();
    session.Run(Make(GestureKind::Undo));
    auto between = Clock::now();
    session.Run(Make(GestureKind::Redo));
    undo.Seconds += std::chrono::duration<double>(between - start).count();
    redo.Seconds += std::chrono::duration<double>(Clock::now() - between).count();
  }
  if (session.State().Editors.at(0).Rows.size() != static_cast<std::size_t>(n / 2))
    state.SkipWithError("the session did not delete every other row");
  for (const Step& step : {undo, redo})
    state.counters[step.Counter] =
        benchmark::Counter(step.Seconds, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UndoRedoDelete)->Apply(Sizes);

// --- the session's own cost of a gesture --------------------------------------------------

// `inspect` in a session whose collection editor shows the n rows with every other one
// selected (the inspector on n/2 items): the gesture changes nothing and hands back the
// inspector's rows, so its time is what the session itself pays per gesture at that size,
// the state taken before and after and the two compared. Target: under the floor.
void BM_GestureOnHalfSelected(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  DesignSession session(ide, FormFile(n));
  ShowEveryOtherSelected(session, n);
  const Gesture inspect = Make(GestureKind::Inspect);
  for (auto _ : state) benchmark::DoNotOptimize(session.Run(inspect).Rows.data());
  if (session.State().Selection.size() != static_cast<std::size_t>((n + 1) / 2))
    state.SkipWithError("the session does not hold every other row selected");
}
BENCHMARK(BM_GestureOnHalfSelected)->Apply(Sizes);

// --- one gesture on a form of many components --------------------------------------------

// The form file of n list views side by side, written once per n.
const fs::path& ComponentsFile(int n) {
  static std::map<int, fs::path> files;
  auto [at, fresh] = files.try_emplace(n);
  if (!fresh) return at->second;
  fs::create_directories(Folder());
  at->second = Folder() / ("Components" + std::to_string(n) + ".dfm");
  std::string text = "object Form1: TForm\r\n  Caption = 'Form1'\r\n";
  for (int i = 1; i <= n; ++i)
    text += "  object LumoListview" + std::to_string(i) +
            ": TLumoListview\r\n    Left = " + std::to_string(i % 500) + "\r\n  end\r\n";
  text += "end\r\n";
  host::session::WriteFileAtomically(at->second, text);
  return at->second;
}

// `select Form1` in a session on a form of n components, one list view selected before
// each (outside the timing): a gesture pays for what it changes, the selection and the
// inspector, not for every pair of components.
void BM_SelectFormAmongComponents(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  DesignSession session(ide, ComponentsFile(n));
  Gesture form = Make(GestureKind::Select);
  form.Names = {"Form1"};
  Gesture other = Make(GestureKind::Select);
  other.Names = {"LumoListview" + std::to_string(n / 2)};
  for (auto _ : state) {
    state.PauseTiming();
    session.Run(other);
    state.ResumeTiming();
    session.Run(form);
  }
  if (session.State().Components.size() != static_cast<std::size_t>(n) + 1)
    state.SkipWithError("the session holds another number of components");
}
BENCHMARK(BM_SelectFormAmongComponents)->Apply(Sizes);

// --- memory over a long session ---------------------------------------------------------

// The bytes malloc has handed out and not had back.
double HeapBytesInUse() {
  return static_cast<double>(mallinfo2().uordblks);
}

// The process's resident memory in KiB, from /proc/self/statm (its second field, in pages).
double ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

// 100,000 editor gestures in one session (add a row, select it, delete it, over and over,
// in the collection editor of a list view with 100 items). Memory is flat when
// heap_growth_per_gesture (bytes, between gestures 10,000 and 100,000) is near 0 and the
// figures after 1,000, 10,000 and 100,000 gestures are alike.
void BM_MemoryOverEditorGestures(benchmark::State& state) {
  for (auto _ : state) {
    host::Ide ide;
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    DesignSession session(ide, FormFile(100));
    session.Run(OpenEditor());
    Gesture pick = Make(GestureKind::EditorSelect);
    pick.Rows.Ranges.push_back({100, 100});
    const Gesture cycle[] = {Make(GestureKind::EditorAdd), pick, Make(GestureKind::EditorDelete)};
    double heapAt10000 = 0;
    for (int gesture = 1; gesture <= 100000; ++gesture) {
      session.Run(cycle[gesture % 3 == 1 ? 0 : gesture % 3 == 2 ? 1 : 2]);
      if (gesture == 1000 || gesture == 10000 || gesture == 100000) {
        const std::string at = std::to_string(gesture);
        state.counters["heap_" + at + "_bytes"] = HeapBytesInUse();
        state.counters["rss_" + at + "_kib"] = ResidentKiB();
      }
      if (gesture == 10000) heapAt10000 = HeapBytesInUse();
    }
    state.counters["heap_growth_per_gesture"] = (HeapBytesInUse() - heapAt10000) / 90000.0;
    state.counters["desktop_events_kept"] = static_cast<double>(ide.desktop().Events().size());
  }
}
BENCHMARK(BM_MemoryOverEditorGestures)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- the history of a long session -----------------------------------------------------

// A history of 100 item steps on the 100,000-item form: its rows taken as 100 blocks of
// 1,000, each step deletes every other row of one block (rows selected one by one, then the
// delete button), so that the 100 steps together delete half the items, 500 a step, each
// step of the size a person's delete of a screenful or two has. Reported: the bytes the
// history says it holds (history_bytes), the heap malloc has handed out more after the
// steps than before (heap_growth_bytes: the history, less the memory of the 50,000 items
// deleted, which goes back to the item heap, not to malloc), and the process's resident
// growth (rss_growth_kib). Then every step undone, then redone: their time per step.
void BM_HistoryOf100Steps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kSteps = 100;
  const int block = n / kSteps;
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  for (auto _ : state) {
    state.PauseTiming();
    DesignSession session(ide, FormFile(n));
    session.Run(OpenEditor());
    std::vector<Gesture> selects;
    for (int step = 0; step < kSteps; ++step) {
      Gesture pick = Make(GestureKind::EditorSelect);
      // The blocks before this one are halved already.
      const int first = step * (block / 2);
      for (int row = first; row < first + block; row += 2) pick.Rows.Ranges.push_back({row, row});
      selects.push_back(std::move(pick));
    }
    const Gesture del = Make(GestureKind::EditorDelete);
    const double heapBefore = HeapBytesInUse();
    const double rssBefore = ResidentKiB();
    state.ResumeTiming();
    for (const Gesture& pick : selects) {
      session.Run(pick);
      session.Run(del);
    }
    state.PauseTiming();
    state.counters["history_bytes"] = static_cast<double>(session.HistoryBytes());
    state.counters["heap_growth_bytes"] = HeapBytesInUse() - heapBefore;
    state.counters["rss_growth_kib"] = ResidentKiB() - rssBefore;
    if (session.UndoSteps() != kSteps ||
        session.State().Editors.at(0).Rows.size() != static_cast<std::size_t>(n - n / 2))
      state.SkipWithError("the steps did not delete every other row of each block");
    using Clock = std::chrono::steady_clock;
    const auto undoStart = Clock::now();
    for (int step = 0; step < kSteps; ++step) session.Run(Make(GestureKind::Undo));
    const auto redoStart = Clock::now();
    for (int step = 0; step < kSteps; ++step) session.Run(Make(GestureKind::Redo));
    const auto end = Clock::now();
    state.counters["undo_ms_per_step"] =
        std::chrono::duration<double, std::milli>(redoStart - undoStart).count() / kSteps;
    state.counters["redo_ms_per_step"] =
        std::chrono::duration<double, std::milli>(end - redoStart).count() / kSteps;
    if (session.State().Editors.at(0).Rows.size() != static_cast<std::size_t>(n - n / 2))
      state.SkipWithError("undo and redo did not give the rows back");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HistoryOf100Steps)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The console output, then the table of multiples of the floor: every case, then each step
// of the session.
class TFloorTable : public bench::FloorReport {
  void Take(const Run& run, const std::string& name, long size) override {
    if (name == "BM_HistoryOf100Steps") {
      FHistory = run.counters;
      FHistorySize = size;
      return;
    }
    FloorReport::Take(run, name, size);
    if (name != "BM_Session" && name != "BM_UndoRedoDelete") return;
    // Counters hold seconds per session; the table reads milliseconds.
    for (const auto& [counter, value] : run.counters)
      if (counter != "items_per_second" && counter != "history MB")
        Keep("  " + counter, size, value * 1e3);
  }

  void Print() override {
    const std::vector<long> sizes = Sizes();
    Table("\n%-22s", "ms");
    for (long size : sizes) Table("%10ld", size);
    Table("   %-16s", "times the floor");
    for (long size : sizes) Table("%9ld", size);
    Table("%9s  %s\n", "growth", "targets");
    for (const std::string& name : Order()) {
      if (!Ran(name)) continue;
      Table("%-22s", name.c_str());
      for (long size : sizes) {
        if (auto best = Best(name, size))
          Table("%10.3f", *best);
        else
          Table("%10s", "-");
      }
      Table("   %-16s", "");
      if (name == bench::kFloor) {
        Table("\n");
        continue;
      }
      const bool readWrite = name == "BM_Read" || name == "BM_Write";
      // Undo and redo of the delete cost what it changed: within 3x at the largest size.
      const bool undoRedo = name == "  undo delete" || name == "  redo delete" ||
                            name == "  undo, in turn" || name == "  redo, in turn";
      // The session's own cost of a gesture: under the floor at the largest size.
      const bool overhead = name == "BM_GestureOnHalfSelected";
      // A form of n components has no items: only its growth is read.
      const bool components = name == "BM_SelectFormAmongComponents";
      bool within = true;
      for (long size : sizes) {
        auto ratio = components ? std::nullopt : Ratio(name, size);
        if (!ratio) {
          Table("%9s", "-");
          continue;
        }
        if (readWrite && size == sizes.back()) within = within && *ratio <= 10.0;
        if (undoRedo && size == sizes.back()) within = within && *ratio <= 3.0;
        if (overhead && size == sizes.back()) within = within && *ratio < 1.0;
        Table("%8.1fx", *ratio);
      }
      if (auto growth = Growth(name)) {
        within = within && *growth <= bench::kGrowthLimit;
        Table("%8.1fx", *growth);
      } else {
        Table("%9s", "-");
      }
      Table("  %s (%sgrowth <= %.0fx)\n", within ? "met" : "MISSED",
            readWrite  ? "<= 10x, "
            : undoRedo ? "<= 3x, "
            : overhead ? "< 1x, "
                       : "",
            bench::kGrowthLimit);
    }
    if (!FHistory.empty()) {
      const double held = FHistory["history_bytes"].value / 1e6;
      const double resident = FHistory["rss_growth_kib"].value * 1024 / 1e6;
      Table(
          "\nhistory of 100 item steps at %ld items (500 items deleted a step): holds %.1f MB, "
          "heap +%.1f MB, resident +%.1f MB: %s (<= 50 MB); undo %.3f ms, redo %.3f ms a step\n",
          FHistorySize, held, FHistory["heap_growth_bytes"].value / 1e6, resident,
          std::max(held, resident) <= 50.0 ? "met" : "MISSED", FHistory["undo_ms_per_step"].value,
          FHistory["redo_ms_per_step"].value);
    }
  }
  benchmark::UserCounters FHistory;
  long FHistorySize = 0;

  static std::vector<std::string> Order() {
    std::vector<std::string> order = {bench::kFloor,
                                      "BM_Read",
                                      "BM_Write",
                                      "BM_WriteFile",
                                      "BM_Session",
                                      "BM_SelectFormAmongComponents",
                                      "BM_GestureOnHalfSelected"};
    for (const char* step : kSteps) order.push_back(std::string("  ") + step);
    order.push_back("  delete every other");
    order.push_back("  move one row");
    order.push_back("BM_UndoRedoDelete");
    order.push_back("  undo, in turn");
    order.push_back("  redo, in turn");
    return order;
  }
};

}  // namespace

int main(int argc, char** argv) {
  TFloorTable table;
  const int code = bench::RunWithReport(argc, argv, table);
  fs::remove_all(Folder());
  return code;
}
