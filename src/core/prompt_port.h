#pragma once

#include <QString>

#include <functional>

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

    // A message with one OK button. A database failure's own words in it (the line after the
    // house's sentence, db::splitFailureMessage) are shown apart from the text, as its
    // details, and kept by recordFailureDetails().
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

// Keeps the database's own words of a failure that a person was shown, for the administrator;
// the program installs where (the operation log). Until then they are only shown.
using FailureRecorder = std::function<void(const QString &details)>;
void setFailureRecorder(FailureRecorder recorder);
void recordFailureDetails(const QString &details);

// The program's title, the caption of the plain message boxes (those without a caption of
// their own). The main window sets it from the resource library; until then it reads
// "进销存".
QString programTitle();
void setProgramTitle(const QString &title);

} // namespace core
