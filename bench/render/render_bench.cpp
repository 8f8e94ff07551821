// Pictures of windows on large collections: the editor window's picture and the designed
// form's (its list view painting itself) at 10 items (the floor: every row in view) and at
// 1,000, 10,000 and 100,000 items. Only the rows in view are drawn, so the figures should
// stay within a small factor of the floor whatever the size.
#include <benchmark/benchmark.h>

#include <string>

#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "ide.h"
#include "render/render.h"

namespace {

struct Session {
  explicit Session(int n) {
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    designer = &ide.designers().Open("Form1");
    designer->Root()->SetBounds(0, 0, 400, 300);
    listview = designer->Add<TLumoListview>("LumoListview1");
    TLumoCollection* groups = listview->Groups();
    groups->BeginChanges(false);
    for (int i = 0; i < n; ++i)
      groups->Add(nullptr)->SetCaption(AnsiToWide("Group " + std::to_string(i)));
    groups->EndChanges(true);
    designer->SelectComponent(listview);
    ShowLumoCollectionEditor(designer, groups);
    TForm* form = nullptr;
    EditorList->CollectionRegistered(groups, form);
    window = ObjectAs<TFormLumoCollectionEditor>(form);
    ide.desktop().ProcessMessages();
    for (int i = 0; i < n; i += 3) window->ListView1->Items()->Item(i)->SetSelected(true);
  }
  host::Ide ide;
  host::FormDesigner* designer = nullptr;
  TLumoListview* listview = nullptr;
  TFormLumoCollectionEditor* window = nullptr;
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void BM_EditorWindowPng(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  host::render::FormOptions options;
  options.TopRow = static_cast<int>(state.range(0)) / 2;
  for (auto _ : state) {
    std::string png = host::render::RenderForm(s.window, options).Png();
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EditorWindowPng)->Apply(Sizes);

void BM_DesignedFormPng(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  auto* form = static_cast<TCustomForm*>(s.designer->Root());
  for (auto _ : state) {
    std::string png = host::render::RenderForm(form).Png();
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_DesignedFormPng)->Apply(Sizes);

void BM_EditorWindowSvg(benchmark::State& state) {
  Session s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string svg = host::render::RenderForm(s.window).Svg();
    benchmark::DoNotOptimize(svg.data());
  }
}
BENCHMARK(BM_EditorWindowSvg)->Apply(Sizes);

}  // namespace
