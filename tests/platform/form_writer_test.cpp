// The form writer: every kind of value as the IDE stores it, read back to the same
// components and written again to the same bytes; the form files in the tree and a large
// generated one round trip byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>

#include "form_test_classes.h"
#include "vcl/imglist.h"

namespace {

using testing::HasSubstr;

// One kind of value: what is set on a fresh Thing1 (with a Thing2 beside it), and the
// lines the writer gives for it.
struct ValueCase {
  // Also the suffix of the generated test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  // Runs after both things are named and owned by the form, so it can look up Thing2 or bind to
  // the form's methods.
  std::function<void(TSampleThing*, TSampleForm*)> Set;
  const char* Lines;  // the object's property lines, LF-separated, without indentation
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.Name;
}

// The property lines of Thing1 in a written form (between its header and its end).
std::string PropertyLinesOf(const std::string& text) {
  // Thing1 stands directly on the form, so its header is indented by two spaces.
  const std::string head = "  object Thing1: TSampleThing\r\n";
  const std::size_t start = text.find(head);
  // This text matches no expected value, so a missing object shows up as a readable mismatch.
  if (start == std::string::npos) return "<no Thing1>";
  const std::size_t from = start + head.size();
  // The search starts at the CR LF that closes the header, two characters back, so an object
  // without properties is found too: the match is then at from - 2 and the block has length 0.
  // Requiring exactly two spaces before end skips the deeper end lines of collection items.
  const std::size_t end = text.find("\r\n  end\r\n", from - 2);
  // The added 2 keeps the CR LF of the last property line inside the block.
  std::string block = text.substr(from, end + 2 - from);
  std::string out;
  std::istringstream in(block);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // On an empty line find_first_not_of gives npos, and substr would throw for it; the minimum
    // with the size yields an empty string instead.
    out += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
  }
  return out;
}

class WriterValues : public testing::TestWithParam<ValueCase> {};

// Sets one value on Thing1, compares only that object's lines with the table, then compares the
// whole form's text after a read and a second write. Comparing text means a value lost in reading
// shows as a difference without a field-by-field check.
TEST_P(WriterValues, WritesTheValueAsTheIdeDoesAndReadsItBack) {
  const ValueCase& c = GetParam();
  auto form = NewSampleForm();
  auto* thing = New<TSampleThing>(form.get());
  thing->SetName("Thing1");
  auto* other = New<TSampleThing>(form.get());
  other->SetName("Thing2");
  c.Set(thing, form.get());
  const std::string text = WriteComponentText(form.get());
  EXPECT_EQ(PropertyLinesOf(text), c.Lines);

  // Read back into a fresh form, it writes the same bytes again.
  auto again = NewSampleForm();
  ReadComponentText(text, again.get());
  EXPECT_EQ(WriteComponentText(again.get()), text);
}

