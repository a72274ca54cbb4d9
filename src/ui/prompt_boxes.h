#pragma once

#include "core/prompt_port.h"

namespace ui {

// The prompt port of the running program: real message boxes.
class MessageBoxPrompts : public core::PromptPort
{
public:
    void message(const QString &caption, const QString &text, Icon icon) override;
    bool ask(const QString &caption, const QString &text, Default defaultButton) override;
};

} // namespace ui
