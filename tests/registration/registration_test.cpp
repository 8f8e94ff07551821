// Register and the unit LumoListviewReg through the real packages: what the IDE holds
// after loading, the property categories, the translated input category, a Register cut
// short by a failing step, the gallery categories' life and the task-panel creator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LumoListviewD10/LumoListview.h"
#include "LumoListviewD10/LumoTaskPanelForm.h"
#include "design/registration.h"
#include "ide.h"
#include "reg/LumoListviewReg.h"
#include "rtl/sysutils.h"
#include "support/gallery_log.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::filesystem::path kBin = IDE_BIN_DIR;

std::vector<std::string> ClassNames(const host::PalettePage& page) {
  std::vector<std::string> out;
  for (const auto& e : page.Components) out.emplace_back(e.Class->Name);
  return out;
}

struct Loaded {
  explicit Loaded(host::IdeSettings settings = {}) : Ide(std::move(settings)) {
    Ide.LoadDefaultPackages(kBin);
  }
  host::Ide Ide;
  host::Registries& Reg() { return Ide.registries(); }
};

TEST(Register, PutsTheFourComponentsOnCorVantisWithTheirBitmaps) {
  Loaded ide;
  const auto* page = ide.Reg().Palette.FindPage("CorVantis");
  ASSERT_TRUE(page);
  EXPECT_THAT(ClassNames(*page), ElementsAre("TLumoListview", "TLumoTaskBand", "TLumoScrollButton",
                                             "TLumoTaskPanelBand"));
  for (const auto& e : page->Components) {
    ASSERT_TRUE(e.Bitmap) << e.Class->Name;
    // Named by the class name in upper case, exactly (the lookup ignores letter case).
    EXPECT_EQ(std::string(e.Bitmap->Name), UpperCase(e.Class->Name));
    EXPECT_EQ(e.Bitmap->Size, 1640u);
    // A device-independent bitmap: 40-byte header, 24 by 24, 8 bits, 256 colours.
    auto u32 = [&](int at) {
      const unsigned char* d = e.Bitmap->Data + at;
      return static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24);
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 24u);
    EXPECT_EQ(u32(8), 24u);
    EXPECT_EQ(e.Bitmap->Data[14], 8);
    EXPECT_EQ(u32(16), 0u);  // uncompressed
  }
}

TEST(Register, RegistersTheEditorsAndTheCustomModule) {
  Loaded ide;
  auto editorFor = [&](const char* type, TClass cls, const char* prop) -> std::string {
    for (const auto& r : ide.Reg().PropertyEditors.Registrations())
      if (std::string_view(r.PropertyType->Name) == type) {
        auto found = ide.Reg().PropertyEditors.Find(r.PropertyType, cls, prop);
        return found && found->EditorClass ? found->EditorClass.get()->Name : "";
      }
    return "";
  };
  for (TClass cls : {ClassOf<TLumoListview>(), ClassOf<TComponent>()}) {
    EXPECT_EQ(editorFor("TLumoCollection", cls, "Anything"), "TLumoCollectionEditor");
    EXPECT_EQ(editorFor("TCommonImageIndexInteger", cls, "ImageIndex"),
              "TCommonImageIndexProperty");
  }
  ASSERT_EQ(ide.Reg().CustomModules.Registrations().size(), 1u);
  EXPECT_EQ(ide.Reg().CustomModules.Find(ClassOf<TLumoTaskPanelForm>())->ModuleClass.get(),
            ClassOf<TCustomModule>());
}

struct ComponentEditorCase {
  TClass Class;
  const char* Editor;  // empty: none
};

TEST(Register, GivesTheComponentEditorToThreeClassesAndNotTheScrollButton) {
  Loaded ide;
  for (const ComponentEditorCase& c :
       {ComponentEditorCase{ClassOf<TLumoListview>(), "TLumoListviewEditor"},
        ComponentEditorCase{ClassOf<TLumoTaskPanelBand>(), "TLumoListviewEditor"},
        ComponentEditorCase{ClassOf<TLumoTaskBand>(), "TLumoListviewEditor"},
        ComponentEditorCase{ClassOf<TLumoScrollButton>(), ""}}) {
    auto editor = ide.Reg().ComponentEditors.EditorClassFor(c.Class);
    EXPECT_EQ(editor ? std::string(editor.get()->Name) : "", c.Editor) << c.Class->Name;
  }
}