// Expected lines carry no indentation and end in LF, as PropertyLinesOf returns them. Several
// cases sit on a limit: the smallest and largest integers, a string of exactly one 64-character
// piece, and data one byte longer than a row.
const ValueCase kValueCases[] = {
    {"Defaults", [](TSampleThing*, TSampleForm*) {}, ""},
    {"NegativeInteger", [](TSampleThing* t, TSampleForm*) { t->Count = -13; }, "Count = -13\n"},
    {"LargestInteger", [](TSampleThing* t, TSampleForm*) { t->Count = 2147483647; },
     "Count = 2147483647\n"},
    {"Int64", [](TSampleThing* t, TSampleForm*) { t->Big = -9223372036854775807LL - 1; },
     "Big = -9223372036854775808\n"},
    {"NamedConstant", [](TSampleThing* t, TSampleForm*) { t->Color = clBtnFace; },
     "Color = clBtnFace\n"},
    {"ConstantWithoutName",
     [](TSampleThing* t, TSampleForm*) { t->Color = static_cast<TColor>(0x123456); },
     "Color = 1193046\n"},
    {"Enumeration", [](TSampleThing* t, TSampleForm*) { t->Align = alClient; },
     "Align = alClient\n"},
    {"Boolean", [](TSampleThing* t, TSampleForm*) { t->Flag = true; }, "Flag = True\n"},
    {"Set",
     [](TSampleThing* t, TSampleForm*) {
       // soTwo is left out so that the names are seen to come from the separate members and not
       // from a range.
       t->Options = {soOne, soThree};
     },
     "Options = [soOne, soThree]\n"},
    {"EmptySetAgainstADefault", [](TSampleThing* t, TSampleForm*) { t->Modes = {}; },
     "Modes = []\n"},
    {"QuotedString", [](TSampleThing* t, TSampleForm*) { t->Caption = "It's"; },
     "Caption = 'It''s'\n"},
    {"ControlCharacters", [](TSampleThing* t, TSampleForm*) { t->Caption = "a\r\nb\t"; },
     "Caption = 'a'#13#10'b'#9\n"},
    // Text outside ASCII as the IDE writes it: code points.
    {"Utf8AsCodePoints",
     [](TSampleThing* t, TSampleForm*) {
       // The literal is split after \x9F because a hex escape takes in every hex digit that
       // follows, and the e would join it. The bytes C3 BC, C3 9F and E2 98 BA are the code points
       // 252, 223 and 9786 in the expected line.
       t->Caption =
           "Gr\xC3\xBC\xC3\x9F"
           "e \xE2\x98\xBA";
     },
     "Caption = 'Gr'#252#223'e '#9786\n"},
    {"SingleByteCodePage", [](TSampleThing* t, TSampleForm*) { t->Caption = "caf\xE9"; },
     "Caption = 'caf'#233\n"},
    {"EmptyStringAgainstADefault", [](TSampleThing* t, TSampleForm*) { t->Title = ""; },
     "Title = ''\n"},
    {"LongStringInPieces",
     [](TSampleThing* t, TSampleForm*) {
       // 134 characters break into pieces of 64, 64 and 6. The first piece then starts on a line
       // of its own, while a string of one piece stays beside the equals sign.
       t->Caption = std::string(64, 'a') + std::string(70, 'b');
     },
     "Caption =\n'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +\n"
     "'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' +\n'bbbbbb'\n"},
    {"StringOfExactlyOnePiece",
     [](TSampleThing* t, TSampleForm*) { t->Caption = std::string(64, 'c'); },
     "Caption = 'cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc'\n"},
    {"WideString", [](TSampleThing* t, TSampleForm*) { t->Hint = u"h\u00e9"; },
     "Hint = 'h'#233\n"},  // wide strings are the platform's 8-bit text
    {"StringList",
     [](TSampleThing* t, TSampleForm*) {
       t->Lines->Add("one");
       t->Lines->Add("it's");
     },
     "Lines = (\n'one'\n'it''s')\n"},
    {"Reference", [](TSampleThing* t, TSampleForm* f) { t->Buddy = f->FindComponent("Thing2"); },
     "Buddy = Thing2\n"},
    {"ReferenceToTheRoot", [](TSampleThing* t, TSampleForm* f) { t->Buddy = f; },
     "Buddy = Form1\n"},
    {"Event",
     [](TSampleThing* t, TSampleForm* f) {
       // The event is written as the method's published name, Clicked, which comes from
       // kFormMethods.
       t->OnClick = TNotifyEvent::Bind<&TSampleForm::Clicked>(f);
     },
     "OnClick = Clicked\n"},
    {"NestedObject",
     [](TSampleThing* t, TSampleForm*) {
       // Set in the opposite order to the expected lines: Height is written before Name whichever
       // was set first.
       t->Font->SetName("Arial");
       t->Font->SetHeight(-13);
     },
     "Font.Height = -13\nFont.Name = 'Arial'\n"},
    {"Collection",
     [](TSampleThing* t, TSampleForm*) {
       // The second item keeps its defaults and is still written as an empty item, so the count
       // and the positions survive the reading.
       static_cast<TSampleItem*>(t->Items->Add())->Caption = "first";
       t->Items->Add();
       static_cast<TSampleItem*>(t->Items->Add())->Number = 7;
     },
     "Items = <\nitem\nCaption = 'first'\nend\nitem\nend\nitem\nNumber = 7\nend>\n"},
    {"BinaryData",
     [](TSampleThing* t, TSampleForm*) {
       // The values run from 0 to 32 * 7 = 224, or E0, so each fits in a byte. 32 bytes fill a
       // row, and the 33rd goes on a second one with the closing brace right behind it.
       for (int i = 0; i < 33; ++i) t->Blob.push_back(static_cast<char>(i * 7));
     },
     "Blob = {\n00070E151C232A31383F464D545B626970777E858C939AA1A8AFB6BDC4CBD2D9\nE0}\n"},
    {"EverythingInPropertyOrder",
     [](TSampleThing* t, TSampleForm*) {
       // Assigned in a different order from the one expected: Count, Flag and Caption follow
       // kThingProps, and the binary property comes last.
       t->Blob = "\x01";
       t->Caption = "c";
       t->Count = 1;
       t->Flag = true;
     },
     "Count = 1\nFlag = True\nCaption = 'c'\nBlob = {\n01}\n"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, WriterValues, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The form owns every component here, yet the text nests them by containment: the button inside
// its bar and the menu item inside its menu. The objects directly on the form keep the order in
// which they were created.
TEST(FormWriter, WritesTheHeaderChildrenInCreationOrderAndNestedControls) {
  auto form = NewSampleForm();
  form->SetCaption("Main");
  auto* bar = New<TToolBar>(form.get());
  bar->SetName("Bar");
  bar->SetParent(form.get());
  auto* button = New<TToolButton>(form.get());
  button->SetName("Button");
  // The parent, not the owner, decides that the button is written inside the bar.
  button->SetParent(bar);
  auto* menu = New<TPopupMenu>(form.get());
  menu->SetName("Menu");
  auto* item = New<TMenuItem>(form.get());
  item->SetName("Item1");
  item->SetCaption("-");
  menu->Items()->Add(item);
  // Left without a name on purpose: its header is then only the class name, with no colon.
  auto* unnamed = New<TSampleThing>(form.get());
  (void)unnamed;
  const std::string text = WriteComponentText(form.get());
  EXPECT_EQ(text, CRLF("object Form1: TSampleForm\n"
                       "  Caption = 'Main'\n"
                       // aligned to the top of a form with no size yet: it keeps its own
                       "  object Bar: TToolBar\n"
                       "    Left = 0\n"  // a control is written with its place and size
                       "    Top = 0\n"
                       "    Width = 150\n"
                       "    Height = 29\n"
                       "    object Button: TToolButton\n"
                       "      Left = 0\n"  // a tool button's size is the bar's
                       "      Top = 0\n"
                       "    end\n"
                       "  end\n"
                       "  object Menu: TPopupMenu\n"
                       "    object Item1: TMenuItem\n"
                       "      Caption = '-'\n"
                       "    end\n"
                       "  end\n"
                       "  object TSampleThing\n"
                       "  end\n"
                       "end\n"));
  auto again = NewSampleForm();
  ReadComponentText(text, again.get());
  EXPECT_EQ(WriteComponentText(again.get()), text);
}

// What the reader would refuse to read back is not written.
TEST(FormWriter, RefusesNestingTheReaderWouldRefuse) {
  // The loop makes one bar more than the limit, each inside the one before. With a limit of 3
  // these would be Bar0 to Bar3.
  auto form = NewSampleForm();
  TWinControl* parent = form.get();
  for (int i = 0; i < kMaxFormNesting + 1; ++i) {
    auto* bar = New<TToolBar>(form.get());
    bar->SetName("Bar" + std::to_string(i));
    bar->SetParent(parent);
    parent = bar;
  }
  EXPECT_THROW(WriteComponentText(form.get()), EWriteError);
  // Removing the innermost bar brings the nesting down to exactly the limit, which must still be
  // written and read. In the example Bar3 goes and three components remain.
  TObject::Free(form->FindComponent("Bar" + std::to_string(kMaxFormNesting)));
  auto again = NewSampleForm();
  ReadComponentText(WriteComponentText(form.get()), again.get());
  EXPECT_EQ(again->ComponentCount(), kMaxFormNesting);
}

// A font of any height a form file gives has a size the writer can compare (it overflowed).
TEST(FormWriter, FontsOfAnyHeight) {
  // The size is three quarters of the negated height: 1895004128 * 3 / 4 = 1421253096. A product
  // such as 1895004128 * 72 does not fit in 32 bits, so the arithmetic needs a wider type.
  TFont font;
  font.SetHeight(-1895004128);
  EXPECT_EQ(font.Size(), 1421253096);
  font.SetHeight(std::numeric_limits<int>::min());
  EXPECT_EQ(font.Size(), 1610612736);
  // Negating the smallest int gives 2147483648, one more than an int holds, so the result stops at
  // the largest int.
  EXPECT_EQ(font.CellHeight(), std::numeric_limits<int>::max());
  // The height for this size would be about -2863311529, below the range of int, and it is held at
  // the smallest int.
  font.SetSize(std::numeric_limits<int>::max());
  EXPECT_EQ(font.Height(), std::numeric_limits<int>::min());
}

// The menu item is given no caption of its own, only an action that has one. Its object must then
// hold the Action line alone, since the caption belongs to the action.
TEST(FormWriter, LeavesOutWhatAnObjectTakesFromItsAction) {
  auto form = NewSampleForm();
  auto* list = New<TActionList>(form.get());
  list->SetName("Actions");
  auto* action = New<TAction>(form.get());
  action->SetName("Go");
  action->SetCaption("Go there");
  action->SetActionList(list);
  auto* menu = New<TPopupMenu>(form.get());
  menu->SetName("Menu");
  auto* item = New<TMenuItem>(form.get());
  item->SetName("GoItem");
  menu->Items()->Add(item);
  item->SetAction(action);
  const std::string text = WriteComponentText(form.get());
  // The end directly after the Action line is part of the match, so any further property of the
  // item would fail the test.
  EXPECT_THAT(text, HasSubstr(CRLF("    object GoItem: TMenuItem\n      Action = Go\n    end\n")));
  EXPECT_THAT(text, HasSubstr(CRLF("    object Go: TAction\n      Caption = 'Go there'\n")));
}

// Uses two pictures of 2 by 1 pixels, small enough for the whole strip to be spelled out, with
// opaque, clear and half-transparent pixels among them.
TEST(FormWriter, KeepsAnImageListsPicturesAsOneBitmapStrip) {
  auto form = NewSampleForm();
  auto* images = New<TImageList>(form.get());
  images->SetName("Images");
  images->SetWidth(2);
  images->SetHeight(1);
  // The expected data holds these pixels with the highest byte first, FF102030, whereas the width,
  // height and count before them have the lowest byte first, so 2 appears as 02000000.
  const std::uint32_t first[] = {0xFF102030, 0x00000000};
  const std::uint32_t second[] = {0x80FFFFFF, 0xFF000001};
  images->Add(first);
  images->Add(second);
  const std::string text = WriteComponentText(form.get());
  // "ILS1", width 2, height 1, two pictures, then the one row of both side by side.
  EXPECT_THAT(text, HasSubstr(CRLF("    Height = 1\n    Width = 2\n    Bitmap = {\n"
                                   "      494C5331020000000100000002000000FF1020300000000080FFFFFF"
                                   "FF000001}\n")));
  EXPECT_THAT(text, testing::Not(HasSubstr("ImageData")));
  auto again = NewSampleForm();
  ReadComponentText(text, again.get());
  auto* read = ObjectAs<TImageList>(again->FindComponent("Images"));
  // An assertion, not an expectation, because the pointer is dereferenced next.
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Count(), 2);
  // The half-transparent pixel must return with its colour unchanged, not scaled by its alpha.
  EXPECT_EQ(read->Image(1)[0], 0x80FFFFFFu);
  EXPECT_EQ(read->Image(0)[0], 0xFF102030u);
}

// The in-tree form files, read as a design session reads them, write back byte for byte.
std::string ReadFile(const std::filesystem::path& p) {
  // Binary mode keeps CR LF as it is on every platform, which a byte-for-byte comparison needs. A
  // file that cannot be opened gives an empty string, so callers have to check for that.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(FormRoundTrip, TheEditorWindowsFormFile) {
  const std::string text = ReadFile(std::filesystem::path(IDE_SOURCE_DIR) /
                                    "listview/design/collection/LumoCollectionEditor.dfm");
  // Without this check a missing file would only show up later, as a confusing read error or
  // mismatch.
  ASSERT_FALSE(text.empty());
  auto form = NewSampleForm();
  TReadOptions options;
  // The file belongs to another form class and is read into a TSampleForm. What that class does
  // not publish is kept in doc, which therefore has to be passed to the writer as well to get the
  // same bytes back.
  options.KeepUnknown = true;
  TFormDocument doc;
  ReadComponentText(text, form.get(), options, doc);
  // The class name of the file lives in the document, as the object read into is still a
  // TSampleForm.
  EXPECT_EQ(doc.FileClassName(), "TFormLumoCollectionEditor");
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);

  // The four tool-bar pictures: add, delete, up, down.
  auto* images = ObjectAs<TImageList>(form->FindComponent("ImageList1"));
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->Count(), 4);
  EXPECT_EQ(images->Width(), 16);
  EXPECT_EQ(images->Height(), 16);
  for (int i = 0; i < 4; ++i) {
    int opaque = 0;
    // The top byte of a pixel is its alpha, and the comparison adds 1 for each fully opaque one.
    // More than 20 of the 256 pixels must be opaque, so an empty picture fails.
    for (std::uint32_t px : images->Image(i)) opaque += (px >> 24) == 0xFF;
    EXPECT_GT(opaque, 20) << "picture " << i;
  }
  // Pixels are stored row by row, 16 to a row, so this is index 136: row 8, column 8.
  EXPECT_EQ(images->Image(0)[8 * 16 + 8] >> 24, 0xFFu);  // the plus's centre
  EXPECT_EQ(images->Image(0)[0], 0u);
}

