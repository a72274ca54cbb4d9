#pragma once

#include "ui/prompt_boxes.h"

#include <QStringList>

namespace testsupport {

// The program's real message boxes for a test's lifetime, each answered as an operator
// answers it once it is shown: Enter on the box, or a mouse click on its 确定. The texts
// shown are kept, and the window under a box is active again once it is gone. Messages
// only: a question is answered by the box's default.
class AnsweredBoxes : public ui::MessageBoxPrompts
{
public:
    enum class Answer { Enter, Click };

    explicit AnsweredBoxes(Answer answer);
    ~AnsweredBoxes() override;

    const QStringList &texts() const { return m_texts; }
    void message(const QString &caption, const QString &text, Icon icon) override;

private:
    Answer m_answer;
    QStringList m_texts;
};

} // namespace testsupport