TEST(Register, ListsTheFifteenCategoryRowsInOrder) {
  Loaded ide;
  struct Row {
    std::string Category;
    std::vector<std::string> Filters;
  };
  const std::vector<Row> expected = {
      {"Column Objects", {"OnColumn*"}},
      {"Item Objects", {"OnItem*"}},
      {"Group Objects", {"OnGroup*"}},
      {"Hint", {"*Hint*"}},
      {"OLE Drag Drop", {"*OLE*", "OnGetDragImage"}},
      {"OLE Drag Drop", {"*PaintInfo*"}},
      {"Clipboard", {"*Clipboard*"}},
      {"Header", {"*Header*"}},
      {"Paint and Drawing", {"OnAfterPaint", "OnPaintHeaderBkGnd", "OnPaintBkGnd"}},
      {"Header", {"Header*"}},
      {"View", {"OnViewChange"}},
      {"Input", {"OnDblClick"}},
      {"Auto", {"OnAuto*"}},
      {"Incremental Search", {"*Incremental*"}},
      {"ContextMenu", {"OnContextMenu*"}},
  };
  const auto& rows = ide.Reg().PropertyCategories.Rows();
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Category, expected[i].Category) << "row " << i + 1;
    EXPECT_EQ(rows[i].Filters, expected[i].Filters) << "row " << i + 1;
    EXPECT_EQ(rows[i].ComponentClass, ClassOf<TCustomLumoListview>());
  }
}

struct ListedCase {
  const char* Property;
  std::vector<std::string> Categories;
};

TEST(Register, CategoriesListTheListViewsProperties) {
  Loaded ide;
  const std::vector<ListedCase> cases = {
      {"OnPaintHeaderBkGnd", {"Header", "Paint and Drawing"}},
      {"OnPaintInfoTip", {"OLE Drag Drop"}},
      {"PaintInfo", {"OLE Drag Drop"}},
      {"OnGetDragImage", {"OLE Drag Drop"}},
      {"HeaderHeight", {"Header"}},  // row 10 adds nothing row 8 does not list
      {"OnDblClick", {"Input"}},
      {"OnItemClick", {"Item Objects"}},
      {"ShowHint", {"Hint"}},
      {"Caption", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ide.Reg().PropertyCategories.CategoriesOf(ClassOf<TLumoListview>(), c.Property),
              c.Categories)
        << c.Property;
    EXPECT_TRUE(
        ide.Reg().PropertyCategories.CategoriesOf(ClassOf<TComponent>(), c.Property).empty());
  }
}

TEST(Register, InputCategoryTakesTheIdesOwnTranslatedName) {
  host::IdeSettings german;
  german.ResourceLanguage = "de";
  Loaded ide(german);
  EXPECT_THAT(ide.Reg().PropertyCategories.CategoriesOf(ClassOf<TLumoListview>(), "OnDblClick"),
              ElementsAre("Eingabe"));
}

// Replaces every registration hook for its lifetime with one that records the call.
class RecordingHooks {
 public:
  std::vector<std::string> Calls;

