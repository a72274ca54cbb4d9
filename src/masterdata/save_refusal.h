#pragma once

#include "core/row_changes.h"

#include <QString>

#include <optional>

namespace masterdata {

// A save refused by an editor's check: the message to show and the box (by column name,
// or the editor's own name for a box without a column) that gets the focus.
struct Refusal
{
    QString message;
    QString field;
};

using CheckResult = std::optional<Refusal>;

// What an editor's save came to.
struct EditorSave
{
    CheckResult refusal;  // set when a check failed; nothing was written then
    // Whether an edit was written or found its row changed or gone meanwhile.
    core::RowWrite written = core::RowWrite::Written;
    QString code;  // the code saved ('' when nothing was)
};

} // namespace masterdata
