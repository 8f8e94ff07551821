// A design session: one form file open in a designer of the IDE, driven one gesture at a
// time as a person drives the form designer, the Object Inspector and the editor windows
// the packages open. Every way in (script, prompt, web page) goes through this class, and
// it is the only code that touches designers and editor windows.
//
// Run takes one gesture and gives what it changed as one value; State gives what the IDE
// shows now. Both are plain values: fronts print them, turn them into JSON or draw them.
// Nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "session/row_texts.h"
#include "session/shared_list.h"
#include "vcl/forms.h"
#include "vcl/streaming.h"

class TListView;

namespace host {

class Ide;
class FormDesigner;
class Inspector;

namespace session {

class FormUnit;
struct ItemsChange;
struct SelectionRecord;

enum class GestureKind {
  Drop,           // a palette class onto the form (at At when given), or onto Parent
  Move,           // Names[0] to At: Left and Top within its parent (the others to Places)
  Size,           // Names[0] to Extent: Width and Height (the others to Extents)
  Bounds,         // Names[0] to At and Extent at once: Left, Top, Width and Height
  Select,         // Names: the objects to select, in order
  DoubleClick,    // Names[0]: a component
  Delete,         // Names[0]: a component
  CloseDesigner,  //
  Inspect,        // the inspector's rows for the selection
  Set,            // Property = Text
  Values,         // the drop-down values of Property
  Pick,           // Property = Text, picked from its drop-down values
  Ellipsis,       // the ellipsis button of Property
  EditorAdd,      // the editor window's buttons, on Window (empty: the foreground window)
  EditorDelete,
  EditorUp,
  EditorDown,
  EditorSelect,  // Rows
  EditorKey,     // Text: a key name (Delete, Insert, Enter, A, ...) or a key code
  EditorType,    // Text: characters typed into the window's list
  EditorClose,
  // The items of the window's selected rows: copied as collection item text (Text: to a
  // file instead of the clipboard); the clipboard's (Text: a file's) pasted after the
  // selection (the end when none); copies of them put after them; moved one place up or
  // down together. Pasted and duplicated items end up selected, moved ones stay so.
  EditorCopy,
  EditorPaste,
  EditorDuplicate,
  EditorMoveUp,
  EditorMoveDown,
  Show,      // the whole state
  Save,      // Text: the file (empty: the form file)
  Undo,      // the last step the history holds
  Redo,      // the last step undone
  Copy,      // the selected components onto the clipboard (Text: a file instead)
  Cut,       // copied, then deleted
  Paste,     // the clipboard's components (Text: a file's instead) onto the form, or Parent
  Expand,    // the expander of Property: its sub-properties shown under it
  Collapse,  // ... and hidden again
};

// Rows of an editor window's list, 0-based, both ends included.
struct RowRange {
  int First = 0;
  int Last = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};
// All rows, no rows (no ranges), or the rows of the ranges.
struct RowSelection {
  bool All = false;
  std::vector<RowRange> Ranges;
  friend bool operator==(const RowSelection&, const RowSelection&) = default;
};

// A point or an extent in pixels.
struct GesturePoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const GesturePoint&, const GesturePoint&) = default;
};

struct Gesture {
  GestureKind Kind = GestureKind::Show;
  // Select: name paths (LumoListview1, LumoListview1.Groups[0]); Drop: the class;
  // DoubleClick, Bounds: one component; Delete, Move, Size: one or more.
  std::vector<std::string> Names;
  std::string Parent;    // Drop: the control to drop onto (empty: the form)
  std::string Property;  // Set, Values, Ellipsis
  // Set: the value; EditorKey: the key; EditorType: the text; Save, Copy, Cut, Paste,
  // EditorCopy, EditorPaste: the file (empty: the form file, the clipboard)
  std::string Text;
  std::string Window;  // Editor...: the collection's name path (empty: the foreground one)
  RowSelection Rows;   // EditorSelect
  // Drop: where the component lands, in the form's client pixels (none: where the IDE puts
  // it); Move, Bounds: the new Left and Top, in its parent's client pixels.
  std::optional<GesturePoint> At;
  GesturePoint Extent;  // Size, Bounds: the new Width (X) and Height (Y)
  // Move: the new Left and Top of Names[1], Names[2]... (Names[0]'s is At), one each.
  std::vector<GesturePoint> Places;
  // Size: the new Width and Height of Names[1], Names[2]... (Names[0]'s is Extent), one each.
  std::vector<GesturePoint> Extents;
  int Count = 1;  // EditorMoveUp, EditorMoveDown: how many places
  friend bool operator==(const Gesture&, const Gesture&) = default;
};

