// Items of a collection as collection item text, the `item ... end` blocks a form file holds
// between a collection property's `<` and `>`, both ways; and moving a set of items one place
// as a block. What a design session's collection editor windows copy, paste, duplicate and
// move.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "vcl/streaming.h"

// Moves the items at indexes (any order, each once, all in range; EListError otherwise) one
// place up (step -1) or down (+1), together: each run of neighbouring items moves as one,
// passing the item before (after) it. A run at the edge it moves towards stays, and so does a
// run that the staying one blocks. Gives the items' indexes afterwards, in ascending order.
// Items keep their order when the collection's access has no Exchange.
PLATFORM_API std::vector<int> MoveCollectionItems(TPersistent* collection,
                                                  std::span<const int> indexes, int step);

// The items at indexes of collection (a collection of root's form, or of its items), in that
// order, as the form file writes them: each `item`, its properties and `end` on lines of
// their own, starting at the left edge; what document recorded of an item and the session
// did not change keeps its text. A stand-in's items are written as they were read. An index
// out of range is an EListError.
PLATFORM_API std::string WriteCollectionItems(TComponent* root, TPersistent* collection,
                                              std::span<const int> indexes,
                                              const TFormDocument& document);

// Reads collection item text (`item ... end` blocks; the last may end in `end>`) into
// collection as new items placed at index at (0 to the count; the items from there move
// after them), and records them in document, when it is root's, so that the writer writes
// them back as the text has them. Each property must be one the item class publishes and
// take its value; a stand-in's collection takes every property as read. On an error
// (EReadError, saying where in the text: "NAME:LINE:COLUMN: what" with options.FileName)
// the items read so far are freed again and the collection is as it was. Gives the new
// items' indexes, in order.
PLATFORM_API std::vector<int> ReadCollectionItems(std::string_view text, TComponent* root,
                                                  TPersistent* collection, int at,
                                                  const TReadOptions& options,
                                                  TFormDocument& document);
