// The gestures of a design session, in one table: what each is called on the wire (the
// web's JSON "kind"), the verb a script gives it, its arguments and a line of help. The
// script reader and writer, the web's JSON reader, the step writer and the page (through
// GET /api/gestures) all read this table, so a gesture added here and in the session's
// Perform works through every front.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "session/design_session.h"

namespace host::session {

// The shape of a gesture's arguments: which fields of Gesture it reads, and how a script
// line writes them.
enum class GestureArgs {
  None,             // inspect
  Name,             // dblclick NAME: Names[0]
  Names,            // select NAME [NAME...]: Names
  Drop,             // drop CLASS [at X Y] [on PARENT]: Names[0], At, Parent
  Move,             // move NAME X Y [NAME X Y...]: Names, At (Names[0]'s), Places (the rest)
  Size,             // size NAME W H [NAME W H...]: Names, Extent (Names[0]'s), Extents (the rest)
  Bounds,           // bounds NAME X Y W H: Names[0], At, Extent
  Property,         // values PROPERTY: Property
  PropertyValue,    // set PROPERTY VALUE: Property, Text
  OptionalText,     // save [FILE]: Text
  Editor,           // editor [COLLECTION] add: Window
  EditorRows,       // editor [COLLECTION] select ROWS: Window, Rows
  EditorCount,      // editor [COLLECTION] move-up [N]: Window, Count
  EditorText,       // editor [COLLECTION] key KEY: Window, Text
  Clipboard,        // copy [--to FILE], paste [on PARENT] [--from FILE]: Parent, Text
  EditorClipboard,  // editor [COLLECTION] copy [--to FILE], paste [--from FILE]: Window, Text
};

struct GestureSpec {
  GestureKind Kind;
  const char* Wire;       // the JSON kind: "editorSelect"
  const char* Verb;       // the script's words: "select", "editor select"
  const char* Arguments;  // as a usage line shows them after the verb: "ROWS"
  GestureArgs Args;
  const char* Help;             // one line
  const char* Alias = nullptr;  // another verb a script may use
};

// Every gesture, in the order help lists them.
std::span<const GestureSpec> Gestures();
// The row of a kind (every kind has one).
const GestureSpec& SpecOf(GestureKind kind);
// The row of a wire name or script verb; null when there is none.
const GestureSpec* FindWire(std::string_view wire);
const GestureSpec* FindVerb(std::string_view verb);
// "editor [COLLECTION] select ROWS", "drop CLASS [at X Y] [on PARENT]".
std::string Usage(const GestureSpec& gesture);
// The JSON keys a gesture of these arguments reads besides "kind".
std::span<const char* const> WireKeys(GestureArgs args);

}  // namespace host::session