// Where a component is, as the form file keeps it: a control's Left, Top, Width and Height
// in its parent's client area (the form's: its client size), a non-visual component's
// design position (Left and Top; Width and Height are its icon's). Align is the control's
// alignment (alNone for a non-visual component).
struct Geometry {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Visual = false;  // a control, drawn as itself; false: an icon on the form
  std::string Align = "alNone";
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

struct ComponentState {
  std::string Name;
  std::string Class;
  std::string Parent;  // the control holding it; empty for the form and non-visual components
  Geometry Bounds;
};

struct InspectorRowState {
  // The path a gesture names the row by: the property's name after those of the rows it is
  // a sub-property of, joined by dots (Font, Font.Size, Font.Style.fsBold).
  std::string Name;
  std::string Type;
  std::string Value;  // empty when the selected objects hold different values
  // The attributes the inspector acts on: "valueList", "dialog", "readOnly", "multiSelect",
  // "subProperties", "sortList", and "event" for an event (a method property).
  std::vector<std::string> Attributes;
  // The property categories the packages registered that list it (the inspector's
  // "arrange by category"), in registration order; a sub-property's are those of the row of
  // depth 0 it is under.
  std::vector<std::string> Categories;
  // The drop-down values of a row that has them (valueList), once a front asked for them
  // (DesignSession::AddDropDownValues); none otherwise.
  std::optional<std::vector<std::string>> Values;
  int Depth = 0;          // 0: a property of the selection; 1: under such a row; ...
  bool Expanded = false;  // a row with "subProperties" whose sub-properties follow it
};

// A button of an editor window's tool bar, left to right, as the window's own controls
// have it (its action's caption, hint, picture and enabled state when it has one).
struct ToolButtonState {
  bool Separator = false;  // a gap between groups of buttons; nothing else is set
  std::string Caption;
  std::string Hint;
  int ImageIndex = -1;  // the picture in the tool bar's image list; -1: none
  bool Enabled = false;
  std::string Gesture;  // the wire name of the gesture pressing it gives (editorAdd)
  friend bool operator==(const ToolButtonState&, const ToolButtonState&) = default;
};

struct EditorWindowState {
  std::string Collection;  // the name path of the collection it edits (empty once gone)
  std::string Caption;
  std::vector<ToolButtonState> Buttons;
  std::vector<std::string> Rows;
  std::vector<int> Selected;
  std::string Status;
  bool Foreground = false;
};

// The designer's grid: Step pixels apart; shown; whether moves and sizes by mouse snap to it.
struct GridState {
  int Step = 8;
  bool Show = true;
  bool Snap = true;
};

struct DesignState {
  std::string File;                        // the form file
  std::string Form;                        // the form's name
  std::string FormClass;                   // the class the file declares (TForm1)
  std::string DesignedOn;                  // the class it is designed on (TLumoTaskPanelForm)
  bool Open = false;                       // false once the designer is closed
  bool Modified = false;                   // edited since opened or last saved
  std::size_t UndoSteps = 0;               // steps undo can take back now
  std::size_t RedoSteps = 0;               // steps redo can do again now
  std::vector<ComponentState> Components;  // the form, then its components in creation order
  std::vector<std::string> Selection;      // name paths, in selection order
  GridState Grid;
  std::vector<InspectorRowState> Inspector;
  std::vector<EditorWindowState> Editors;  // in the order they opened
};

// What a change is about; each kind fills the fields of Change it names, the rest stay
// empty.
enum class ChangeKind {
  ComponentAdded,    // Subject: name, Value: class, Parent: the control holding it
  ComponentRemoved,  // Subject: name
  Bounds,            // Subject: name, Bounds: its geometry now, OldBounds: before
  Selection,         // Items: the new selection
  Inspector,         // Inspector: every row (the selection changed)
  Property,          // Subject: row, Value: the value now, Old: the value before
  EditorOpened,      // Subject: collection; Caption; Items: rows; Rows: selected; Value: status;
                     // Buttons
  EditorClosed,      // Subject: collection
  EditorRows,        // Subject: collection; Items: rows; RowEdits: how they differ from before
  EditorSelection,   // Subject: collection; Rows: selected rows
  EditorButtons,     // Subject: collection; Buttons: the tool bar now
  EditorStatus,      // Subject: collection; Value: status text now, Old: before
  Foreground,        // Subject: the collection of the window now in front
  ModalEdit,         // Value: the characters handed to the designer's modal edit
  Modified,          // Value: "true" or "false"
  DesignerClosed,    //
  Saved,             // Value: the file written
};

// A row of an editor window's list that a step added, removed or relabelled.
struct RowEdit {
  enum class What { Added, Removed, Relabelled };
  What Edit = What::Added;
  int Row = 0;          // Added, Relabelled: its place now; Removed: the place it had
  std::string Caption;  // what it shows now (Removed: what it showed)
  std::string Old;      // Relabelled: what it showed before
  friend bool operator==(const RowEdit&, const RowEdit&) = default;
};

// A change is a plain value; its lists (Items, Rows, RowEdits, Inspector) read as const
// vectors and are shared by its copies, the large ones made from what the step kept when a
// front first reads them (so a front that reads a result after later gestures still reads
// what that step changed). Edit() gives a list of one's own to change.
struct Change {
  ChangeKind Kind = ChangeKind::Modified;
  std::string Subject;  // the component, inspector row or collection the change is about
  std::string Value;    // what it is now (its class for an added component)
  std::string Old;      // Property, EditorStatus: what it was before
  std::string Parent;   // ComponentAdded: the control holding it; empty for the form's own
  std::string Caption;  // EditorOpened: the window's caption
  SharedList<std::string> Items;
  SharedList<int> Rows;
  std::vector<ToolButtonState> Buttons;     // EditorOpened, EditorButtons: the tool bar
  Geometry Bounds;                          // Bounds: the component's geometry now
  Geometry OldBounds;                       // Bounds: before
  SharedList<RowEdit> RowEdits;             // EditorRows: the rows added, removed or relabelled
  SharedList<InspectorRowState> Inspector;  // Inspector: the rows for the new selection
};

struct StepResult {
  Gesture Done;
  std::vector<Change> Changes;
  std::vector<InspectorRowState> Rows;  // Inspect
  std::vector<std::string> Values;      // Values, Pick: the drop-down values
  std::optional<DesignState> State;     // Show
  // What the session says beside the changes, a line each: a unit it cannot follow or
  // write, a method the unit lacks. Fronts show them as warnings.
  std::vector<std::string> Notes;
};

// One window of the session, handed to a drawing routine by DrawWindows: the designed
// form ("form", Name: the form's name, Form set), the Object Inspector on the selection
// ("inspector", Name "Inspector", Inspector set), or an open collection editor window
// ("editor", Name: the name path of the collection it edits, Form set). The pointers are
// valid only during the call; the drawing routine reads them and changes nothing.
struct WindowView {
  std::string Kind;
  std::string Name;
  TCustomForm* Form = nullptr;
  host::Inspector* Inspector = nullptr;
};

// The IDE's own components a session drops beside the packages' (drop TImageList), each
// with the palette page the IDE shows it on.
struct StandardComponent {
  const char* Class;
  const char* Page;
};
std::span<const StandardComponent> StandardComponents();

// The text with its control characters written out, a NUL as \0 and the others (but tab)
// as \xNN, so that a message quoting what was typed is one whole line.
std::string EscapeControls(std::string_view text);

// A gesture that cannot run: an unknown name, a row that does not exist, a button that is
// disabled, a file that cannot be written. The message says what, in one line.
class GestureError : public std::runtime_error {
 public:
  explicit GestureError(const std::string& message) : std::runtime_error(EscapeControls(message)) {}
};

// An exception raised by code the gesture ran (a package's editor, the component library,
// the platform), shown as the IDE shows it: its class and message.
class PackageError : public std::runtime_error {
 public:
  PackageError(std::string className, std::string message);
  const std::string& ClassName() const noexcept { return FClassName; }
  const std::string& Message() const noexcept { return FMessage; }

