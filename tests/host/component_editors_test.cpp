// The registry of component editors and its lookup rule: the nearest registered class
// wins, and of equal ones the later registration.
#include <gtest/gtest.h>

#include "LumoListviewD10/LumoListview.h"
#include "ide.h"

namespace {

// The three editors add no behaviour. They exist to be told apart by class, which is what the test
// compares.
class TBandEditor : public TComponentEditor {
  DECLARE_CLASS(TBandEditor, TComponentEditor)
};
IMPLEMENT_CLASS(TBandEditor);
class TAnyListviewEditor : public TComponentEditor {
  DECLARE_CLASS(TAnyListviewEditor, TComponentEditor)
};
IMPLEMENT_CLASS(TAnyListviewEditor);
class TLateBandEditor : public TComponentEditor {
  DECLARE_CLASS(TLateBandEditor, TComponentEditor)
};
IMPLEMENT_CLASS(TLateBandEditor);

TEST(ComponentEditors, TheNearestRegisteredClassWinsAndTheLaterOfEqualOnes) {
  host::Ide ide;
  auto& reg = ide.registries().ComponentEditors;
  // The task band's own editor goes in first, so the later registration for TCustomLumoListview
  // must not displace it.
  RegisterComponentEditor(ClassOf<TLumoTaskBand>(), TComponentEditorClass::Of<TBandEditor>());
  RegisterComponentEditor(ClassOf<TCustomLumoListview>(),
                          TComponentEditorClass::Of<TAnyListviewEditor>());
  struct Case {
    TClass Component;
    TClass Editor;  // null: the default editor
  };
  const Case cases[] = {
      {ClassOf<TLumoTaskBand>(), ClassOf<TBandEditor>()},         // its own, registered first
      {ClassOf<TLumoListview>(), ClassOf<TAnyListviewEditor>()},  // its ancestor's
      {ClassOf<TCustomLumoListview>(), ClassOf<TAnyListviewEditor>()},
      {ClassOf<TLumoScrollButton>(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Component->Name);
    // The registry answers null when nothing registered applies, while GetComponentEditor falls
    // back to TDefaultEditor. Both answers are checked, hence the choice in the expectation below.
    EXPECT_EQ(reg.EditorClassFor(c.Component).get(), c.Editor);
    // Created through its class reference and given no owner here, so the loop frees it itself.
    TComponent* component = static_cast<TComponent*>(c.Component->Create());
    IntfPtr<IComponentEditor> editor = GetComponentEditor(component, nullptr);
    EXPECT_EQ(static_cast<TComponentEditor*>(editor.get())->ClassType(),
              c.Editor ? c.Editor : ClassOf<TDefaultEditor>());
    EXPECT_EQ(editor->GetComponent(), component);
    TObject::Free(component);
  }
  // Has to follow the loop, whose table still expects TBandEditor for this class. The second
  // registration of the same class then wins.
  RegisterComponentEditor(ClassOf<TLumoTaskBand>(), TComponentEditorClass::Of<TLateBandEditor>());
  EXPECT_EQ(reg.EditorClassFor(ClassOf<TLumoTaskBand>()).get(), ClassOf<TLateBandEditor>());
  // A null component class is refused with an exception instead of being registered.
  EXPECT_THROW(RegisterComponentEditor(nullptr, TComponentEditorClass::Of<TBandEditor>()),
               EInvalidOperation);
}

}  // namespace
