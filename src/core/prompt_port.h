#pragma once

#include <QString>

namespace core {

// Questions and messages that a rule asks in the middle of its work. The windows
// install the real message boxes; tests install scripted answers.
class PromptPort
{
public:
    enum class Icon { Information, Question, Warning, Error };
    enum class Default { Yes, No };
    enum class Choice { Yes, No, Cancel };

    virtual ~PromptPort() = default;

    // A message with one OK button.
    virtual void message(const QString &caption, const QString &text, Icon icon) = 0;
    // A Yes/No question; returns true for Yes.
    virtual bool ask(const QString &caption, const QString &text, Default defaultButton) = 0;
    // A Yes/No/Cancel question (是/否/取消): whether to save work before leaving it, to
    // leave it unsaved, or to stay. A port without the third button stays (Cancel), so
    // that no work is lost unasked.
    virtual Choice choose(const QString & /*caption*/, const QString & /*text*/,
                          Default /*defaultButton*/)
    {
        return Choice::Cancel;
    }
};

// The port in use. Until one is installed, messages are dropped, questions are answered
// No and choices Cancel, so that nothing destructive happens unasked.
PromptPort &prompts();
// Installs `port` (not owned); nullptr restores the silent default.
void setPrompts(PromptPort *port);

// The program's title, the caption of the plain message boxes (those without a caption of
// their own). The main window sets it from the resource library; until then it reads
// "进销存".
QString programTitle();
void setProgramTitle(const QString &title);

} // namespace core
