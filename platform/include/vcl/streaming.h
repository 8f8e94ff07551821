// Form files, both ways: the reader builds components from the text of a form file, the
// writer writes components as such text. Both share one lexer and one value model.
//
// The format, as the IDE stores forms:
//   object Name: TClass            (also `inherited` and `inline`; `object TClass` for an
//     Prop = value                  unnamed component; an optional `[n]` after the class
//     Font.Name = 'Tahoma'          keeps an inherited child's place)
//     object Child: TClass
//     end
//   end
// Values: 64-bit integers (-12, $1F; hex up to the largest 64-bit integer), floats (1.5,
// 2E3), identifiers (enumeration values, named constants such as clBtnFace, True/False,
// component references or nil, event method names),
// strings (quoted runs with '' for a quote and #nnn character codes between them, joined
// with + across lines; the 8-bit text read is UTF-8: #nnn is a code point, in a file named
// *.lfm one up to 255 is that byte, and raw bytes that are not UTF-8 are read as the
// characters of the Windows Latin code page), sets [a, b], lists ( ... ) of values,
// collections <item ... end item ... end>, and binary data { hex digits }. An `inline`
// frame owns the components nested in it: names are unique per owner, and an `inherited`
// block inside a frame names the frame's component.
//
// The writer writes the published properties (nested objects as Font.Name) that differ
// from the defaults of a freshly made object of the same class, in property-table order,
// then the registered binary properties; a control (not the root) is written with its Left,
// Top, Width and Height (a tool button without its size) wherever it has no record of a
// file. Not written: a property an object takes from its
// Action, the root's fields (object properties named like the component they hold), and a
// font's Size (it follows from Height). A form's defaults are a plain TForm's, since a form
// class's own constructor reads its form file. Strings: printable ASCII quoted, control characters
// as #nnn, other characters as #nnn code points, or, in a file read in a design session that
// stores its strings raw, as raw UTF-8 (and always in a *.lfm) or as raw code-page bytes; a
// string longer than 64 bytes goes on the following lines in pieces of at most 64 joined with +.
// Lists, collections and binary data (32 bytes a line) go on lines of their own; children follow
// the properties in creation order; two spaces indent each level; lines end with CR LF unless the
// form was read in a design session from a file whose lines end with LF.
//
// A design session (TReadOptions::KeepUnknown, and a TFormDocument the read fills and the
// writer is handed) keeps the file it read: the writer writes each value the session did
// not change with the very text it was read from, in the file's order (a changed one anew
// in its place, a newly set one among them in property-table order; the blanks a known
// collection's lines end in and a `>` on a line of its own kept), and keeps what the host
// does not know (see TUnknownComponent). What the session did not change is
// judged by the values once the read was done, so layout a control did on loading does
// not count as a change. Objects and collection items keep their records while they live
// (a freed component's go with it); children keep the file's order, new ones follow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/classes.h"
#include "rtl/collections.h"
#include "rtl/resources.h"
#include "rtl/system.h"
#include "vcl/controls.h"

PLATFORM_EXCEPTION(EWriteError, EFilerError);

namespace form_streaming {
struct Document;
}  // namespace form_streaming

// The classes a form file may name. The platform's own visual classes are always known;
// a package registers its classes when its unit initializes and unregisters them when it
// finalizes, so no class outlives its code.
PLATFORM_API void RegisterClass(TClass cls);
PLATFORM_API void UnRegisterClass(TClass cls) noexcept;
// Drops every registered class whose code lives in module.
PLATFORM_API void UnRegisterModuleClasses(HINSTANCE module) noexcept;
// The class of that name (ignoring letter case), or null.
PLATFORM_API TClass GetClass(std::string_view name) noexcept;
// The class of that name, or EClassNotFound "Class <name> not found".
PLATFORM_API TClass FindClass(std::string_view name);

// Named integer constants of an integer type (the colours of TColor): the value of ident,
// or false when it names none; and, for writing, the name of a value (false: none).
using TIdentToInt = bool (*)(std::string_view ident, std::int64_t& value);
using TIntToIdent = bool (*)(std::int64_t value, std::string& ident);
PLATFORM_API void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt,
                                        TIntToIdent intToIdent = nullptr);

