/*
 * Keeps the gestures of a design session as constant rows and answers lookups over them by kind,
 * wire name or script verb. A row's Args value leads on to WireKeys, which turns an argument shape
 * into the JSON keys that carry it, so gestures of the same shape share one key list. Usage builds
 * a help line from a row's verb and arguments. The rows and key lists are constants with static
 * storage, so the references, pointers and spans handed out stay valid while the program runs.
 */
#include "session/gestures.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace host::session {

namespace {

using enum GestureArgs;

// Fields are positional: kind, wire name, verb, usage arguments, argument shape, help, and an
// alias that stays null when left out. The bare names in the fifth place are GestureArgs values,
// brought in by the using enum above, not GestureKind ones. Lookups stop at the first match, so
// kinds, wire names and verbs must be unique. A blank inside a verb has a meaning too: Usage puts
// the collection there.
constexpr GestureSpec kGestures[] = {
    {GestureKind::Drop, "drop", "drop", "CLASS [at X Y] [on PARENT]", Drop,
     "put a palette component on the form, at a point, inside a control"},
    {GestureKind::Move, "move", "move", "COMPONENT X Y [COMPONENT X Y...]", Move,
     "move components, each to its Left and Top in its parent, as one step"},
    {GestureKind::Size, "size", "size", "CONTROL W H [CONTROL W H...]", Size,
     "size controls, each to its Width and Height, as one step"},
    {GestureKind::Bounds, "bounds", "bounds", "CONTROL X Y W H", Bounds,
     "move and size a control at once (a west or north handle), as one step"},
    {GestureKind::Select, "select", "select", "NAME [NAME...]", Names,
     "select objects by name path (LumoListview1.Groups[0])"},
    {GestureKind::DoubleClick, "doubleClick", "dblclick", "COMPONENT", Name,
     "double-click a component (its component editor)", "doubleclick"},
    {GestureKind::Delete, "delete", "delete", "COMPONENT [COMPONENT...]", Names,
     "delete components and the controls they hold, as one step"},
    {GestureKind::CloseDesigner, "closeDesigner", "close-designer", "", None,
     "close the form's designer"},
    {GestureKind::Inspect, "inspect", "inspect", "", None,
     "the inspector's rows for the selection"},
    {GestureKind::Set, "set", "set", "PROPERTY [VALUE]", PropertyValue,
     "set a property of the selection (quote a value with blanks: 'two words')"},
    {GestureKind::Values, "values", "values", "PROPERTY", Property,
     "the drop-down values of a property"},
    {GestureKind::Pick, "pick", "pick", "PROPERTY VALUE", PropertyValue,
     "pick one of a property's drop-down values"},
    {GestureKind::Ellipsis, "ellipsis", "ellipsis", "PROPERTY", Property,
     "press a property's ellipsis button"},
    {GestureKind::Expand, "expand", "expand", "PROPERTY", Property,
     "show a property's sub-properties under it (Font, then Font.Size)"},
    {GestureKind::Collapse, "collapse", "collapse", "PROPERTY", Property,
     "hide a property's sub-properties again"},
    {GestureKind::EditorAdd, "editorAdd", "editor add", "", Editor,
     "the editor window's Add button"},
    {GestureKind::EditorDelete, "editorDelete", "editor delete", "", Editor,
     "the editor window's Delete button"},
    {GestureKind::EditorUp, "editorUp", "editor up", "", Editor,
     "the editor window's Move Up button"},
    {GestureKind::EditorDown, "editorDown", "editor down", "", Editor,
     "the editor window's Move Down button"},
    {GestureKind::EditorSelect, "editorSelect", "editor select", "ROWS", EditorRows,
     "select rows of the editor window's list: 1,2,4 or 1-3 or all or none"},
    {GestureKind::EditorKey, "editorKey", "editor key", "KEY", EditorText,
     "press a key in the editor window's list (Delete, Insert, Ctrl+A, 46)"},
    {GestureKind::EditorType, "editorType", "editor type", "TEXT", EditorText,
     "type characters into the editor window's list"},
    {GestureKind::EditorClose, "editorClose", "editor close", "", Editor,
     "close the editor window"},
    {GestureKind::EditorCopy, "editorCopy", "editor copy", "[--to FILE]", EditorClipboard,
     "copy the items of the selected rows as collection item text (to the clipboard, or a file)"},
    {GestureKind::EditorPaste, "editorPaste", "editor paste", "[--from FILE]", EditorClipboard,
     "paste items from the clipboard (or a file) after the selected rows"},
    {GestureKind::EditorDuplicate, "editorDuplicate", "editor duplicate", "", Editor,
     "put copies of the selected rows' items after them"},
    {GestureKind::EditorMoveUp, "editorMoveUp", "editor move-up", "[N]", EditorCount,
     "move the selected rows' items N places (1) up together, as one step"},
    {GestureKind::EditorMoveDown, "editorMoveDown", "editor move-down", "[N]", EditorCount,
     "move the selected rows' items N places (1) down together, as one step"},
    {GestureKind::Show, "show", "show", "", None, "everything the IDE shows now"},
    {GestureKind::Save, "save", "save", "[FILE]", OptionalText, "write the form file (atomically)"},
    {GestureKind::Undo, "undo", "undo", "", None, "take back the last change to the form"},
    {GestureKind::Redo, "redo", "redo", "", None, "do again the last change undone"},
    {GestureKind::Copy, "copy", "copy", "[--to FILE]", Clipboard,
     "copy the selected components as form text (to the clipboard, or a file)"},
    {GestureKind::Cut, "cut", "cut", "[--to FILE]", Clipboard,
     "copy the selected components, then delete them"},
    {GestureKind::Paste, "paste", "paste", "[on PARENT] [--from FILE]", Clipboard,
     "paste components from the clipboard (or a file's form text), freshly named"},
};

// The order within these lists is the order in which the keys appear in a gesture's JSON and in
// the "arguments" of the gesture table. A new key also needs a branch in ToJson(const Gesture&),
// which passes over a key it does not compare against.
constexpr const char* kNameKeys[] = {"names"};
constexpr const char* kDropKeys[] = {"names", "x", "y", "parent"};
// The x and y keys belong to the first name and "places" to the names after it: move A 1 2 B 3 4
// has names [A, B], x 1, y 2 and places [[3, 4]]. Sizes split the same way below.
constexpr const char* kMoveKeys[] = {"names", "x", "y", "places"};
constexpr const char* kSizeKeys[] = {"names", "width", "height", "sizes"};
constexpr const char* kBoundsKeys[] = {"names", "x", "y", "width", "height"};
constexpr const char* kPropertyKeys[] = {"property"};
constexpr const char* kPropertyValueKeys[] = {"property", "text"};
constexpr const char* kTextKeys[] = {"text"};
constexpr const char* kEditorKeys[] = {"window"};
constexpr const char* kEditorRowsKeys[] = {"window", "rows"};
constexpr const char* kEditorCountKeys[] = {"window", "count"};
constexpr const char* kEditorTextKeys[] = {"window", "text"};
// One list serves copy, cut and paste, so it is the union of what they take; "parent" comes from
// the on PARENT part of paste.
constexpr const char* kClipboardKeys[] = {"parent", "text"};

}  // namespace

