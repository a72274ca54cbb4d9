/*
 * Implements the notepad. The constructor builds the menu, the search row and the editor, then
 * reads note.txt. Every way of closing goes through done, which writes the text back before the
 * dialog ends. Searching calls notepadFind from the end of the current selection, so repeated
 * finds move forward; a click in the search box sends the cursor back to the top. Save As writes
 * the same text to a chosen file through chooseSaveFile. Every write goes through a QSaveFile that
 * is handed to db::commitReplacement.
 */
#include "system/forms/notepad_window.h"

#include "system/notepad_text.h"
#include "core/program_folder.h"
#include "core/prompt_port.h"
#include "core/window_registry.h"
#include "db/file_replacement.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace core::forms {

namespace {

// This is the single error prompt used for both read and write failures.
void showError(const QString &text)
{
    prompts().message(programTitle(), text, PromptPort::Icon::Error);
}

} // namespace

Tnote_frm::Tnote_frm(QWidget *parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(this))
    , m_search(new QLineEdit(this))
    , m_find(new QPushButton(QStringLiteral("查找下一个"), this))
    , m_stamp(new QPushButton(QStringLiteral("插入日期时间"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
    , m_fontSize(new QSpinBox(this))
{
    setObjectName(QStringLiteral("Tnote_frm"));
    setWindowTitle(QStringLiteral("便签"));
    resize(640, 480);

    auto *menu = new QMenuBar(this);
    QMenu *file = menu->addMenu(QStringLiteral("文件"));
    QAction *open = file->addAction(QStringLiteral("打开"));
    open->setVisible(false);
    QAction *save = file->addAction(QStringLiteral("保存"));
    QAction *saveAs = file->addAction(QStringLiteral("另存为"));
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("退出"));
    QMenu *edit = menu->addMenu(QStringLiteral("编辑"));
    QAction *cut = edit->addAction(QStringLiteral("剪切"));
    QAction *copy = edit->addAction(QStringLiteral("复制"));
    QAction *paste = edit->addAction(QStringLiteral("粘贴"));
    m_wordWrap = edit->addAction(QStringLiteral("自动换行"));
    QAction *selectAll = edit->addAction(QStringLiteral("全选"));
    edit->addSeparator();
    QAction *find = edit->addAction(QStringLiteral("查找"));
    m_wordWrap->setCheckable(true);
    // The box is checked before the toggled connection exists, so no signal fires here; the
    // editor's own default wrap mode matches the checked state.
    m_wordWrap->setChecked(true);

    m_fontSize->setRange(8, 24);
    m_fontSize->setSingleStep(2);
    // The value is set before valueChanged is connected, so the font is applied by calling
    // setFontSize directly on the next line. The arrows step 8, 10, … 24.
    m_fontSize->setValue(12);
    setFontSize(12);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("全文检索："), this));
    top->addWidget(m_search, 1);
    top->addWidget(m_find);
    top->addWidget(m_stamp);
    top->addWidget(m_exit);
    top->addWidget(new QLabel(QStringLiteral("字体大小"), this));
    top->addWidget(m_fontSize);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addWidget(m_text, 1);
    layout->addWidget(new QLabel(QStringLiteral("本便签是关闭时自动保存！"), this));

    // Enter belongs to the search box and the text, never to a button.
    for (QPushButton *b : {m_find, m_stamp, m_exit})
        b->setAutoDefault(false);
    // The filter catches mouse presses on the search box; see eventFilter.
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { findNext(m_search->text()); });
    connect(m_find, &QPushButton::clicked, this, [this] { findNext(m_search->text()); });
    connect(m_stamp, &QPushButton::clicked, this,
            [this] { insertStamp(QDateTime::currentDateTime()); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // qOverload picks the int form of valueChanged, so the connection matches setFontSize(int).
    connect(m_fontSize, qOverload<int>(&QSpinBox::valueChanged), this, &Tnote_frm::setFontSize);

    connect(save, &QAction::triggered, this, &Tnote_frm::saveNote);
    connect(saveAs, &QAction::triggered, this, &Tnote_frm::saveAs);
    // Closing writes the text in any case.
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    connect(cut, &QAction::triggered, m_text, &QPlainTextEdit::cut);
    connect(copy, &QAction::triggered, m_text, &QPlainTextEdit::copy);
    connect(paste, &QAction::triggered, m_text, &QPlainTextEdit::paste);
    connect(selectAll, &QAction::triggered, m_text, &QPlainTextEdit::selectAll);
    connect(m_wordWrap, &QAction::toggled, this, [this](bool on) {
        m_text->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    connect(find, &QAction::triggered, this, &Tnote_frm::showFindDialog);

    // The note is loaded last, after the editor and its settings exist.
    loadNote();
}

QString Tnote_frm::notePath()
{
    return besideProgram(QStringLiteral("note.txt"));
}

void Tnote_frm::loadNote()
{
    QFile file(notePath());
    // A missing file gives an empty note with no message; the first close then creates the file.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("%1: %2").arg(notePath(), file.errorString()));
        return;
    }
    // The file is read as UTF-8, the same encoding writeFile uses.
    m_text->setPlainText(QString::fromUtf8(file.readAll()));
}

bool Tnote_frm::writeFile(const QString &path)
{
    QSaveFile file(path);
    // The || chain stops at the first failing step. If the open fails, nothing is written; if the
    // write fails, commitReplacement is not called. Whichever step failed, the path and the file's
    // error string are shown.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_text->toPlainText().toUtf8()) < 0
        || !db::commitReplacement(file)) {
        showError(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool Tnote_frm::saveNote()
{
    return writeFile(notePath());
}

void Tnote_frm::saveAs()
{
    // An empty path means the dialog was cancelled, so nothing is written. The note itself is
    // still saved on close as usual.
    const QString path = chooseSaveFile();
    if (!path.isEmpty())
        writeFile(path);
}

QString Tnote_frm::chooseSaveFile()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The filters only label the choice; the content is always the plain UTF-8 text. The "txt"
    // suffix is added only when the typed name has none.
    dialog.setNameFilters({QStringLiteral("文本文件(*.txt)"), QStringLiteral("文本文件(*.doc)"),
                           QStringLiteral("文本文件(*.rtf)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void Tnote_frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows made by the program put focus in the editor. Spontaneous shows, such as restoring
    // the window, leave focus where it was.
    if (!event->spontaneous())
        m_text->setFocus();
}

void Tnote_frm::done(int r)
{
    // done is reached by accept and reject, and by Esc or the close button through reject, so the
    // text is written on every close. A failed save shows its error, and the dialog closes anyway.
    saveNote();
    QDialog::done(r);
}

bool Tnote_frm::findNext(const QString &text)
{
    const QTextCursor cursor = m_text->textCursor();
    const QString all = m_text->toPlainText();
    // The search starts at the end of the current selection. After a match covering 0 to 3, the
    // next call starts from 3 rather than 0.
    const int at = notepadFind(all, text, cursor.selectionEnd());
    if (at < 0) {
        prompts().message(programTitle(), QStringLiteral("找不到“%1”").arg(text),
                          PromptPort::Icon::Information);
        return false;
    }
    QTextCursor found(m_text->document());
    found.setPosition(at);
    // The selection is made exactly as long as the search text, from `at` onwards.
    found.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
    m_text->setFocus();
    m_text->setTextCursor(found);
    return true;
}

void Tnote_frm::insertStamp(const QDateTime &when)
{
    // textCursor returns a copy, but it still edits the document, so the stamp replaces any
    // selection at the caret.
    m_text->textCursor().insertText(notepadStamp(when));
}

void Tnote_frm::setFontSize(int size)
{
    QFont font = m_text->font();
    font.setPointSize(size);
    m_text->setFont(font);
}

bool Tnote_frm::eventFilter(QObject *watched, QEvent *event)
{
    // A click into the search box starts the next search from the top.
    if (watched == m_search && event->type() == QEvent::MouseButtonPress) {
        // Moving to Start also drops any selection, so selectionEnd becomes 0 and the next
        // findNext searches from the top.
        m_text->moveCursor(QTextCursor::Start);
        m_text->verticalScrollBar()->setValue(0);
        m_search->setFocus();
    }
    // The press is not consumed, so the line edit still places its own cursor.
    return QDialog::eventFilter(watched, event);
}

void Tnote_frm::showFindDialog()
{
    // The find dialog: its Find button searches with its own text, and it stays open.
    auto *dialog = new QDialog(this);
    // The dialog is shown modeless and frees itself when closed; each use of "查找" creates a new
    // one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("查找"));
    auto *text = new QLineEdit(m_search->text(), dialog);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *findButton = buttons->addButton(QStringLiteral("查找下一个"),
                                                 QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    findButton->setDefault(true);
    auto *layout = new QHBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("查找内容："), dialog));
    layout->addWidget(text);
    layout->addWidget(buttons);
    // The ActionRole button does not close the box, so the dialog stays open for repeated finds.
    // It searches with its own field, which starts as a copy of the search box text.
    connect(findButton, &QPushButton::clicked, this, [this, text] { findNext(text->text()); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    dialog->show();
}

void ShowNotepad()
{
    // The window lives on the stack, so it is freed once exec returns; the note has already been
    // saved in done by then.
    Tnote_frm window;
    window.exec();
}

} // namespace core::forms

// The same opener is registered under both names.
JXC_REGISTER_WINDOW(Tnote_frm, [] { core::forms::ShowNotepad(); })
JXC_REGISTER_WINDOW(ShowNotepad, [] { core::forms::ShowNotepad(); })