// Collections a form file fills with <item ... end>: the platform's TCollection is known;
// a library whose collection classes do not descend from it registers how to reach their
// items (BeginUpdate/EndUpdate may be null), and unregisters it when its unit finalizes.
struct TCollectionAccess {
  int (*Count)(TPersistent* collection);
  TPersistent* (*Item)(TPersistent* collection, int index);
  TPersistent* (*Add)(TPersistent* collection);  // a new item at the end
  void (*Clear)(TPersistent* collection);
  TClass (*ItemClass)(TPersistent* collection);
  void (*BeginUpdate)(TPersistent* collection) = nullptr;
  void (*EndUpdate)(TPersistent* collection) = nullptr;
  // Swaps the items at two indexes, and frees the item at an index (the items after it move
  // up one); null where the library offers none, and items then keep their order.
  void (*Exchange)(TPersistent* collection, int index1, int index2) = nullptr;
  void (*Delete)(TPersistent* collection, int index) = nullptr;
};
PLATFORM_API void RegisterCollectionAccess(TClass collectionClass, const TCollectionAccess& access);
PLATFORM_API void UnRegisterCollectionAccess(TClass collectionClass) noexcept;

// Binary data a class keeps in its form file beside the published properties
// (`Name = { hex }`); Replaces names a published property the writer then leaves out (the
// same data in an older form). The image lists' pictures are one: `Bitmap`, see
// imagelist_streams.h for its layouts.
struct TBinaryProperty {
  const char* Name;
  std::string (*Write)(TObject* instance);                  // empty: nothing to store
  void (*Read)(TObject* instance, std::string_view bytes);  // throws on bad data
  const char* Replaces = nullptr;
};
PLATFORM_API void RegisterBinaryProperty(TClass cls, const TBinaryProperty& prop);

struct TReadOptions {
  // A design session: a component of an unknown class becomes a TUnknownComponent; the top
  // object may be of any class (root is designed as what it is, the file's class name is
  // kept for writing); `inherited` children missing from root are made as `object` ones
  // would be; an unknown property, a value a property refuses, an unknown event method or
  // component reference is kept as read rather than being an error.
  bool KeepUnknown = false;
  // An event naming a method the root's class does not publish is bound to that name
  // without code (TMethod::Name): a form designed with its unit's source names methods
  // that exist only there.
  bool DesignMethods = false;
  // Named in error messages ("Unit1.dfm:3:5: ...") when not empty.
  std::string FileName;
};

// Objects and collections nest at most kMaxFormNesting levels deep; a deeper file is an
// EReadError (it would otherwise exhaust the reader's stack), and the writer refuses with
// EWriteError components nested deeper than that.
inline constexpr int kMaxFormNesting = 256;

// What a design session keeps of the form file it read into a root: the file's text and,
// for every object and collection item read, where it stood and what its values were once
// the read was done, so that the writer, handed it, writes back what the session did not
// change as it was. A read fills it (replacing what it held); the session holds it as long
// as it designs the root. A component's record goes with the component, and the document
// empties when its root is freed. Reading and writing one document from two threads at
// once is not supported.
class PLATFORM_API TFormDocument {
 public:
  TFormDocument() noexcept;
  ~TFormDocument();
  TFormDocument(TFormDocument&& other) noexcept;
  TFormDocument& operator=(TFormDocument&& other) noexcept;
  TFormDocument(const TFormDocument&) = delete;
  TFormDocument& operator=(const TFormDocument&) = delete;

  // The root the file was read into; null while empty.
  TComponent* Root() const noexcept;
  // The class name the file gave the root (the class it is designed on may be an
  // ancestor); empty while empty.
  std::string FileClassName() const;
  void Clear() noexcept;

 private:
  friend struct TFormDocumentAccess;
  std::unique_ptr<form_streaming::Document> FDoc;
};

// Reads a form file's text into root: the file's top object must be of root's class (or
// an ancestor of it, for an inherited form); its name becomes root's name, made unique
// among root's owner's components by a suffix "_1", "_2", ... when it is taken. The
// components it creates are owned by root. On an error (EReadError, EClassNotFound,
// EPropertyError is reported as EReadError) the components created so far are freed again
// and the message says where: "FILE:LINE:COLUMN: what" with a file name, else
// "Error reading form file at line LINE, column COLUMN: what". The whole file is checked
// for syntax before any component is made.
PLATFORM_API void ReadComponentText(std::string_view text, TComponent* root);
PLATFORM_API void ReadComponentText(std::string_view text, TComponent* root,
                                    const TReadOptions& options);
