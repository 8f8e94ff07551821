// How the rows of an editor window's list differ between two steps, as the few rows a
// person sees come, go or change their text: what a step prints instead of every row.
#pragma once

#include <string>
#include <vector>

#include "session/design_session.h"
#include "session/row_texts.h"

namespace host::session {

// The rows to add to, remove from and relabel in was to make now, in the order of the
// list: the rows both share at the start and the end are left out; of what lies between,
// one list holding the other in order gives only the rows added (or removed), lists of
// equal length give the rows whose text changed, and otherwise the rows of the shorter
// stretch are relabelled and the rest added or removed. Costs a walk over both lists,
// whatever the length of either.
std::vector<RowEdit> RowEditsBetween(const std::vector<std::string>& was,
                                     const std::vector<std::string>& now);
std::vector<RowEdit> RowEditsBetween(const RowTexts& was, const RowTexts& now);

}  // namespace host::session
