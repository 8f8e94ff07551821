/*
 * Describes the sample component, its collection item and the sample form to the streaming code.
 * Each table pairs a property name with its getter and, where the property can be assigned, its
 * setter, and the IMPLEMENT macros tie the tables to their classes. One static object registers
 * the component and form classes and the binary property during static initialisation, so a test
 * needs no setup call of its own.
 */
#include "form_test_classes.h"

namespace {
constexpr TTypeInfo kInt64Info{tkInt64, "Int64", TTypeData{}};
constexpr TTypeInfo kSampleOptionsInfo{tkSet, "TSampleOptions",
                                       TTypeData{0, 0, nullptr, TypeInfo<TSampleOption>()}};

const TPropInfo kItemProps[] = {
    Published<&TSampleItem::Caption, &TSampleItem::Caption>("Caption"),
    Published<&TSampleItem::Number, &TSampleItem::Number>("Number"),
};
// The writer follows this order, not the order of assignment. Lines, Font and Items have no setter
// because their contents are changed in place and the pointers stay put.
const TPropInfo kThingProps[] = {
    Published<&TSampleThing::Count, &TSampleThing::Count>("Count"),
    Published<&TSampleThing::Big, &TSampleThing::Big>("Big", &kInt64Info),
    PublishedColor<&TSampleThing::Color, &TSampleThing::Color>("Color"),
    Published<&TSampleThing::Align, &TSampleThing::Align>("Align"),
    Published<&TSampleThing::Flag, &TSampleThing::Flag>("Flag"),
    Published<&TSampleThing::Options, &TSampleThing::Options>("Options", &kSampleOptionsInfo),
    Published<&TSampleThing::Modes, &TSampleThing::Modes>("Modes", &kSampleOptionsInfo),
    Published<&TSampleThing::Caption, &TSampleThing::Caption>("Caption"),
    Published<&TSampleThing::Title, &TSampleThing::Title>("Title"),
    Published<&TSampleThing::Hint, &TSampleThing::Hint>("Hint"),
    Published<&TSampleThing::Lines>("Lines"),
    Published<&TSampleThing::Buddy, &TSampleThing::Buddy>("Buddy"),
    Published<&TSampleThing::OnClick, &TSampleThing::OnClick>("OnClick"),
    Published<&TSampleThing::Font>("Font"),
    Published<&TSampleThing::Items>("Items"),
};
const TPropInfo kFormProps[] = {
    Published<&TSampleForm::Clicks, &TSampleForm::Clicks>("Clicks"),
};
const TMethodEntry kFormMethods[] = {
    PublishedMethod<&TSampleForm::Clicked>("Clicked"),
};

struct Registration {
  Registration() {
    RegisterClass(ClassOf<TSampleThing>());
    RegisterClass(ClassOf<TSampleForm>());
    // Blob is absent from kThingProps and is reached only through these two functions. Their casts
    // are unchecked, so they fit only the class named here.
    RegisterBinaryProperty(
        ClassOf<TSampleThing>(),
        {"Blob", [](TObject* o) { return static_cast<TSampleThing*>(o)->Blob; },
         [](TObject* o, std::string_view b) { static_cast<TSampleThing*>(o)->Blob = b; }});
  }
} gRegistration;
}  // namespace

IMPLEMENT_CLASS_PROPS(TSampleItem, kItemProps);
IMPLEMENT_CLASS_PROPS(TSampleThing, kThingProps);
IMPLEMENT_CLASS_PROPS_METHODS(TSampleForm, kFormProps, kFormMethods);

TSampleThing::TSampleThing(TComponent* owner)
    : TComponent(owner),
      Lines(new TStringList),
      Font(new TFont),
      Items(new TCollection(this, TCollectionItemClass::Of<TSampleItem>())) {}

// Frees the three objects made in the constructor, in reverse order. Buddy only refers to another
// component and is left alone.
TSampleThing::~TSampleThing() {
  TObject::Free(Items);
  TObject::Free(Font);
  TObject::Free(Lines);
}
