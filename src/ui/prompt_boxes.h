#pragma once

#include "core/prompt_port.h"

#include <QString>

class QMessageBox;

namespace ui {

// A message of more than LongMessageLines lines, as a box shows it: `head`, its lines
// before the first list with the heading of each list (a line ending in "："), above; the
// lists, from the first heading on, in a scrolling box under it. A shorter text is all head.
inline constexpr int LongMessageLines = 20;
struct MessageParts
{
    QString head;
    QString list;
};
MessageParts splitLongMessage(const QString &text);

// Widens `box` so that its caption is never cut ("提…息"): a box is at least as wide as its
// caption with the title bar's buttons beside it.
void fitToCaption(QMessageBox &box);

// The prompt port of the running program: real message boxes. Once a box is gone the focus
// is where it was before it, or on the grid whose cell editor closed under the box.
class MessageBoxPrompts : public core::PromptPort
{
public:
    void message(const QString &caption, const QString &text, Icon icon) override;
    bool ask(const QString &caption, const QString &text, Default defaultButton) override;
    Choice choose(const QString &caption, const QString &text, Default defaultButton) override;
};

} // namespace ui
