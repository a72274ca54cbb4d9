#pragma once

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

} // namespace masterdata