std::span<const GestureSpec> Gestures() {
  return kGestures;
}

const GestureSpec& SpecOf(GestureKind kind) {
  for (const GestureSpec& g : kGestures)
    if (g.Kind == kind) return g;
  // The result is a reference, so a kind without a row cannot be answered with null as in the Find
  // functions; callers get an exception instead.
  throw GestureError("a gesture of an unknown kind");
}

// Compares exactly, case included: "editorAdd" finds its row and "editoradd" gives null.
const GestureSpec* FindWire(std::string_view wire) {
  for (const GestureSpec& g : kGestures)
    if (wire == g.Wire) return &g;
  return nullptr;
}

// The whole verb is compared at once, so an editor verb must arrive as its two words with one
// blank, "editor select", without the collection that Usage shows between them.
const GestureSpec* FindVerb(std::string_view verb) {
  // Alias is null in rows that give none, so it is tested before it is compared.
  for (const GestureSpec& g : kGestures)
    if (SameText(verb, g.Verb) || (g.Alias && SameText(verb, g.Alias))) return &g;
  return nullptr;
}

std::string Usage(const GestureSpec& gesture) {
  std::string verb = gesture.Verb;
  const std::size_t blank = verb.find(' ');
  // Inserting before the blank keeps that blank as the separator of the second word: "editor
  // select" has it at index 6 and becomes "editor [COLLECTION] select", then gains " ROWS" below.
  // A one-word verb such as "drop" is left as it is.
  if (blank != std::string::npos) verb.insert(blank, " [COLLECTION]");
  // A gesture without arguments has an empty string here, never null, so reading the first
  // character is enough to test for it, and "undo" gets no trailing blank.
  return *gesture.Arguments ? verb + " " + gesture.Arguments : verb;
}

std::span<const char* const> WireKeys(GestureArgs args) {
  switch (args) {
    case None:
      // An empty span makes the loops over the keys do nothing, so such a gesture is written with
      // "kind" alone.
      return {};
    // A single name travels as a list of one, so both shapes use the same key.
    case Name:
    case Names:
      return kNameKeys;
    case Drop:
      return kDropKeys;
    case Move:
      return kMoveKeys;
    case Size:
      return kSizeKeys;
    case Bounds:
      return kBoundsKeys;
    case Property:
      return kPropertyKeys;
    case PropertyValue:
      return kPropertyValueKeys;
    case OptionalText:
      return kTextKeys;
    case Editor:
      return kEditorKeys;
    case EditorRows:
      return kEditorRowsKeys;
    case EditorCount:
      return kEditorCountKeys;
    case EditorText:
      return kEditorTextKeys;
    case Clipboard:
      return kClipboardKeys;
    // The file of --to or --from travels as "text", which gives this shape the same two keys as
    // EditorText.
    case EditorClipboard:
      return kEditorTextKeys;
  }
  // Each enumerator returns above, so this is reached only by a value cast from outside the
  // enumeration. A new shape without a case would land here and lose its arguments in the JSON.
  return {};
}

}  // namespace host::session