  RecordingHooks() {
    FPropertyEditor = SetRegisterPropertyEditorHook(
        [this](PTypeInfo type, TClass cls, const std::string& name, TPropertyEditorClass editor) {
          Calls.push_back("property editor " + std::string(type->Name) + " " +
                          (cls ? cls->Name : "(any)") + " '" + name + "' " + editor.get()->Name);
        });
    FComponentEditor = SetComponentEditorHooks(
        {[this](TClass cls, TComponentEditorClass editor) {
           Calls.push_back("component editor " + std::string(cls->Name) + " " + editor.get()->Name);
         },
         [](TClass) { return TComponentEditorClass(); }});
    TDesignRegistrationHooks design;
    design.Components = [this](const std::string& page, const std::vector<TClass>& classes) {
      std::string call = "components " + page;
      for (TClass c : classes) call += std::string(" ") + c->Name;
      Calls.push_back(call);
    };
    design.CustomModule = [this](TClass cls, TCustomModuleClass module) {
      Calls.push_back("custom module " + std::string(cls->Name) + " " + module.get()->Name);
    };
    design.PropertiesInCategory = [this](const std::string& category, TClass cls,
                                         const std::vector<std::string>&) {
      Calls.push_back("category " + category + " " + cls->Name);
    };
    FDesign = SetDesignRegistrationHooks(std::move(design));
    FWizard = SetRegisterPackageWizardHook(
        [this](IntfPtr<IOTAWizard> wizard) { Calls.push_back("wizard " + wizard->GetIDString()); });
  }
  ~RecordingHooks() {
    SetRegisterPackageWizardHook(std::move(FWizard));
    SetDesignRegistrationHooks(std::move(FDesign));
    SetComponentEditorHooks(std::move(FComponentEditor));
    SetRegisterPropertyEditorHook(std::move(FPropertyEditor));
  }

 private:
  TRegisterPropertyEditorHook FPropertyEditor;
  TComponentEditorHooks FComponentEditor;
  TDesignRegistrationHooks FDesign;
  TRegisterPackageWizardHook FWizard;
};

TEST(Register, MakesItsRegistrationsInOrderAcrossKinds) {
  host::Ide ide;
  std::vector<std::string> calls;
  {
    RecordingHooks hooks;
    ide.LoadDefaultPackages(kBin);
    calls = hooks.Calls;
  }
  const std::string lv = "TCustomLumoListview";
  EXPECT_THAT(
      calls,
      ElementsAre(
          "components CorVantis TLumoListview TLumoTaskBand TLumoScrollButton TLumoTaskPanelBand",
          "property editor TLumoCollection (any) '' TLumoCollectionEditor",
          "component editor TLumoListview TLumoListviewEditor",
          "component editor TLumoTaskPanelBand TLumoListviewEditor",
          "component editor TLumoTaskBand TLumoListviewEditor",
          "custom module TLumoTaskPanelForm TCustomModule",
          "wizard corvantis.lumo.delphi.task.form", "wizard corvantis.lumo.builder.task.form",
          "property editor TCommonImageIndexInteger (any) '' TCommonImageIndexProperty",
          "category Column Objects " + lv, "category Item Objects " + lv,
          "category Group Objects " + lv, "category Hint " + lv, "category OLE Drag Drop " + lv,
          "category OLE Drag Drop " + lv, "category Clipboard " + lv, "category Header " + lv,
          "category Paint and Drawing " + lv, "category Header " + lv, "category View " + lv,
          "category Input " + lv, "category Auto " + lv, "category Incremental Search " + lv,
          "category ContextMenu " + lv));
}

TEST(Register, AFailingStepKeepsTheEarlierStepsAndSkipsTheLater) {
  host::Ide ide;
  // The IDE refuses the custom module, step 4.
  TDesignRegistrationHooks real = SetDesignRegistrationHooks({});
  TDesignRegistrationHooks failing = real;
  failing.CustomModule = [](TClass, TCustomModuleClass) {
    throw EComponentError("custom modules are switched off");
  };
  SetDesignRegistrationHooks(failing);
  ide.LoadDefaultPackages(kBin);
  SetDesignRegistrationHooks(real);

  const auto* lumo = ide.packages().Find("LumoListviewD10D");
  ASSERT_TRUE(lumo);
  EXPECT_THAT(lumo->RegisterError, HasSubstr("custom modules are switched off"));
  auto& reg = ide.registries();
  EXPECT_EQ(reg.Palette.FindPage("CorVantis")->Components.size(), 4u);
  ASSERT_EQ(reg.PropertyEditors.Registrations().size(), 1u);
  EXPECT_STREQ(reg.PropertyEditors.Registrations()[0].PropertyType->Name, "TLumoCollection");
  EXPECT_EQ(reg.ComponentEditors.Registrations().size(), 3u);
  EXPECT_TRUE(reg.CustomModules.Registrations().empty());
  EXPECT_TRUE(reg.Wizards.Registrations().empty());
  EXPECT_TRUE(reg.PropertyCategories.Rows().empty());
}

