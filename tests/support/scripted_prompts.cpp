/*
 * Each prompt call appends an Entry; ask() and choose() then answer from the front of their queued
 * answers.
 */
#include "support/scripted_prompts.h"

#include "db/failure_text.h"

namespace testsupport {

ScriptedPrompts::ScriptedPrompts()
{
    core::setPrompts(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    // This clears the port rather than restoring an earlier one, so with two alive, the first to
    // go leaves none.
    core::setPrompts(nullptr);
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.text;
    return out;
}

void ScriptedPrompts::message(const QString &caption, const QString &text, Icon icon)
{
    const db::SplitMessage split = db::splitFailureMessage(text);
    m_entries << Entry{caption, split.said, false, icon, split.details};
}

bool ScriptedPrompts::ask(const QString &caption, const QString &text, Default)
{
    m_entries << Entry{caption, text, true, Icon::Question, {}};
    // Answers are used in the order queued, one per question.
    return m_answers.isEmpty() ? false : m_answers.takeFirst();
}

core::PromptPort::Choice ScriptedPrompts::choose(const QString &caption, const QString &text,
                                                 Default)
{
    m_entries << Entry{caption, text, true, Icon::Question, {}};
    return m_choices.isEmpty() ? Choice::Cancel : m_choices.takeFirst();
}

} // namespace testsupport
