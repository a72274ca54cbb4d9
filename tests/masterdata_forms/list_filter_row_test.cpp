/*
 * Checks, for each master and opening list window, that the grid's filter row starts hidden and
 * can be shown only where the grid carries the 打开过虑栏 and 关闭过虑栏 actions. One table holds a factory
 * for each window and whether it should carry those actions. Each window is built, shown and
 * searched for its grid, and then closed before the next window is built.
 */
#include "core/shared_state.h"
#include "masterdata/forms/flat_master_windows.h"
#include "masterdata/forms/goods_list_window.h"
#include "masterdata/forms/ledger_opening_list.h"
#include "masterdata/forms/member_card_list.h"
#include "masterdata/forms/opening_stock_list.h"
#include "masterdata/forms/partner_list_window.h"
#include "masterdata/forms/price_windows.h"
#include "support/qt_test_registry.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QAction>
#include <QTest>

#include <functional>
#include <memory>

using namespace masterdata::forms;

namespace {

// Turns a window class into a factory that fits the std::function slot of the table below.
template<typename Window>
std::unique_ptr<QWidget> make(db::Connection &conn)
{
    return std::make_unique<Window>(conn);
}

// Looks up a grid action by its exact text and returns null when none matches; the test uses null
// to mean the window has no such menu item.
QAction *menuItem(QWidget *grid, const QString &text)
{
    for (QAction *a : grid->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace

// The title filter row of the list windows: hidden until 打开过虑栏 where the window has
// that pop-up menu, and never there where it has none.
class ListFilterRowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterRowOnlyWhereTheWindowOffersIt()
    {
        MD_OPEN_SET(conn)
        const struct
        {
            const char *name;
            std::function<std::unique_ptr<QWidget>(db::Connection &)> make;
            bool menu;
        } windows[] = {
            {"Tqcsp", make<Tqcsp>, true},   {"Twtsp", make<Twtsp>, true},
            {"Tjcsp", make<Tjcsp>, false},  {"Tjrsp", make<Tjrsp>, false},
            {"Twjgl", make<Twjgl>, false},  {"Tspbm", make<Tspbm>, false},
            {"Twldwbm", make<Twldwbm>, false}, {"Tckbm", make<Tckbm>, false},
            {"Thyk", make<Thyk>, false},
        };
        for (const auto &w : windows) {
            const QByteArray name(w.name);
            // Param1 is reset before each window is built, because the opening lists read their
            // mode from it in their constructors.
            core::shared().Param1 = QStringLiteral("qc");
            std::unique_ptr<QWidget> window = w.make(conn);
            window->show();
            auto *grid = window->findChild<ui::DataGrid *>();
            QVERIFY2(grid, name);
            QVERIFY2(!grid->isFilterRowVisible(), name);
            QAction *open = menuItem(grid, QStringLiteral("打开过虑栏"));
            QAction *close = menuItem(grid, QStringLiteral("关闭过虑栏"));
            // Having the actions and using ActionsContextMenu must go together, so a window with
            // the menu items can also show them on a right click.
            QCOMPARE(open != nullptr, w.menu);
            QCOMPARE(close != nullptr, w.menu);
            QCOMPARE(grid->contextMenuPolicy() == Qt::ActionsContextMenu, w.menu);
            // Triggering the actions is the only way the filter row appears, so it is checked only
            // for windows that have them.
            if (w.menu) {
                open->trigger();
                QVERIFY2(grid->isFilterRowVisible(), name);
                close->trigger();
                QVERIFY2(!grid->isFilterRowVisible(), name);
            }
            // Each window is closed before the next one is built, so only one grid exists while
            // findChild searches.
            window->close();
        }
    }
};

JXC_QTEST(ListFilterRowTest)
#include "list_filter_row_test.moc"