TEST(GalleryCategories, AddedAtLoadDelphiFirstUnderTheirParentsAndRemovedBuilderFirst) {
  host::Ide ide;
  auto& gallery = ide.services().gallery();
  test_support::GalleryLog log(gallery);
  ide.LoadDefaultPackages(kBin);
  EXPECT_THAT(log.Lines(), ElementsAre("+corvantis.delphi.lumolistview<Borland.Delphi.New",
                                       "+corvantis.builder.lumolistview<Borland.CBuilder.New"));
  std::vector<std::string> tree;
  for (const auto& n : gallery.Tree())
    tree.push_back(std::string(2 * n.Depth, ' ') + n.IDString + " " + n.DisplayName);
  EXPECT_THAT(tree, ElementsAre("Borland.Delphi.New Delphi New Items",
                                "  corvantis.delphi.lumolistview LumoListview for Delphi",
                                "Borland.CBuilder.New C++Builder New Items",
                                "  corvantis.builder.lumolistview LumoListview for C++ Builder"));
  // The wizards took further references to them.
  auto wizard = ide.registries().Wizards.Find("corvantis.lumo.delphi.task.form");
  IntfPtr<IOTARepositoryWizard80> w80;
  ASSERT_TRUE(Supports(wizard, w80));
  EXPECT_EQ(w80->GetGalleryCategory()->GetIDString(), "corvantis.delphi.lumolistview");
  wizard.reset();
  w80.reset();

  ide.packages().UnloadAll();
  EXPECT_THAT(log.Lines(), ElementsAre("+corvantis.delphi.lumolistview<Borland.Delphi.New",
                                       "+corvantis.builder.lumolistview<Borland.CBuilder.New",
                                       "-corvantis.builder.lumolistview<Borland.CBuilder.New",
                                       "-corvantis.delphi.lumolistview<Borland.Delphi.New"));
  EXPECT_EQ(gallery.Tree().size(), 2u);
}

// An IDE without the C++Builder New category: the package loads, its C++Builder category
// and the wizard's stay empty, and unloading skips it.
TEST(GalleryCategories, WithoutTheirParentStayEmptyAndAreSkippedAtUnload) {
  host::Ide ide;
  auto& gallery = ide.services().gallery();
  gallery.DeleteCategory(gallery.FindCategory("Borland.CBuilder.New"));
  test_support::GalleryLog log(gallery);
  ide.LoadDefaultPackages(kBin);
  EXPECT_TRUE(DelphiGalleryCategory);
  EXPECT_FALSE(BuilderGalleryCategory);
  IntfPtr<IOTARepositoryWizard80> delphi, builder;
  ASSERT_TRUE(Supports(ide.registries().Wizards.Find("corvantis.lumo.delphi.task.form"), delphi));
  ASSERT_TRUE(Supports(ide.registries().Wizards.Find("corvantis.lumo.builder.task.form"), builder));
  EXPECT_EQ(delphi->GetGalleryCategory(), DelphiGalleryCategory);
  EXPECT_FALSE(builder->GetGalleryCategory());
  delphi.reset();
  builder.reset();
  ide.packages().UnloadAll();
  EXPECT_THAT(log.Lines(), ElementsAre("+corvantis.delphi.lumolistview<Borland.Delphi.New",
                                       "-corvantis.delphi.lumolistview<Borland.Delphi.New"));
  EXPECT_FALSE(DelphiGalleryCategory);
}