 private:
  std::string FClassName;
  std::string FMessage;
};

class DesignSession {
 public:
  // Opens the form file in a new designer of ide, whose packages are loaded. The top
  // class is the file's when the IDE knows it; otherwise the class it descends from in
  // the unit beside the file; otherwise TForm. Raises GestureError (the file cannot be
  // read or names no form) or the reader's error.
  DesignSession(Ide& ide, std::filesystem::path formFile);
  // Closes the designer if it is still open; the form file is never written here.
  ~DesignSession();
  DesignSession(const DesignSession&) = delete;
  DesignSession& operator=(const DesignSession&) = delete;

  // Runs one gesture and the messages it posts. A gesture that raises leaves what it did
  // before the error in place (as the IDE does); the form file is untouched.
  StepResult Run(const Gesture& gesture);
  // What the IDE shows now. Parts of it that nothing changed since they were last taken
  // (the components, the selection, the inspector's rows, an editor window's rows) are
  // shared with the last time rather than taken again.
  DesignState State();
  // The same with every part taken anew (and kept from then on): what State() gives,
  // whatever was kept.
  DesignState FreshState();
  // Hands each window the IDE shows to draw, one after another: the designed form (while
  // the designer is open), the inspector, then the editor windows in the order they
  // opened. The one way a front gets at the windows themselves, to draw them and nothing
  // else; errors draw raises pass on.
  void DrawWindows(const std::function<void(const WindowView&)>& draw);

