// The unit model of a form: the edits the designer makes to a Delphi unit and to a
// C++Builder source and header, compared byte for byte with fixtures in which the user's own
// text around the managed parts (other sections, comments, code, odd layouts) is unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "session/form_unit.h"
#include "support/files.h"
#include "vcl/comctrls.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

namespace host::session {
// Rows of the tables over both languages are named by the language.
void PrintTo(FormUnit::Language language, std::ostream* os) {
  *os << (language == FormUnit::Language::Delphi ? "Delphi" : "C++Builder");
}
}  // namespace host::session

namespace {

namespace fs = std::filesystem;
using host::session::FormUnit;
using host::session::UnitError;
using Language = FormUnit::Language;
using test_support::ReadFile;
using testing::ElementsAre;
using testing::HasSubstr;

const fs::path kFixtures = fs::path(IDE_SOURCE_DIR) / "tests/host/fixtures/unit";

FormUnit ShopUnit(Language language) {
  if (language == Language::Delphi)
    return FormUnit(language, "TShopForm", {"Shop.pas", ReadFile(kFixtures / "Shop.pas")},
                    std::nullopt);
  return FormUnit(language, "TShopForm", {"Shop.cpp", ReadFile(kFixtures / "Shop.cpp")},
                  FormUnit::File{"Shop.h", ReadFile(kFixtures / "Shop.h")});
}

struct UnitEdit {
  const char* Name;  // also the fixtures' middle name: Shop.drop.pas
  Language Lang;
  std::function<void(FormUnit&)> Edit;
};

void PrintTo(const UnitEdit& e, std::ostream* os) {
  *os << e.Name << (e.Lang == Language::Delphi ? " (Delphi)" : " (C++Builder)");
}

class Edits : public testing::TestWithParam<UnitEdit> {};

// Each fixture holds the whole expected file; a mismatch leaves the text made beside the
// test's folder for a look.
void ExpectFile(const FormUnit::File& made, const std::string& fixture) {
  const std::string expected = ReadFile(kFixtures / fixture);
  if (made.Text == expected) return;
  const fs::path actual = fs::temp_directory_path() / ("form-unit-" + fixture);
  test_support::WriteFile(actual, made.Text);
  ADD_FAILURE() << fixture << " differs; the text made is in " << actual.string();
}

TEST_P(Edits, ChangeOnlyWhatTheDesignerManages) {
  const UnitEdit& e = GetParam();
  FormUnit unit = ShopUnit(e.Lang);
  e.Edit(unit);
  const std::string stem = std::string("Shop.") + e.Name;
  if (e.Lang == Language::Delphi) {
    ExpectFile(unit.Source(), stem + ".pas");
  } else {
    ExpectFile(unit.Source(), stem + ".cpp");
    ExpectFile(*unit.Header(), stem + ".h");
  }
}

void Drop(FormUnit& u) {
  u.AddField("Tasks", "TLumoTaskBand", "LumoListview", false);
}
void Delete(FormUnit& u) {
  u.RemoveField("Pictures");
}
// The session renames the field and the default-named handlers, never other methods.
void Rename(FormUnit& u) {
  u.RenameField("Catalog", "Goods");
  u.RenameMethod("CatalogResize", "GoodsResize");
}
// A paste adds several components through the drop's call.
void Paste(FormUnit& u) {
  u.AddField("ImageList1", "TImageList", "ImgList", true);
  u.AddField("Catalog2", "TLumoListview", "LumoListview", false);
}
void Event(FormUnit& u) {
  u.AddMethod("CatalogChange", TypeInfo<TLVChangeEvent>());
  u.AddMethod("CatalogKeyPress", TypeInfo<TKeyPressEvent>());
}

INSTANTIATE_TEST_SUITE_P(Table, Edits,
                         testing::Values(UnitEdit{"drop", Language::Delphi, Drop},
                                         UnitEdit{"drop", Language::Builder, Drop},
                                         UnitEdit{"delete", Language::Delphi, Delete},
                                         UnitEdit{"delete", Language::Builder, Delete},
                                         UnitEdit{"rename", Language::Delphi, Rename},
                                         UnitEdit{"rename", Language::Builder, Rename},
                                         UnitEdit{"paste", Language::Delphi, Paste},
                                         UnitEdit{"paste", Language::Builder, Paste},
                                         UnitEdit{"event", Language::Delphi, Event},
                                         UnitEdit{"event", Language::Builder, Event}),
                         [](const auto& info) {
                           return std::string(info.param.Name) +
                                  (info.param.Lang == Language::Delphi ? "Delphi" : "Builder");
                         });

class BothLanguages : public testing::TestWithParam<Language> {};

// What is there already is not added twice: a field, a unit named in any letter case, a
// method; taking something away that is not there changes nothing.
TEST_P(BothLanguages, EditsAreIdempotent) {
  FormUnit unit = ShopUnit(GetParam());
  const FormUnit before = unit;
  unit.AddField("Catalog", "TLumoListview", "", false);
  unit.AddUnit("classes", true);
  unit.AddUnit("LumoTaskPanelForm", false);
  unit.AddMethod("CatalogResize", TypeInfo<TNotifyEvent>());
  unit.RemoveField("Nothing");
  unit.RenameField("Nothing", "Something");
  unit.RenameMethod("Refill", "Refilled");  // not in the managed section
  EXPECT_EQ(unit.Source().Text, before.Source().Text);
  if (GetParam() == Language::Builder) {
    EXPECT_EQ(unit.Header()->Text, before.Header()->Text);
  }
  EXPECT_TRUE(unit.Changed().empty());
}

// The managed section's methods, and which fit an event type by their parameters' types.
TEST_P(BothLanguages, MethodsFitByTheirParameters) {
  const FormUnit unit = ShopUnit(GetParam());
  EXPECT_THAT(unit.Methods(), ElementsAre("CatalogResize", "ShopKeyDown"));
  EXPECT_TRUE(unit.MethodFits("CatalogResize", TypeInfo<TNotifyEvent>()));
  EXPECT_FALSE(unit.MethodFits("CatalogResize", TypeInfo<TKeyEvent>()));
  EXPECT_TRUE(unit.MethodFits("shopkeydown", TypeInfo<TKeyEvent>()));
  EXPECT_FALSE(unit.MethodFits("ShopKeyDown", TypeInfo<TKeyPressEvent>()));
  EXPECT_FALSE(unit.MethodFits("CatalogClick", TypeInfo<TNotifyEvent>()));  // public
  EXPECT_TRUE(unit.HasField("catalog"));
  EXPECT_FALSE(unit.HasField("FOrders"));
}

// A new handler's parameter list comes from the event type's information.
TEST_P(BothLanguages, HandlersTakeTheEventTypesParameters) {
  FormUnit unit = ShopUnit(GetParam());
  unit.AddMethod("FormClose", TypeInfo<TCloseEvent>());
  const std::string& declared =
      GetParam() == Language::Delphi ? unit.Source().Text : unit.Header()->Text;
  EXPECT_THAT(declared, HasSubstr(GetParam() == Language::Delphi
                                      ? "procedure FormClose(Sender: TObject; var Action: "
                                        "TCloseAction);"
                                      : "void __fastcall FormClose(TObject *Sender, TCloseAction "
                                        "&Action);"));
  EXPECT_TRUE(unit.MethodFits("FormClose", TypeInfo<TCloseEvent>()));
  EXPECT_EQ(unit.Changed().size(), GetParam() == Language::Delphi ? 1u : 2u);
  unit.MarkSaved();
  EXPECT_TRUE(unit.Changed().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BothLanguages, testing::Values(Language::Delphi, Language::Builder),
                         [](const auto& info) {
                           return info.param == Language::Delphi ? "Delphi" : "Builder";
                         });

// Units the designer cannot follow are refused when read, with what is wrong.
struct Unfollowable {
  const char* Name;
  Language Lang;
  const char* Source;
  const char* Header;
  const char* Error;
};

void PrintTo(const Unfollowable& u, std::ostream* os) {
  *os << u.Name;
}

class Refused : public testing::TestWithParam<Unfollowable> {};

TEST_P(Refused, SaysWhatItCannotFollow) {
  const Unfollowable& u = GetParam();
  try {
    FormUnit unit(u.Lang, "TForm1", {"Unit1.src", u.Source},
                  u.Header ? std::optional<FormUnit::File>(FormUnit::File{"Unit1.h", u.Header})
                           : std::nullopt);
    ADD_FAILURE() << "read as a form unit";
  } catch (const UnitError& e) {
    EXPECT_THAT(e.what(), HasSubstr(u.Error));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    testing::Values(
        Unfollowable{"NoFormClass", Language::Delphi,
                     "unit Unit1;\ninterface\nimplementation\nend.\n", nullptr,
                     "no declaration of TForm1 = class(...)"},
        Unfollowable{"ClassInAComment", Language::Delphi,
                     "unit Unit1;\ninterface\n{ TForm1 = class(TForm) }\nimplementation\nend.\n",
                     nullptr, "no declaration of TForm1"},
        Unfollowable{"ClassOnOneLine", Language::Delphi,
                     "unit Unit1;\ninterface\ntype TForm1 = class(TForm) end;\n"
                     "implementation\nend.\n",
                     nullptr, "declared in a way the designer does not follow"},
        Unfollowable{"NoEnd", Language::Delphi,
                     "unit Unit1;\ninterface\ntype\n  TForm1 = class(TForm)\n  end;\n"
                     "implementation\n",
                     nullptr, "no 'end.' closing the unit"},
        Unfollowable{"NoPublishedSection", Language::Builder, "#include \"Unit1.h\"\n",
                     "class TForm1 : public TForm\n{\npublic:\n};\n", "no __published: section"},
        Unfollowable{"NoHeader", Language::Builder, "#include \"Unit1.h\"\n", nullptr,
                     "needs its header"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
