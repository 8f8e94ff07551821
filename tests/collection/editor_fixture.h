// The IDE with both packages loaded, one form under design holding list views, and the
// collection editor reached as the IDE reaches it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "design/designeditors.h"
#include "ide.h"

namespace testsupport {

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The collection property editor and the component editor are the ones the package's
    // Register made.
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    designer = &ide.designers().Open("Form1");
    ide.inspector().SetDesigner(AsIntf<IDesigner>(designer));
    listview = designer->Add<TLumoListview>("LumoListview1");
    ide.desktop().ProcessMessages();
  }

  // Adds n items captioned "<prefix>0", "<prefix>1", ...
  static void Fill(TLumoCollection* c, int n, const std::string& prefix = "Item") {
    for (int i = 0; i < n; ++i)
      c->Add(nullptr)->SetCaption(AnsiToWide(prefix + std::to_string(c->GetCount() - 1)));
  }

  void Select(const std::vector<TPersistent*>& objects) {
    IntfPtr<IDesignerSelections> list = CreateSelectionList();
    for (TPersistent* p : objects) list->Add(p);
    designer->SetSelections(list.get());
  }

  // Opens the window on a collection of the list view with the list view selected, as the
  // inspector's ellipsis would; returns it (null when none opened).
  TFormLumoCollectionEditor* Open(TLumoCollection* collection, TPersistent* selected = nullptr) {
    Select({selected ? selected : static_cast<TPersistent*>(listview)});
    ShowLumoCollectionEditor(designer, collection);
    return WindowOn(collection);
  }

  static TFormLumoCollectionEditor* WindowOn(TLumoCollection* collection) {
    TForm* form = nullptr;
    if (!EditorList->CollectionRegistered(collection, form)) return nullptr;
    return ObjectAs<TFormLumoCollectionEditor>(form);
  }

  static std::vector<std::string> Rows(TFormLumoCollectionEditor* w) {
    std::vector<std::string> out;
    for (int i = 0; i < w->ListView1->Items()->Count(); ++i)
      out.push_back(w->ListView1->Items()->Item(i)->Caption());
    return out;
  }
  static std::vector<int> SelectedRows(TFormLumoCollectionEditor* w) {
    std::vector<int> out;
    for (int i = 0; i < w->ListView1->Items()->Count(); ++i)
      if (w->ListView1->Items()->Item(i)->Selected()) out.push_back(i);
    return out;
  }
  // The user ctrl-clicks the rows.
  static void ClickRows(TFormLumoCollectionEditor* w, const std::vector<int>& rows) {
    for (int r : rows) w->ListView1->Items()->Item(r)->SetSelected(true);
  }
  static std::vector<std::string> Captions(TLumoCollection* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->GetCount(); ++i) out.push_back(WideToAnsi(c->GetItem(i)->Caption()));
    return out;
  }
  int OpenWindows() const {
    int n = 0;
    for (int i = 0; i < Application->ComponentCount(); ++i)
      if (ObjectIs<TFormLumoCollectionEditor>(Application->Components(i))) ++n;
    return n;
  }

  host::Ide ide;
  host::FormDesigner* designer = nullptr;
  TLumoListview* listview = nullptr;
};

}  // namespace testsupport