// The form file `idehost new` writes for a task-panel form (CR LF, properties the platform's
// TForm does not publish).
const char kTaskPanelFormFile[] =
    "object Form1: TForm1\r\n"
    "  Left = 0\r\n"
    "  Top = 0\r\n"
    "  Caption = 'Form1'\r\n"
    "  ClientHeight = 300\r\n"
    "  ClientWidth = 400\r\n"
    "end\r\n";

TEST(FormRoundTrip, TheTaskPanelFormsFormFile) {
  auto form = NewSampleForm();
  TReadOptions options;
  options.KeepUnknown = true;
  TFormDocument doc;
  // Caption is a property the form knows and is set on it, while the class name TForm1 is kept in
  // doc. Both have to be joined again when the form is written.
  ReadComponentText(kTaskPanelFormFile, form.get(), options, doc);
  EXPECT_EQ(form->Caption(), "Form1");
  EXPECT_EQ(doc.FileClassName(), "TForm1");
  EXPECT_EQ(WriteComponentText(form.get(), doc), kTaskPanelFormFile);
}

TEST(FormRoundTrip, AHundredThousandItems) {
  auto form = NewSampleForm();
  auto* thing = New<TSampleThing>(form.get());
  thing->SetName("Thing1");
  for (int i = 0; i < 100000; ++i) {
    auto* item = static_cast<TSampleItem*>(thing->Items->Add());
    item->Caption = "Item " + std::to_string(i);
    // Gives values from 0 to 6. Every seventh item has the default 0 and is written without a
    // Number line, so both forms of an item occur throughout the text.
    item->Number = i % 7;
  }
  const std::string text = WriteComponentText(form.get());
  auto again = NewSampleForm();
  ReadComponentText(text, again.get());
  auto* read = ObjectAs<TSampleThing>(again->FindComponent("Thing1"));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->Items->Count(), 100000);
  // The last item is checked by its text, which shows that the order was kept and not just the
  // count.
  EXPECT_EQ(static_cast<TSampleItem*>(read->Items->Items(99999))->Caption, "Item 99999");
  EXPECT_EQ(WriteComponentText(again.get()), text);
}

