/*
 * Tests Tnote_frm, a notepad window that loads note.txt from the program folder when built and
 * writes the editor text back when it closes. init points the program folder at a fresh temporary
 * directory and cleanup unsets it, so notePath() resolves inside that directory and tests never
 * see each other's notes. writeNote and readNote access the file as UTF-8. Further tests cover
 * stepping through search results, inserting a time stamp, the font size box and the word wrap
 * toggle.
 */
#include "system/forms/notepad_window.h"
#include "core/program_folder.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class NotepadWindowTest : public QObject
{
    Q_OBJECT

private:
    // A new directory per test; destroying it in cleanup deletes the note file.
    std::unique_ptr<QTemporaryDir> m_dir;

    void writeNote(const QString &text)
    {
        QFile f(core::forms::Tnote_frm::notePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QByteArray readNote()
    {
        QFile f(core::forms::Tnote_frm::notePath());
        // The marker tells a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        core::setProgramFolder(m_dir->path());
    }
    void cleanup()
    {
        core::setProgramFolder(QString());
        m_dir.reset();
    }

    void opensWithTheNoteAndWritesItWhenClosed()
    {
        writeNote(QStringLiteral("进货 10 箱\n"));
        QCOMPARE(core::forms::Tnote_frm::notePath(), m_dir->filePath(QStringLiteral("note.txt")));
        core::forms::Tnote_frm window;
        QCOMPARE(window.windowTitle(), QStringLiteral("便签"));
        QCOMPARE(window.editor()->toPlainText(), QStringLiteral("进货 10 箱\n"));
        window.show();
        window.editor()->appendPlainText(QStringLiteral("付款"));
        window.exitButton()->click();
        // appendPlainText starts a new paragraph, hence the blank line before the appended word.
        // The exit button alone is enough to write the file.
        QCOMPARE(QString::fromUtf8(readNote()), QStringLiteral("进货 10 箱\n\n付款"));
    }

    void closingWithAnEmptyTextWritesAnEmptyFile()
    {
        writeNote(QStringLiteral("旧的内容"));
        core::forms::Tnote_frm window;
        window.show();
        window.editor()->clear();
        window.close();
        // An empty editor leaves a zero-byte file: the old text is gone, and the file is not
        // removed, since readNote would return the marker.
        QCOMPARE(readNote(), QByteArray());
    }

    void searchGoesFromOccurrenceToOccurrenceAndStartsOverFromTheTop()
    {
        testsupport::ScriptedPrompts prompts;
        core::forms::Tnote_frm window;
        window.editor()->setPlainText(QStringLiteral("苹果 香蕉 苹果 Apple"));
        window.show();
        window.searchBox()->setText(QStringLiteral("苹果"));

        window.findButton()->click();
        QCOMPARE(window.editor()->textCursor().selectionStart(), 0);
        QCOMPARE(window.editor()->textCursor().selectedText(), QStringLiteral("苹果"));
        // Return in the search box acts like the find button. The next match starts at index 6:
        // the first match takes 0–1, then a space, the other word at 3–4, and another space at 5.
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QCOMPARE(window.editor()->textCursor().selectionStart(), 6);
        // No occurrence lies after the second match, so the not-found prompt appears, captioned
        // with the program title.
        window.findButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("找不到“苹果”")});
        QCOMPARE(prompts.entries().last().caption, core::programTitle());

        // A click into the search box starts over.
        QTest::mouseClick(window.searchBox(), Qt::LeftButton);
        // Clicking the search box moves the cursor to the start, so the next find starts again
        // from the top.
        QCOMPARE(window.editor()->textCursor().position(), 0);
        window.findButton()->click();
        QCOMPARE(window.editor()->textCursor().selectionStart(), 0);

        // Exact case.
        QVERIFY(!window.findNext(QStringLiteral("apple")));
        QVERIFY(window.findNext(QStringLiteral("Apple")));
    }

    void stampReplacesTheSelection()
    {
        core::forms::Tnote_frm window;
        window.editor()->setPlainText(QStringLiteral("日期：XX。"));
        window.show();
        QVERIFY(window.findNext(QStringLiteral("XX")));
        // The stamp replaces the selected text. Month, day, hour and minute appear without zero
        // padding, and the whole stamp is framed by stars.
        window.insertStamp(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        QCOMPARE(window.editor()->toPlainText(),
                 QStringLiteral("日期：★★★2024年3月5日  时间为：9时7分★★★。"));
    }

    void fontSizeAndWordWrap()
    {
        core::forms::Tnote_frm window;
        // The size box runs from 8 to 24 in steps of 2, starts at 12 and sets the editor font's
        // point size.
        QCOMPARE(window.fontSizeBox()->value(), 12);
        QCOMPARE(window.fontSizeBox()->minimum(), 8);
        QCOMPARE(window.fontSizeBox()->maximum(), 24);
        QCOMPARE(window.fontSizeBox()->singleStep(), 2);
        QCOMPARE(window.editor()->font().pointSize(), 12);
        window.fontSizeBox()->setValue(16);
        QCOMPARE(window.editor()->font().pointSize(), 16);

        // Word wrap starts checked; each trigger switches between NoWrap and wrapping at the
        // widget width.
        QVERIFY(window.wordWrapAction()->isChecked());
        window.wordWrapAction()->trigger();
        QCOMPARE(window.editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
        window.wordWrapAction()->trigger();
        QCOMPARE(window.editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    }
};

JXC_QTEST(NotepadWindowTest)
#include "notepad_window_test.moc"
