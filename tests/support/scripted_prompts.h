#pragma once

#include "core/prompt_port.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// Prompt port for tests: records every message and question and answers questions
// from a script (No once the script runs out) and choices from another (Cancel once it
// runs out). Installs itself for its lifetime. A message is recorded as the box shows it:
// its text without the database's own words of a failure, which are its details.
class ScriptedPrompts : public core::PromptPort
{
public:
    struct Entry
    {
        QString caption;
        QString text;
        bool question;
        Icon icon;
        QString details;
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    void answer(bool yes) { m_answers << yes; }
    void answerChoice(Choice choice) { m_choices << choice; }
    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const;
    QString lastText() const { return m_entries.isEmpty() ? QString() : m_entries.last().text; }
    void clear() { m_entries.clear(); }

    void message(const QString &caption, const QString &text, Icon icon) override;
    bool ask(const QString &caption, const QString &text, Default defaultButton) override;
    Choice choose(const QString &caption, const QString &text, Default defaultButton) override;

private:
    QList<Entry> m_entries;
    QList<bool> m_answers;
    QList<Choice> m_choices;
};

} // namespace testsupport