// Goes through saving over an existing file, then targets that cannot be written, then files that
// cannot be read, all inside one temporary folder whose entries are counted on the way.
TEST(FormFile, WritesThroughANewFileAndKeepsTheOldOneOnFailure) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("form_writer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an earlier run may have left, which would upset the count of entries below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto form = NewSampleForm();
  form->SetCaption("saved");
  const auto file = dir / "Unit1.dfm";
  { std::ofstream(file) << "old"; }
  // Mode 0640 is set explicitly so that the check after saving does not rest on the default mode
  // of new files. A save that goes through a new file has to carry the mode over.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  WriteComponentFile(file.string(), form.get());
  EXPECT_EQ(ReadFile(file), WriteComponentText(form.get()));
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);

  auto read = NewSampleForm();
  ReadComponentFile(file.string(), read.get());
  EXPECT_EQ(read->Caption(), "saved");

  // A target that cannot be replaced (a folder) and one in a folder that does not exist.
  std::filesystem::create_directories(dir / "busy.dfm" / "inside");
  // Caught by hand, since EXPECT_THROW alone would not let the message be checked for the file's
  // name.
  try {
    WriteComponentFile((dir / "busy.dfm").string(), form.get());
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("busy.dfm"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "busy.dfm" / "inside"));
  EXPECT_THROW(WriteComponentFile((dir / "no" / "such.dfm").string(), form.get()), EWriteError);
  // The two entries are Unit1.dfm and busy.dfm. The iterator does not descend, so the folder
  // inside busy.dfm is not counted, while a created "no" folder would be.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.exists();
  EXPECT_EQ(entries, 2) << "a temporary file was left behind";

  try {
    ReadComponentFile((dir / "missing.dfm").string(), read.get());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), (dir / "missing.dfm").string() + ": no such form file");
  }
  try {
    ReadComponentFile((dir / "busy.dfm").string(), read.get());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), (dir / "busy.dfm").string() + ": not a regular file");
  }
  { std::ofstream(dir / "bad.dfm") << "object Form1: TSampleForm\n  Caption 'x'\nend\n"; }
  try {
    ReadComponentFile((dir / "bad.dfm").string(), read.get());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), (dir / "bad.dfm").string() + ":2:11: '=' expected but string found");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