// The IDE's services, but with a gallery that refuses to add one category.
class RefusingServices : public TImplements<TInterfacedObject, IBorlandIDEServices> {
 public:
  RefusingServices(IntfPtr<IBorlandIDEServices> ide, std::string refused)
      : FIde(std::move(ide)),
        FGallery(AsIntf<IOTAGalleryCategoryManager>(
            New<Gallery>(As<IOTAGalleryCategoryManager>(FIde), std::move(refused)))) {}

  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IOTAGalleryCategoryManager::IID) {
      FGallery->_AddRef();
      *obj = FGallery.get();
      return true;
    }
    // Its own interfaces first: asked for IBorlandIDEServices it is itself.
    if (TImplements::GetInterface(iid, obj)) return true;
    return FIde->QueryInterface(iid, obj) == S_OK;
  }

 private:
  class Gallery : public TImplements<TInterfacedObject, IOTAGalleryCategoryManager> {
   public:
    Gallery(IntfPtr<IOTAGalleryCategoryManager> ide, std::string refused)
        : FIde(std::move(ide)), FRefused(std::move(refused)) {}
    IntfPtr<IOTAGalleryCategory> FindCategory(const std::string& id) override {
      return FIde->FindCategory(id);
    }
    IntfPtr<IOTAGalleryCategory> AddCategory(const IntfPtr<IOTAGalleryCategory>& parent,
                                             const std::string& id, const std::string& name,
                                             HICON icon) override {
      if (id == FRefused) throw EInvalidOperation("the gallery refuses " + id);
      return FIde->AddCategory(parent, id, name, icon);
    }
    void DeleteCategory(const IntfPtr<IOTAGalleryCategory>& category) override {
      FIde->DeleteCategory(category);
    }

   private:
    IntfPtr<IOTAGalleryCategoryManager> FIde;
    std::string FRefused;
  };

  IntfPtr<IBorlandIDEServices> FIde;
  IntfPtr<IOTAGalleryCategoryManager> FGallery;
};

std::vector<std::string> GalleryTree(host::Ide& ide) {
  std::vector<std::string> tree;
  for (const auto& n : ide.services().gallery().Tree())
    tree.push_back(std::string(2 * n.Depth, ' ') + n.IDString);
  return tree;
}

TEST(GalleryCategories, AFailedBuilderAddTakesTheDelphiCategoryOutAgain) {
  host::Ide ide;
  ide.packages().Load(host::Ide::PackageFile(kBin, "CVCommonLibD10D"));
  const auto before = GalleryTree(ide);
  {
    const IntfPtr<IBorlandIDEServices> real = BorlandIDEServices;
    SetBorlandIDEServices(
        AsIntf<IBorlandIDEServices>(New<RefusingServices>(real, "corvantis.builder.lumolistview")));
    struct Restore {
      IntfPtr<IBorlandIDEServices> Services;
      ~Restore() { SetBorlandIDEServices(Services); }
    } restore{real};
    try {
      ide.packages().Load(host::Ide::PackageFile(kBin, "LumoListviewD10D"));
      ADD_FAILURE() << "loaded";
    } catch (const host::PackageLoadError& e) {
      EXPECT_EQ(e.Reason(),
                "initialization failed: the gallery refuses corvantis.builder.lumolistview");
    }
  }
  EXPECT_EQ(GalleryTree(ide), before);
  EXPECT_FALSE(DelphiGalleryCategory);
  EXPECT_FALSE(BuilderGalleryCategory);
  // Nothing is left in the way of loading it again.
  ide.packages().Load(host::Ide::PackageFile(kBin, "LumoListviewD10D"));
  EXPECT_EQ(GalleryTree(ide).size(), before.size() + 2);
}

// --- wizards and their creator ------------------------------------------------------------

struct IdentityCase {
  const char* Id;
  const char* Name;
  const char* Page;
  const char* Category;
  const char* Personality;
};

TEST(TaskPanelWizards, ReportTheirIdentity) {
  Loaded ide;
  for (const IdentityCase& c :
       {IdentityCase{"corvantis.lumo.delphi.task.form", "LumoListview TaskPanel", "New",
                     "corvantis.delphi.lumolistview", "Delphi.Personality"},
        IdentityCase{"corvantis.lumo.builder.task.form", "LumoTaskPanel C++Builder Form", "",
                     "corvantis.builder.lumolistview", "CPlusPlusBuilder.Personality"}}) {
    IntfPtr<IOTARepositoryWizard80> w;
    ASSERT_TRUE(Supports(ide.Reg().Wizards.Find(c.Id), w)) << c.Id;
    EXPECT_EQ(w->GetName(), c.Name);
    EXPECT_EQ(w->GetAuthor(), "Corvantis");
    EXPECT_EQ(w->GetComment(), "Creates a task band panel for the LumoTaskPanelBand component");
    EXPECT_EQ(w->GetPage(), c.Page);
    EXPECT_TRUE(w->GetState().Empty());
    EXPECT_EQ(w->GetGlyph(), nullptr);  // no glyph resource named
    EXPECT_EQ(w->GetDesigner(), "dfm");
    EXPECT_EQ(w->GetGalleryCategory()->GetIDString(), c.Category);
    EXPECT_EQ(w->GetPersonality(), c.Personality);
  }
  std::vector<std::string> ids;
  for (const auto& r : ide.Reg().Wizards.Registrations()) ids.push_back(r.Wizard->GetIDString());
  EXPECT_THAT(ids,
              ElementsAre("corvantis.lumo.delphi.task.form", "corvantis.lumo.builder.task.form"));
}

