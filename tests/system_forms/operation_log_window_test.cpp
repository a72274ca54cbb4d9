/*
 * Tests the operation log viewer Tsjlog and Tsjlog1, the dialog that filters the viewer or deletes
 * log rows, against a fresh account set. RecordingViewer overrides the two dialog hooks and
 * records the mode asked for, plus the shared print key, the print variable count and the number
 * of shown rows at print time. init adds an operator whose name contains a quote, then four log
 * rows from two operators: three on the business date at different times and one months earlier.
 * It also sets the shared business date. The dialog reads shared OpenMode when built: 1 filters
 * the viewer and 2 deletes rows after a confirmation.
 */
#include "admin_window_support.h"

#include "system/forms/operation_log_filter_dialog.h"
#include "system/forms/operation_log_window.h"
#include "core/shared_state.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "ui/date_box.h"
#include "ui/grid_model.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The viewer with its two dialogs replaced by records of what was asked.
class RecordingViewer : public core::forms::Tsjlog
{
public:
    using Tsjlog::Tsjlog;
    // The modes in the order the hooks were called.
    QList<int> conditionModes;
    QString printKey;
    int printVars = -1;
    // Stays at -1 until the print hook runs.
    int printedRows = -1;

protected:
    void runConditionDialog(int mode) override { conditionModes << mode; }
    void runPrintDialog() override
    {
        printKey = core::shared().PrintFormKey;
        printVars = core::shared().PrintVarCount;
        printedRows = grid()->shownModel()->rowCount();
    }
};

} // namespace

class OperationLogWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<testsupport::AccountSet> m_set;
    db::Connection &conn() { return m_set->conn(); }

    void add(int id, const QString &czy, const QDateTime &rq)
    {
        conn().execute(QStringLiteral("INSERT INTO sjlog (id, czy, title, rq) VALUES (?, ?, ?, ?)"),
                       {id, czy, QStringLiteral("进入销售单"), rq});
    }

    // Walks the rows the grid shows and maps each one through sourceRow, so the list follows the
    // grid's sorting and filtering, not the model order.
    QList<int> shownIds(const core::forms::Tsjlog &viewer)
    {
        QList<int> ids;
        const ui::GridModel *model = viewer.grid()->gridModel();
        for (int r = 0; r < viewer.grid()->shownRowCount(); ++r)
            ids << model->value(viewer.grid()->sourceRow(r), QStringLiteral("id")).toInt();
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        if (!testsupport::testBackendAvailable())
            QSKIP("no PostgreSQL test server configured");
        m_set = std::make_unique<testsupport::AccountSet>();
        // The apostrophe in the name checks that filtering and deleting handle quotes in operator
        // names.
        conn().execute(QStringLiteral("INSERT INTO czyxx (id, name, mm) VALUES (5, ?, '')"),
                       {QStringLiteral("O'Brien")});
        add(1, QStringLiteral("O'Brien"), QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
        // The 23:59 entry checks that an end date includes the whole day.
        add(2, QStringLiteral("O'Brien"), QDateTime(QDate(2024, 3, 5), QTime(23, 59)));
        add(3, QStringLiteral("张三"), QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        add(4, QStringLiteral("张三"), QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        core::shared().BusinessDate = QDate(2024, 3, 5);
    }
    void cleanup() { m_set.reset(); }

    void viewerShowsTheWholeLogNewestFirst()
    {
        RecordingViewer viewer(conn());
        QCOMPARE(viewer.windowTitle(), QStringLiteral("上机日志"));
        QVERIFY(viewer.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(viewer.printButton()->isDefault());
        viewer.show();
        // Newest first by rq: id 2 at 23:59, id 3 at 12:00, id 1 at 09:07, then id 4 from the
        // earlier day. The id column is loaded but hidden.
        QCOMPARE(shownIds(viewer), (QList<int>{2, 3, 1, 4}));
        const ui::GridModel *model = viewer.grid()->gridModel();
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("title"))), QStringLiteral("内容"));
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("czy"))), QStringLiteral("操作员"));
        QCOMPARE(model->caption(model->columnOf(QStringLiteral("rq"))), QStringLiteral("时间"));
        QVERIFY(!viewer.grid()->isColumnVisible(QStringLiteral("id")));

        viewer.filterButton()->click();
        viewer.deleteButton()->click();
        // The filter button asks for mode 1 and the delete button for mode 2.
        QCOMPARE(viewer.conditionModes, (QList<int>{1, 2}));
        viewer.printButton()->click();
        QCOMPARE(viewer.printKey, QStringLiteral("sjlog"));
        QCOMPARE(viewer.printVars, 0);
        QCOMPARE(viewer.printedRows, 4);
    }

    void filterCoversWholeDaysAndNamesWithQuotes()
    {
        RecordingViewer viewer(conn());
        viewer.show();
        core::shared().OpenMode = 1;
        core::forms::Tsjlog1 dialog(&viewer);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("过滤条件"));
        dialog.show();
        QCOMPARE(dialog.mode(), 1);
        // Opens on every operator and the last thirty days up to the business date.
        QCOMPARE(dialog.operatorBox()->currentIndex(), -1);
        QCOMPARE(dialog.operatorBox()->itemText(0), QStringLiteral("全体人员"));
        QVERIFY(dialog.operatorBox()->findText(QStringLiteral("O'Brien")) > 0);
        // The dialog opens with a range from thirty days before the business date up to the
        // business date.
        QCOMPARE(dialog.startEdit()->value(), QDate(2024, 2, 4));
        QCOMPARE(dialog.endEdit()->value(), QDate(2024, 3, 5));

        dialog.okButton()->click();
        // The earlier entry, id 4, falls outside the default range and drops out.
        QCOMPARE(shownIds(viewer), (QList<int>{2, 3, 1}));

        core::forms::Tsjlog1 second(&viewer);
        second.show();
        second.operatorBox()->setCurrentIndex(second.operatorBox()->findText("O'Brien"));
        // Dates typed as a clerk types them.
        for (ui::DateBox *box : {second.startEdit(), second.endEdit()}) {
            box->setFocus();
            box->selectAll();
            // Dates are typed with a single-digit month and day, and the box still parses them to
            // a date.
            QTest::keyClicks(box, QStringLiteral("2024-3-5"));
        }
        QCOMPARE(second.startEdit()->value(), QDate(2024, 3, 5));
        second.okButton()->click();
        // Only the quoted operator's rows remain; id 2 at 23:59 is kept because the end date
        // covers the whole day.
        QCOMPARE(shownIds(viewer), (QList<int>{2, 1}));
    }

    void clearedDatesLeaveTheRangeOpen()
    {
        RecordingViewer viewer(conn());
        viewer.show();
        core::shared().OpenMode = 1;
        core::forms::Tsjlog1 dialog(&viewer);
        dialog.show();
        dialog.startEdit()->setFocus();
        dialog.startEdit()->selectAll();
        QTest::keyClick(dialog.startEdit(), Qt::Key_Delete);
        // Deleting the text leaves the box empty with an invalid value. With both ends open, all
        // four rows show.
        QVERIFY(dialog.startEdit()->isEmpty());
        QVERIFY(!dialog.startEdit()->value().isValid());
        QCOMPARE(dialog.startEdit()->text().trimmed(), QString());
        dialog.endEdit()->clearValue();
        dialog.okButton()->click();
        QCOMPARE(shownIds(viewer), (QList<int>{2, 3, 1, 4}));
    }

    void deleteAsksFirstAndKeepsTheViewersFilter()
    {
        // Two entries on the day after the business date; the delete below must leave them in
        // place.
        add(5, QStringLiteral("张三"), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        add(6, QStringLiteral("O'Brien"), QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
        RecordingViewer viewer(conn());
        viewer.show();
        // The viewer is filtered by operator alone, with both dates open, so it shows ids 5, 3 and
        // 4, newest first.
        viewer.setFilter({QStringLiteral("张三"), {}, {}});
        QCOMPARE(shownIds(viewer), (QList<int>{5, 3, 4}));

        testsupport::ScriptedPrompts prompts;
        core::shared().OpenMode = 2;
        core::forms::Tsjlog1 dialog(&viewer);
        dialog.show();
        QCOMPARE(dialog.mode(), 2);
        // An open start and the business date as the end, with no operator chosen, covers all
        // operators' rows up to the end of that day.
        dialog.startEdit()->clearValue();
        dialog.endEdit()->setValue(QDate(2024, 3, 5));

        // The declined confirmation is the one prompt shown, asked as a question. Nothing is
        // deleted and the dialog stays open.
        dialog.okButton()->click();  // answered No
        QCOMPARE(prompts.entries().size(), 1);
        QVERIFY(prompts.entries().first().question);
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("操作确认"));
        QCOMPARE(testsupport::rowCount(conn(), QStringLiteral("sjlog")), 6);
        QVERIFY(dialog.isVisible());

        prompts.answer(true);
        dialog.okButton()->click();
        // Every operator's entries up to the end of 5 March went; the viewer still shows
        // only 张三's.
        QCOMPARE(testsupport::rowCount(conn(), QStringLiteral("sjlog")), 2);
        QVERIFY(!dialog.isVisible());
        // The viewer keeps its own operator filter after the delete and reloads, so only id 5 is
        // left in view.
        QCOMPARE(viewer.filter().operatorName, QStringLiteral("张三"));
        QCOMPARE(shownIds(viewer), QList<int>{5});
    }
};

JXC_QTEST(OperationLogWindowTest)
#include "operation_log_window_test.moc"
