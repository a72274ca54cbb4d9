/*
 * Checks two code-and-name pickers, Tfybmcx over the fybm rows and Tsybmcx over the sybm rows.
 * Before show(), the shared Param1 is set to the typed text; the picker puts that text in its
 * search box, filters its grid and lands on a matching row. Its add button opens the matching list
 * window modally, and mdtest::onNextModal handles that window by inserting a row and accepting.
 * Clearing the search and pressing Return then lists every row. Return on the grid reports the
 * choice through the shared DialogResult and Result1.
 */
#include "core/shared_state.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/item_pickers.h"
#include "support/qt_test_registry.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace masterdata::forms;

class ItemPickersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both item pickers list their own items holding the typed text, land on a typed name
    // in another letter case, and 新增 opens their own item list; an item added there can
    // be chosen at once.
    void eachPickerListsAndAddsItsItems()
    {
        MD_OPEN_SET(conn)
        conn.execute(QStringLiteral("insert into fybm (fybm, fymc) values ('FY01', 'Rent'), "
                                    "('FY02', '办公费')"));
        conn.execute(QStringLiteral("insert into sybm (sybm, symc) values ('SR01', '利息收入')"));
        // caption is the expected window title; typed is the search text; current is the code
        // expected under the cursor; rows is the count seeded before the add; insert is the SQL
        // run inside the list window; added is the code expected to be chosen.
        struct Case
        {
            const char *caption;
            const char *typed;
            const char *current;
            int rows;
            const char *insert;
            const char *added;
        };
        // In the first case, "rENT" matches 'Rent' of FY01 despite the case, so one row shows. Two
        // fybm rows are seeded, so after FY03 is inserted the cleared search lists 2 + 1 = 3.
        const Case cases[] = {
            {"费用项目查询", "rENT", "FY01", 2,
             "insert into fybm (fybm, fymc) values ('FY03', '运费')", "FY03"},
            {"收入项目查询", "SR01", "SR01", 1,
             "insert into sybm (sybm, symc) values ('SR02', '租金收入')", "SR02"},
        };
        core::SharedState &s = core::shared();
        for (const Case &c : cases) {
            // The caption prefix decides both the picker class built here and the list window
            // class the modal handler expects.
            const bool expense = QByteArray(c.caption).startsWith("费用");
            std::unique_ptr<CodeNamePicker> picker;
            if (expense)
                picker = std::make_unique<Tfybmcx>(conn);
            else
                picker = std::make_unique<Tsybmcx>(conn);
            // This is set before show(), since the search box and grid are checked as already
            // filled right after show().
            s.Param1 = QString::fromUtf8(c.typed);
            picker->show();
            QCOMPARE(picker->windowTitle(), QString::fromUtf8(c.caption));
            QCOMPARE(picker->searchBox()->text(), QString::fromUtf8(c.typed));
            QCOMPARE(picker->grid()->shownRowCount(), 1);
            QCOMPARE(picker->rows().at(picker->currentRow()).value(0),
                     QString::fromLatin1(c.current));

            const QString insert = QString::fromUtf8(c.insert);
            // The handler must be armed before the click because the click opens the list window
            // modally and blocks. The handler checks the window's class, inserts while that window
            // is open, then accepts it.
            mdtest::onNextModal([&conn, insert, expense](QWidget *w) {
                QVERIFY(expense ? qobject_cast<Tfybm *>(w) != nullptr
                                : qobject_cast<Tsybm *>(w) != nullptr);
                conn.execute(insert);
                static_cast<QDialog *>(w)->accept();
            });
            QTest::mouseClick(picker->addButton(), Qt::LeftButton);
            // The search in force stays; emptied, it lists every item, the new one too.
            QCOMPARE(picker->grid()->shownRowCount(), 1);
            picker->searchBox()->clear();
            QTest::keyClick(picker->searchBox(), Qt::Key_Return);
            QCOMPARE(picker->grid()->shownRowCount(), c.rows + 1);
            QVERIFY(picker->isVisible());
            // The rows are scanned for the added code, because its position after reload is not
            // fixed.
            for (int r = 0; r < picker->rows().size(); ++r) {
                if (picker->rows().at(r).value(0) == QLatin1String(c.added))
                    picker->setCurrentRow(r);
            }
            QTest::keyClick(picker->grid()->view(), Qt::Key_Return);
            // After Return, 2 is the DialogResult the test expects for a chosen row, and Result1
            // carries the chosen code.
            QCOMPARE(s.DialogResult, 2);
            QCOMPARE(s.Result1, QString::fromLatin1(c.added));
        }

        // A typed text no item holds: an empty list, and Enter chooses nothing.
        Tfybmcx picker(conn);
        s.Param1 = QStringLiteral("无此项");
        s.Result1.clear();
        picker.show();
        QCOMPARE(picker.searchBox()->text(), QStringLiteral("无此项"));
        QCOMPARE(picker.grid()->shownRowCount(), 0);
        QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
        // With no row to choose, DialogResult stays 0 and Result1, cleared above, stays empty.
        QCOMPARE(s.DialogResult, 0);
        QVERIFY(s.Result1.isEmpty());
    }
};

JXC_QTEST(ItemPickersTest)
#include "item_pickers_test.moc"