  const std::filesystem::path& File() const noexcept { return FFile; }
  // What opening the form had to say (see StepResult::Notes).
  const std::vector<std::string>& OpeningNotes() const noexcept { return FOpeningNotes; }

  // A component new on the form (dropped, pasted): its field in the form class and the unit
  // its class comes from in the uses clause or includes, when the form has a unit the
  // session follows.
  void AddToUnit(TComponent* component);
  // The drop-down values of each of rows that has them (valueList), as the inspector lists
  // them for the selection now; a row whose values cannot be had keeps none. Not taken with
  // every state: listing what a reference can name walks the whole form.
  void AddDropDownValues(std::vector<InspectorRowState>& rows);
  bool IsOpen() const noexcept;
  bool IsModified() const noexcept;
  // Steps of the history that undo and redo can take now.
  std::size_t UndoSteps() const noexcept;
  std::size_t RedoSteps() const noexcept;
  // The form text the last copy or cut put on the session's clipboard; SetClipboard puts
  // another clipboard's text there (the browser's, for the page), for the next paste.
  const std::string& Clipboard() const noexcept { return FClipboard; }
  void SetClipboard(std::string text) { FClipboard = std::move(text); }
  // The bytes of form text the history holds (each text once, however many steps share it).
  std::size_t HistoryBytes() const;

 private:
  struct Snapshot;
  struct Step;

 public:
  struct Capture;  // of the history's own file, private to the session

 private:
  Snapshot Take();
  // The undo history: what a gesture is about to touch, taken before it runs; the step it
  // made of it afterwards (none when nothing changed or it failed); taking a step back or
  // forth.
  Capture Begin(const Gesture& g);
  void Finish(Capture& capture);
  void Replay(const Step& step, bool forward);
  void ReplayItems(const ItemsChange& change, bool forward);
  SelectionRecord KeepSelection() const;
  // The name paths of the selected objects, in selection order.
  std::vector<std::string> SelectedPaths() const;
  void MarkModified();
  // The selected components of the form, those held by another of them left out.
  std::vector<TComponent*> SelectedComponents(const char* what);
  std::string CopyText(const std::vector<TComponent*>& components);
  // Copied text to the clipboard, or to file when one is named (written atomically).
  void KeepCopied(std::string text, const std::string& file);
  // The text a paste takes: the clipboard's, or file's when one is named; what names text
  // that holds nothing but blanks ("components", "items").
  std::string TextToPaste(const std::string& file, const char* what) const;
  // file: the file the text was read from, named in refusals; empty for the clipboard's.
  void Paste(const std::string& text, const std::string& parent, const std::string& file);
  void DeleteWithControls(TComponent* component);
  // The editor windows' item gestures (editor_items.cpp).
  void EditorItems(const Gesture& g);
  std::vector<int> SelectedItems(TCustomForm* window, TPersistent* collection);
  std::shared_ptr<const TComponentFragment> Fragment(TComponent* c, bool fresh = false);
  std::vector<Change> Compare(const Snapshot& before, const Snapshot& after) const;
  void Perform(const Gesture& g, StepResult& result);

