#pragma once

#include "core/shared_state.h"
#include "core/window_registry.h"
#include "ledgers/forms/code_name_filter_dialog.h"
#include "ledgers/forms/query_window.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"
#include "ui/grid_model.h"
#include "ui/period_dialog.h"

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ledgertest {

// A picker or window of the registry replaced for one test: it records what it was
// handed and answers from a script (a code and a name, or nothing for 取消). The real
// opener is put back afterwards.
class FakeWindow
{
public:
    struct Seen
    {
        int openMode = 0;
        qint64 openId = 0;
        QString param1;
        QString param2;
        QString param3;
    };

    explicit FakeWindow(const QString &name)
        : m_name(name)
        , m_saved(core::windows().opener(name))
    {
        core::windows().add(name, [this] {
            core::SharedState &s = core::shared();
            m_seen << Seen{s.OpenMode, s.OpenId, s.Param1, s.Param2, s.Param3};
            if (m_action) {
                m_action();
                return;
            }
            if (m_answers.isEmpty()) {
                s.DialogResult = 0;
                return;
            }
            const QStringList a = m_answers.takeFirst();
            s.DialogResult = a.isEmpty() ? 0 : 1;
            if (!a.isEmpty()) {
                s.Result1 = a.value(0);
                s.Result2 = a.value(1);
            }
        });
    }
    ~FakeWindow()
    {
        if (m_saved)
            core::windows().add(m_name, m_saved);
        else
            core::windows().remove(m_name);
    }

    // The next opening picks `code` / `name`; an empty list cancels.
    void answer(const QStringList &codeAndName) { m_answers << codeAndName; }
    void cancelNext() { m_answers << QStringList(); }
    // Runs `action` instead of answering (a window that does more).
    void onOpen(std::function<void()> action) { m_action = std::move(action); }
    const QList<Seen> &seen() const { return m_seen; }

private:
    QString m_name;
    core::WindowOpener m_saved;
    QList<QStringList> m_answers;
    QList<Seen> m_seen;
    std::function<void()> m_action;
};

// Runs `act` on the next modal window of class `Window` once it is shown.
template<typename Window>
void onNextModal(std::function<void(Window *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        QVERIFY(w);
        w->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == w);
        act(w);
    });
}

// Types `text` into `w` as the keyboard and the input method would (keyClicks refuses
// Chinese text).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(w, ch.toLatin1());
        } else {
            QInputMethodEvent event;
            event.setCommitString(QString(ch));
            QApplication::sendEvent(w, &event);
        }
    }
}

// Presses Enter on the widget with the focus until `target` has it (at most `limit`
// times), then once more on `target`.
inline void enterThrough(QWidget *target, int limit = 12)
{
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);
}

// Answers the next 过滤 of the code and name dialog (Tbmcxtj) from the keyboard: the code
// and the name typed, Enter from field to field and on 确定.
inline void answerCodeNameFilter(const QString &code, const QString &name = {})
{
    onNextModal<ledgers::forms::Tbmcxtj>([=](ledgers::forms::Tbmcxtj *d) {
        typeText(d->codeEdit(), code);
        QTest::keyClick(d->codeEdit(), Qt::Key_Return);
        typeText(d->nameEdit(), name);
        enterThrough(d->okButton());
    });
}

// Answers the next 过滤 of the goods filter dialog (Tspbmgl) from the keyboard: the code
// typed, Enter through the fields to 确定.
inline void answerGoodsFilter(const QString &code)
{
    onNextModal<masterdata::forms::Tspbmgl>([=](masterdata::forms::Tspbmgl *d) {
        d->codeBox()->setFocus();
        typeText(d->codeBox(), code);
        enterThrough(d->okButton());
    });
}

// Answers the next period dialog of class `Dialog` from the keyboard: the start typed over
// the shown date, Tab, the end typed, Enter accepting.
template<typename Dialog>
void typePeriod(const QString &start, const QString &end)
{
    onNextModal<Dialog>([=](Dialog *d) {
        ui::DateBox *from = d->startEdit();
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
        typeText(from, start);
        QTest::keyClick(from, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->endEdit());
        QTest::keyClick(d->endEdit(), Qt::Key_A, Qt::ControlModifier);
        typeText(d->endEdit(), end);
        QTest::keyClick(d->endEdit(), Qt::Key_Return);
    });
}

// The shown rows of a query window as "field field ...", in the order shown.
inline QStringList shownRows(const ledgers::forms::QueryWindow &w, const QStringList &fields)
{
    QStringList out;
    const ui::DataGrid *g = w.grid();
    const ui::GridModel *m = g->gridModel();
    for (int r = 0; r < g->shownRowCount(); ++r) {
        const int row = g->sourceRow(r);
        QStringList cells;
        for (const QString &f : fields)
            cells << m->displayText(row, m->columnOf(f));
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

// The lines of a text export of what `grid` shows (titles first); empty when it failed.
inline QStringList exportedLines(ui::DataGrid &grid, const QString &path)
{
    QString written;
    if (!grid.exportTo(path, core::ExportFormat::Text, &written))
        return {};
    QFile f(written);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace ledgertest