// The same, keeping the file in document for the writer (a design session's read). On an
// error document is left as it was.
PLATFORM_API void ReadComponentText(std::string_view text, TComponent* root,
                                    const TReadOptions& options, TFormDocument& document);
// Reads a form file; a missing, unreadable or not regular file is an EReadError naming it.
PLATFORM_API void ReadComponentFile(const std::string& fileName, TComponent* root,
                                    const TReadOptions& options = {});
PLATFORM_API void ReadComponentFile(const std::string& fileName, TComponent* root,
                                    const TReadOptions& options, TFormDocument& document);

// Reads the form resource of cls (its name in upper case, RCDATA, in the class's module)
// into instance; false when the module has no such resource.
PLATFORM_API bool ReadComponentResource(TComponent* instance, TClass cls);

// The form file of root and the components it owns, written anew.
PLATFORM_API std::string WriteComponentText(TComponent* root);
// The form file of root as document, read into root, says: what the session did not change
// as it was read, the file's class name for root, the file's line ends. A document of
// another root (or an empty one) is not used.
PLATFORM_API std::string WriteComponentText(TComponent* root, const TFormDocument& document);
// Writes it to fileName through a new file beside it that then replaces it, so a failure
// (EWriteError naming the file) leaves the old file as it was.
PLATFORM_API void WriteComponentFile(const std::string& fileName, TComponent* root);
PLATFORM_API void WriteComponentFile(const std::string& fileName, TComponent* root,
                                     const TFormDocument& document);

// One component of a form as form text, for a design session's undo and clipboard: its
// object block with the children it holds written inside it, as WriteComponentText would
// write it with document (indented as deep as it sits in the form), and the places in the
// form file of it and its children, by name, so that reading it back puts them where they
// were.
struct TComponentFragment {
  std::string Text;
  std::vector<std::pair<std::string, std::size_t>> Places;
  // A component read anew that Places does not name: recorded after everything the form
  // file holds (what it keeps as read, an event whose method is unknown, is written back),
  // rather than left unrecorded (written anew, in creation order after the recorded ones).
  bool AtEnd = false;
};
PLATFORM_API TComponentFragment WriteComponentFragment(TComponent* root, TComponent* component,
                                                       const TFormDocument& document);
// Reads one object block into root. When root holds a component of the block's name, the
// block's properties are read into it (its collections are refilled, one the block leaves
// out emptied, and so on for children of the block that exist); otherwise the component
// is made, with its children, owned by root and placed in parent (null: root). References
// resolve against all of root's components. What is read is recorded in document, when it
// is root's, as a read file is, so the writer writes it back as the block had it. Errors
// as for ReadComponentText; the components made so far are freed again.
PLATFORM_API void ReadComponentFragment(const TComponentFragment& fragment, TComponent* root,
                                        TComponent* parent, const TReadOptions& options,
                                        TFormDocument& document);

// Gives to what document knew of item: to, an item of collection, is then written as item
// would have been, and item no longer is. A design session's undo history calls it for the
// copy of an item taken out of its collection, and (to the same as item) for an item put
// back into another collection than the one it came from. The items of item's own
// collections take a call each. Nothing when document knew nothing of item.
PLATFORM_API void MoveItemRecord(TFormDocument& document, const TPersistent* item, TPersistent* to,
                                 TPersistent* collection);

// The kind of a value in a form file, as far as its text tells.
enum class TUnknownValueKind { Integer, Float, String, Identifier, Set, List, Collection, Binary };

// One property of an object whose class the host does not know, as a design session shows
// and edits it.
struct TUnknownProperty {
  std::string Name;
  TUnknownValueKind Kind = TUnknownValueKind::Integer;
  // What the inspector shows: a string's characters; a list, set or collection's text on
  // one line; "(Binary)" for binary data; any other value's text.
  std::string Text;
  bool Edited = false;  // set in this session
};

class TUnknownComponent;

// An item of a stand-in's collection: its properties as the file gave them, edited by the
// rules of TUnknownComponent::SetProperty. A new item has none.
class PLATFORM_API TUnknownItem : public TCollectionItem {
  DECLARE_CLASS(TUnknownItem, TCollectionItem)
  friend struct TUnknownAccess;