  FormDesigner& Designer() const;
  TCustomForm* Root() const;
  TPersistent* Resolve(const std::string& path) const;
  TComponent* ResolveComponent(const std::string& path) const;
  // A class of the palette: the packages' pages, then the IDE's standard components.
  TClass PaletteClass(const std::string& name) const;
  std::string NamePath(TPersistent* obj) const;
  // The open editor windows, in the order they opened; FFront follows the desktop.
  const std::vector<TCustomForm*>& Windows();
  TCustomForm* Window(const std::string& collection);
  TListView* ListOf(TCustomForm* window) const;
  void Press(TCustomForm* window, const char* action);
  void SelectRows(TCustomForm* window, const RowSelection& rows);
  // Selects rows (distinct, in range) of list as a person does.
  static void PickRows(TListView* list, const std::vector<int>& rows);
  void Save(const std::filesystem::path& target, StepResult& result);
  void Drop(const Gesture& g);
  // Move, Size, Bounds: each component the gesture names to its place or size, or none.
  void PlaceAll(const Gesture& g);
  // Throw the one line that says why component cannot be moved (the form, alClient) or
  // take extent (a non-visual component, alClient, a negative size).
  void CheckMovable(TComponent* component);
  void CheckSizable(TComponent* component, const GesturePoint& extent);
  void SizeForm(const GesturePoint& extent);
  // Throws what a stand-in's file text would refuse of a new place.
  void CheckPlace(TComponent* component, const Geometry& was, const Geometry& to);
  void Place(TComponent* component, const Geometry& was, const Geometry& to);
  TWinControl* ContainerAt(const GesturePoint& at) const;
  void Rename(const std::string& newName);
  std::vector<InspectorRowState> InspectorRows();
  // Types text into the row at path; when the row is not shown (under a collapsed one),
  // result tells what it changed.
  void SetRow(const std::string& path, const std::string& text, StepResult& result);
  // The selection and the inspector's rows now, taken again only when what they follow from
  // changed since they were last taken.
  std::shared_ptr<const SelectionRecord> TakeSelection();
  std::shared_ptr<const std::vector<InspectorRowState>> TakeInspector();
  void OpenUnit();

  class UnitMethods;

