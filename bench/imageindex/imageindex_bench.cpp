// What the inspector pays for the image-index editor on every paint: one GetValues and one
// row paint for a selection of N components whose image list sits four owners up. Nothing
// is cached, so each figure is the whole lookup through the selection, the owner chains and
// the type information.
#include <benchmark/benchmark.h>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "editors/CVCommonImageIndexProperty.h"
#include "ide.h"
#include "vcl/imglist.h"

namespace {

class TBenchItem : public TComponent {
  DECLARE_CLASS(TBenchItem, TComponent)
 public:
  using TComponent::TComponent;
  TBenchItem() = default;
  // Must stay a valid index into the scene's image list, which holds 16 pictures (0 to 15), as
  // BM_EditorPaintRow expects a picture in the row.
  TCommonImageIndexInteger ImageIndex = 1;
  int Tag = 0;
  std::string Caption;
};
// The one class of the scene that publishes an image list; the plain owners between it and the
// selection have none to offer.
class TBenchHolder : public TBenchItem {
  DECLARE_CLASS(TBenchHolder, TBenchItem)
 public:
  using TBenchItem::TBenchItem;
  TBenchHolder() = default;
  TImageList* Images = nullptr;
};
constinit const TPropInfo kItemProps[] = {
    Published<&TBenchItem::Tag, &TBenchItem::Tag>("Tag"),
    Published<&TBenchItem::Caption, &TBenchItem::Caption>("Caption"),
    PublishedImageIndex<&TBenchItem::ImageIndex, &TBenchItem::ImageIndex>("ImageIndex"),
};
// Lists only what the holder adds to TBenchItem's properties.
constinit const TPropInfo kHolderProps[] = {
    Published<&TBenchHolder::Images, &TBenchHolder::Images>("Images"),
};
IMPLEMENT_CLASS_PROPS(TBenchItem, kItemProps);
IMPLEMENT_CLASS_PROPS(TBenchHolder, kHolderProps);

// Answers only what is asked about the root and the selection; calls that would change either, or
// report a change, do nothing, so the scene stays the same from pass to pass.
class TBenchDesigner : public TImplements<TInterfacedObject, IDesigner> {
  DECLARE_CLASS(TBenchDesigner, TInterfacedObject)
 public:
  TComponent* Root = nullptr;
  // Borrowed pointers: the components belong to the root's owner tree and are freed with it.
  std::vector<TPersistent*> Selection;
  void Modified() override {}
  TComponent* GetRoot() override { return Root; }
  void GetSelections(IDesignerSelections* list) override {
    for (TPersistent* p : Selection) list->Add(p);
  }
  void SetSelections(IDesignerSelections*) override {}
  void SelectComponent(TPersistent*) override {}
  void ClearSelection() override {}
  void ModalEdit(char, IActivatable*) override {}
  bool IsComponentOfRoot(TPersistent*) override { return true; }
};
IMPLEMENT_CLASS(TBenchDesigner);

// An IDE with the packages loaded and a form: holder (with the image list) > three plain
// owners > N selected items.
struct Scene {
  // From a selected item the way up passes three plain TBenchItem owners and reaches the holder as
  // the fourth, whatever the count.
  explicit Scene(int count) {
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    root = new TComponent();
    auto* holder = new TBenchHolder(root);
    // Owned by the root, not by the holder: the Images property alone ties it to the chain above
    // the items.
    holder->Images = new TImageList(root);
    for (int i = 0; i < 16; ++i) holder->Images->AddFilled(0xFF000000u + static_cast<unsigned>(i));
    TComponent* owner = holder;
    // Each new item is owned by the one before, which makes a chain and not three siblings.
    for (int i = 0; i < 3; ++i) owner = new TBenchItem(owner);
    auto* d = New<TBenchDesigner>();
    designer = AsIntf<IDesigner>(d);
    d->Root = root;
    for (int i = 0; i < count; ++i) d->Selection.push_back(new TBenchItem(owner));
    // Comes last, so the inspector meets a designer whose root and selection are already filled
    // in.
    ide.inspector().SetDesigner(designer);
  }
  ~Scene() {
    // The inspector lets go of the designer before the components in its selection are freed.
    // Freeing the root then takes the holder, the chain, the items and the image list with it.
    ide.inspector().SetDesigner(nullptr);
    TObject::Free(root);
  }
  // The caller's hold keeps the editor alive; the plain pointer returned is good only as long as
  // hold is.
  TCommonImageIndexProperty* Editor(IntfPtr<TPropertyEditor>& hold) {
    hold = ide.inspector().MakeEditor("ImageIndex");
    return ObjectAs<TCommonImageIndexProperty>(hold.get());
  }

  // Declared first and so destroyed last, after the designer reference has been released.
  host::Ide ide;
  TComponent* root = nullptr;
  IntfPtr<IDesigner> designer;
};

// The editor is made once, before the timing, so reading the selection and making the editor are
// left out here; BM_InspectorValues includes both.
void BM_EditorGetValues(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  IntfPtr<TPropertyEditor> hold;
  TCommonImageIndexProperty* editor = scene.Editor(hold);
  for (auto _ : state) {
    int n = 0;
    editor->GetValues([&](const std::string&) { ++n; });
    benchmark::DoNotOptimize(n);
  }
}

void BM_EditorPaintRow(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  IntfPtr<TPropertyEditor> hold;
  TCommonImageIndexProperty* editor = scene.Editor(hold);
  TCanvas canvas;
  for (auto _ : state) {
    // Keeps recorded calls from piling up over the passes, so the check after the loop counts
    // those of the last paint alone.
    canvas.ClearCalls();
    editor->PropDrawValue(&canvas, Rect(80, 0, 200, 18), false);
  }
  if (canvas.Calls().size() != 3) state.SkipWithError("the row was not painted with its picture");
}

// The inspector's whole query: read the selection, make the editor over it, then ask.
void BM_InspectorValues(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(scene.ide.inspector().Values("ImageIndex"));
}

void BM_InspectorPaintRow(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  TCanvas canvas;
  for (auto _ : state) {
    canvas.ClearCalls();
    // The value cell is the same rectangle as in BM_EditorPaintRow; the name cell to its left is
    // extra.
    scene.ide.inspector().DrawRow("ImageIndex", &canvas, Rect(0, 0, 80, 18), Rect(80, 0, 200, 18),
                                  false);
  }
}

// Runs at 1, 10, 100 and 1,000 selected items.
BENCHMARK(BM_EditorGetValues)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorPaintRow)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorValues)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectorPaintRow)->RangeMultiplier(10)->Range(1, 1000)->Unit(benchmark::kMicrosecond);

}  // namespace