 public:
  TUnknownItem() = default;
  ~TUnknownItem() override;
  std::vector<TUnknownProperty> Properties() const;
  void SetProperty(const std::string& name, const std::string& text);
  void CheckProperty(const std::string& name, const std::string& text) const;
  // The first string property's text, else the class name.
  std::string GetDisplayName() override;

  struct Value {
    std::string Name;
    TUnknownValueKind Kind;
    std::string Text;  // a string's characters; any other value as the file writes it
    std::string Read;  // from the end of the name to the end of the value as read; empty
                       // once set
  };
  const std::vector<Value>& Values() const noexcept { return FValues; }

 private:
  friend class TUnknownComponent;
  std::vector<Value> FValues;
};

// A stand-in's collection property as items, made when a session first edits it item by
// item; from then on it is written from its items.
class PLATFORM_API TUnknownCollection : public TCollection {
  DECLARE_CLASS(TUnknownCollection, TCollection)

 public:
  TUnknownCollection() = default;
  TUnknownCollection(TUnknownComponent* owner, std::string propertyName);
  ~TUnknownCollection() override;
  const std::string& PropertyName() const noexcept { return FPropertyName; }
  // Whether an item was added, deleted, moved or edited since the collection was made.
  bool Touched() const noexcept { return FTouched; }
  void Touch() noexcept { FTouched = true; }
  void Untouch() noexcept { FTouched = false; }

 protected:
  void Changed() override { FTouched = true; }

 private:
  std::string FPropertyName;
  bool FTouched = false;
};

// What a design session made of an object whose class the host does not know: it holds the
// name, the class name and the properties as they were read, and the writer writes them
// back as they were, but for the values set since (in their place; a new property after the
// others); children of the file's object are components of the form (owned by the root)
// placed in it. It is a windowed control so that known controls can sit in it, and
// otherwise inert: its own published properties are neither read nor written.
class PLATFORM_API TUnknownComponent : public TWinControl {
  DECLARE_CLASS(TUnknownComponent, TWinControl)

 public:
  TUnknownComponent();
  ~TUnknownComponent() override;
  // The class name the file gave, e.g. "TButton".
  const std::string& FileClassName() const noexcept { return FFileClass; }
  // The properties in file order, each name with its value's text as read.
  std::vector<std::pair<std::string, std::string>> PropertyTexts() const;
  // The properties as they are now: the file's in file order (a name given twice once),
  // then the ones set new, in the order they were set.
  std::vector<TUnknownProperty> Properties() const;
  // Sets a property (any letter case) from the text a person types, checked as far as the
  // value's kind allows: a string takes any text as its characters; any other kind takes a
  // value in form-file syntax of the same kind (an integer stays an integer, a float takes
  // any number, an identifier an identifier, a set, list, collection or binary value a whole
  // one). A new property takes the kind its text has (a quoted string for a string). Raises
  // EPropertyError saying why, in one line, and changes nothing, when the text does not fit.
  void SetProperty(const std::string& name, const std::string& text);
  // The edit SetProperty would make, without making it (EPropertyError when it cannot).
  void CheckProperty(const std::string& name, const std::string& text) const;

  // A value set in this session: its kind, and its text as the form file writes it (a
  // string's characters, unquoted).
  struct Edit {
    std::string Name;
    TUnknownValueKind Kind;
    std::string Value;
  };
  const std::vector<Edit>& Edits() const noexcept { return FEdits; }
  const Edit* EditOf(std::string_view name) const noexcept;

  // The collection property of that name as items (made on the first call), or null when
  // the property holds no collection. Once made, a whole value no longer replaces it.
  TUnknownCollection* Collection(const std::string& name);
  // The collection made of that property, or null.
  TUnknownCollection* MadeCollection(std::string_view name) const noexcept;

 private:
  friend struct TUnknownAccess;
  Edit Checked(const std::string& name, const std::string& text) const;
  std::string FFileClass;
  std::shared_ptr<const void> FKeep;  // the read file the node lives in
  const void* FNode = nullptr;
  std::vector<Edit> FEdits;
  std::vector<TUnknownCollection*> FCollections;  // owned
};