  Ide& FIde;
  std::filesystem::path FFile;
  std::string FFormClass;
  std::string FDesignedOn;
  TFormDocument FDocument;  // the file as read, which the writer writes what is unchanged from
  FormDesigner* FDesigner = nullptr;
  std::vector<TCustomForm*> FWindows;  // open editor windows, in the order they opened
  TCustomForm* FFront = nullptr;       // the window in front
  std::uint64_t FEventsSeen = 0;       // desktop events already looked at (EventCount)
  // The components as last taken, and the designer's counts they were taken at.
  struct ComponentsKey {
    TCustomForm* Root = nullptr;
    std::uint64_t Notifications = 0;
    int Edits = 0;
    bool operator==(const ComponentsKey&) const = default;
  };
  std::shared_ptr<const std::vector<ComponentState>> FComponents;
  ComponentsKey FComponentsKey;
  // The selection and the inspector's rows on it as last taken, and what they were taken
  // at: the selection, the designer's counts and the rows expanded. Any change to what the
  // inspector shows goes with one of them (a value set or an object changed tells the
  // designer Modified), so a gesture that changes none of them pays nothing for either.
  struct SelectionKey {
    FormDesigner* Designer = nullptr;
    std::vector<TPersistent*> Selected;
    int SelectionChanges = 0;
    int Edits = 0;
    std::uint64_t Notifications = 0;
    bool operator==(const SelectionKey&) const = default;
  };
  SelectionKey CurrentSelectionKey() const;
  bool SelectionStands(const SelectionKey& key) const;
  std::shared_ptr<const SelectionRecord> FSelection;
  SelectionKey FSelectionKey;
  std::shared_ptr<const std::vector<InspectorRowState>> FInspector;
  SelectionKey FInspectorKey;
  std::uint64_t FInspectorExpansions = 0;
  // The inspector's rows as taken at places of the history (FDone then), each with the
  // selection and the rows expanded it was taken for. Undo and redo give the form back as it
  // was at a place, so there a selection of the same names with the same rows expanded shows
  // those rows again. A new step drops the places from its own on; a change of the form that
  // makes no step, or a gesture that fails, drops them all (KeepPlaces).
  struct RowsAtPlace {
    std::size_t Done = 0;
    std::shared_ptr<const SelectionRecord> Selection;
    std::uint64_t Expansions = 0;
    std::shared_ptr<const std::vector<InspectorRowState>> Rows;
  };
  std::vector<RowsAtPlace> FRowsAt;
  static constexpr std::size_t kPlacesKept = 4;
  // What Run looks at to tell which places still stand after a gesture.
  struct HistoryMark {
    std::size_t Done = 0;
    std::size_t Steps = 0;
    int Edits = 0;
    std::uint64_t Notifications = 0;
  };
  HistoryMark Mark() const;
  void KeepPlaces(const HistoryMark& before, GestureKind kind);
  // The rows of each open editor window's list as last taken, with the list (its handle,
  // which no other window has ever had) and its repaint requests and row count then: a list
  // asks for a repaint whenever a row comes, goes, is relabelled or selected, so rows taken
  // at the same count are the rows now.
  struct ListRows {
    RowTexts Rows;
    std::vector<int> Selected;
  };
  struct ListRowsKey {
    TCustomForm* Window = nullptr;
    TListView* List = nullptr;
    HWND Handle = nullptr;
    int PaintRequests = 0;
    int Count = 0;
    bool operator==(const ListRowsKey&) const = default;
  };
  std::vector<std::pair<ListRowsKey, std::shared_ptr<const ListRows>>> FListRows;
  std::shared_ptr<const ListRows> TakeRows(TCustomForm* window);
  static SharedList<std::string> RowsOf(const std::shared_ptr<const ListRows>& list);
  static SharedList<int> SelectedOf(const std::shared_ptr<const ListRows>& list);
  bool FClosedModified = false;     // the designer was closed with edits unsaved
  std::unique_ptr<FormUnit> FUnit;  // the form's unit, when there is one it follows
  std::unique_ptr<UnitMethods> FMethods;
  std::vector<std::string> FOpeningNotes;
  std::vector<Step> FSteps;                 // the history, oldest first
  std::size_t FDone = 0;                    // steps of it in effect; those after it are undone
  std::optional<std::size_t> FSavedAt = 0;  // FDone when the form was last saved or opened
  // The text of a component the last step took after it ran, while the designer heard of no
  // modification since (Stamp: its ModifiedCalls then).
  struct LastText {
    TComponent* Component = nullptr;
    std::shared_ptr<const TComponentFragment> Text;
    int Stamp = -1;
  } FLastText;
  std::string FClipboard;  // form text: the components copied last
  // A double-click opens the component's editor, which changes nothing by itself: while the
  // designer hears of no edit and no component or item coming or going during one, the
  // component's text after it is the text before, not written again (the designer's counts
  // when it began; none for other gestures).
  struct DesignerCounts {
    int Edits = 0;
    std::uint64_t Notifications = 0;
    bool operator==(const DesignerCounts&) const = default;
  };
  std::optional<DesignerCounts> FDoubleClickFrom;
  bool UntouchedByDoubleClick() const;
};

}  // namespace session
}  // namespace host