TEST(TaskPanelWizards, NameNoGlyphResource) {
  Loaded ide;
  TLumoDelphiTaskFormWizard* delphi = New<TLumoDelphiTaskFormWizard>();
  const IntfPtr<IOTAWizard> delphiRef = AsIntf<IOTAWizard>(delphi);
  TLumoBuilderTaskFormWizard* builder = New<TLumoBuilderTaskFormWizard>();
  const IntfPtr<IOTAWizard> builderRef = AsIntf<IOTAWizard>(builder);
  EXPECT_EQ(delphi->GetGlpyhResourceID(), "");
  EXPECT_EQ(builder->GetGlpyhResourceID(), "");
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(TaskPanelWizards, RunTwiceMakeTwoCreatorsWithOneAppendedEntryEach) {
  Loaded ide;
  auto wizard = ide.Reg().Wizards.Find("corvantis.lumo.delphi.task.form");
  wizard->Execute();
  wizard->Execute();
  const auto& made = ide.Ide.services().modules().Creations();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].ModuleIdent, "Unit1");
  EXPECT_EQ(made[1].ModuleIdent, "Unit2");
  for (const auto& m : made) {
    EXPECT_EQ(m.CreatorType, "Form");
    EXPECT_EQ(m.AncestorName, "LumoTaskPanelForm");
    ASSERT_TRUE(m.ImplSource);
    EXPECT_EQ(Occurrences(*m.ImplSource, "  Graphics,\r\n  LumoTaskPanelForm;\r\n"), 1);
    EXPECT_EQ(Occurrences(*m.ImplSource, "LumoTaskPanelForm"), 2);  // uses clause and class
  }
}

TEST(TaskPanelWizards, CreatorPicksItsEntryByThePersonalityWhenMade) {
  Loaded ide;
  auto& personalities = ide.Ide.services().personalities();
  personalities.SetCurrentPersonality(kDelphiPersonality);
  IntfPtr<IOTAModuleCreator> delphiMade = AsIntf<IOTAModuleCreator>(New<TLumoTaskPanelCreator>());
  personalities.SetCurrentPersonality(kBuilderPersonality);
  IntfPtr<IOTAModuleCreator> builderMade = AsIntf<IOTAModuleCreator>(New<TLumoTaskPanelCreator>());
  // Both asked under C++Builder: the template follows the personality of the moment, the
  // list the one at creation.
  const std::string fromDelphi = delphiMade->NewImplSource("U", "F", "A")->GetSource();
  const std::string fromBuilder = builderMade->NewImplSource("U", "F", "A")->GetSource();
  EXPECT_THAT(fromDelphi, HasSubstr("#include \"Graphics\"\r\n#include \"LumoTaskPanelForm\"\r\n"));
  EXPECT_THAT(fromBuilder,
              HasSubstr("#include \"vcl.h\"\r\n#include \"LumoTaskPanelForm.hpp\"\r\n"));
  // The Builder wizard run under Delphi still makes a Delphi list.
  personalities.SetCurrentPersonality(kDelphiPersonality);
  ide.Reg().Wizards.Find("corvantis.lumo.builder.task.form")->Execute();
  EXPECT_THAT(*ide.Ide.services().modules().Creations().back().ImplSource,
              HasSubstr("  LumoTaskPanelForm;\r\n"));
}

}  // namespace
