#include "support/scripted_prompts.h"

namespace testsupport {

ScriptedPrompts::ScriptedPrompts()
{
    core::setPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    core::setPrompts(nullptr);
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.text;
    return out;
}

void ScriptedPrompts::message(const QString &caption, const QString &text, Icon)
{
    m_entries << Entry{caption, text, false};
}

bool ScriptedPrompts::ask(const QString &caption, const QString &text, Default)
{
    m_entries << Entry{caption, text, true};
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

core::PromptPort::Choice ScriptedPrompts::choose(const QString &caption, const QString &text,
                                                 Default)
{
    m_entries << Entry{caption, text, true};
    return m_choices.isEmpty() ? Choice::Cancel : m_choices.takeFirst();
}

} // namespace testsupport
