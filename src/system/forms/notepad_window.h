#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace core::forms {

// The notepad (便签): one plain text kept in "note.txt" beside the program, read when the
// window opens and written whenever it closes.
class Tnote_frm : public QDialog
{
    Q_OBJECT

public:
    explicit Tnote_frm(QWidget *parent = nullptr);

    // The file the notepad keeps its text in.
    static QString notePath();

    // Selects the next occurrence of `text` after the current selection; shows the
    // not-found message and returns false when there is none.
    bool findNext(const QString &text);
    // Replaces the selection with the date and time stamp of `when`.
    void insertStamp(const QDateTime &when);
    // Writes the whole text to "note.txt"; an error is shown and false returned.
    bool saveNote();

    QPlainTextEdit *editor() const { return m_text; }
    QLineEdit *searchBox() const { return m_search; }
    QPushButton *findButton() const { return m_find; }
    QPushButton *stampButton() const { return m_stamp; }
    QPushButton *exitButton() const { return m_exit; }
    QSpinBox *fontSizeBox() const { return m_fontSize; }
    QAction *wordWrapAction() const { return m_wordWrap; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The file chosen in the save dialog, empty when cancelled; a test replaces it.
    virtual QString chooseSaveFile();

private:
    void loadNote();
    void saveAs();
    void showFindDialog();
    void setFontSize(int size);
    bool writeFile(const QString &path);

    QPlainTextEdit *m_text;
    QLineEdit *m_search;
    QPushButton *m_find;
    QPushButton *m_stamp;
    QPushButton *m_exit;
    QSpinBox *m_fontSize;
    QAction *m_wordWrap;
};

// Creates, shows and frees the notepad.
void ShowNotepad();

} // namespace core::forms
