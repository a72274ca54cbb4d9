#include "core/shared_state.h"
#include "documents/forms/partner_stock_picker.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/master_tree_view.h"
#include "support/qt_test_registry.h"
#include "ui/data_grid.h"
#include "../ui/window_test_support.h"
#include "sales_window_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using documents::forms::Tspbmcx1;

namespace {

// Categories 01 五金 with its sub-category 0101 and 02 电器; goods SP001 螺丝 (0101,
// barcode 6901), SP002 螺母 (01), SP003 灯泡 (02) and the inactive SP004; partners DW01
// and DW02 holding some of them in each ledger.
void fill(db::Connection &conn)
{
    conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('01', '五金', -1)"));
    conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('02', '电器', -1)"));
    conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('0101', '螺件', "
                                "(select id from flbm where flbm = '01'))"));
    const struct
    {
        const char *spbm, *spmc, *fl, *sptm, *spgg;
        int zz;
    } goods[] = {
        {"SP001", "螺丝", "0101", "6901", "M6", 0},
        {"SP002", "螺母", "01", "", "M8", 0},
        {"SP003", "灯泡", "02", "", "40W", 0},
        {"SP004", "旧螺丝", "01", "", "", 1},
    };
    for (const auto &g : goods)
        conn.execute(QStringLiteral("insert into spbm (spbm, spmc, fl, sptm, spgg, zz, kcsl) "
                                    "values (?, ?, ?, ?, ?, ?, 99)"),
                     {QString::fromUtf8(g.spbm), QString::fromUtf8(g.spmc),
                      QString::fromUtf8(g.fl), QString::fromUtf8(g.sptm),
                      QString::fromUtf8(g.spgg), g.zz});
    const struct
    {
        const char *table, *dwbm, *spbm;
        double sl;
    } ledger[] = {
        {"jjsptz", "DW01", "SP001", 5}, {"jjsptz", "DW02", "SP001", 3},
        {"jjsptz", "DW01", "SP004", 9}, {"jcsptz", "DW01", "SP002", 2},
        {"wtdxtz", "DW02", "SP003", 6},
    };
    for (const auto &r : ledger)
        conn.execute(QStringLiteral("insert into %1 (dwbm, spbm, sl) values (?, ?, ?)")
                         .arg(QLatin1String(r.table)),
                     {QString::fromLatin1(r.dwbm), QString::fromLatin1(r.spbm), r.sl});
}

void ask(const QString &partner, const QString &typed, const QString &kind)
{
    core::SharedState &s = core::shared();
    s.Param1 = partner;
    s.Param2 = typed;
    s.Param3 = kind;
    s.DialogResult = -1;
    s.Result1.clear();
    s.Result2.clear();
    s.ShowStockInPicker = false;  // this picker shows its quantities whatever the setting
}

// "SP001=5 SP002=0 ..." for the rows shown, in order.
QString shownQuantities(const Tspbmcx1 &picker)
{
    const ui::DataGrid *grid = picker.grid();
    QStringList out;
    for (int r = 0; r < grid->shownRowCount(); ++r) {
        const int row = grid->sourceRow(r);
        out << QStringLiteral("%1=%2")
                   .arg(grid->gridModel()->value(row, QStringLiteral("spbm")).toString())
                   .arg(grid->gridModel()->value(row, QStringLiteral("kcsl")).toDouble());
    }
    return out.join(QLatin1Char(' '));
}

QString quantityCaption(const Tspbmcx1 &picker)
{
    const ui::GridModel *m = picker.grid()->gridModel();
    return m->headerData(m->columnOf(QStringLiteral("kcsl")), Qt::Horizontal).toString();
}

void keyToFocus(int key)
{
    QWidget *w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key(key));
}

} // namespace

class PartnerStockPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The quantity column holds the partner's quantity of the chosen ledger, or every
    // partner's summed; inactive goods never show, even when the partner holds some.
    void quantitiesFollowPartnerAndLedger()
    {
        uitest::AccountHolder set;
        if (!set.open())
            QSKIP("no PostgreSQL test server configured");
        fill(set.conn());
        const struct
        {
            const char *partner, *kind, *caption, *quantities;
        } cases[] = {
            {"DW01", "jj", "借进数量", "SP001=5 SP002=0 SP003=0"},
            {"", "jj", "借进数量", "SP001=8 SP002=0 SP003=0"},
            {"DW01", "jc", "借出数量", "SP001=0 SP002=2 SP003=0"},
            {"DW01", "dx", "代销数量", "SP001=0 SP002=0 SP003=0"},
            {"", "dx", "代销数量", "SP001=0 SP002=0 SP003=6"},
            {"DW01", "zz", "数量", "SP001=0 SP002=0 SP003=0"},
        };
        for (const auto &c : cases) {
            ask(QString::fromLatin1(c.partner), QString(), QString::fromLatin1(c.kind));
            Tspbmcx1 picker(set.conn());
            picker.show();
            QCOMPARE(picker.windowTitle(), QStringLiteral("商品查询"));
            QCOMPARE(quantityCaption(picker), QString::fromUtf8(c.caption));
            QVERIFY(picker.grid()->isColumnVisible(QStringLiteral("kcsl")));
            QCOMPARE(shownQuantities(picker), QString::fromUtf8(c.quantities));
            QVERIFY(!picker.detailButton()->isVisible());
            QVERIFY(!(picker.windowFlags() & Qt::WindowCloseButtonHint));
        }
    }

    // The typed text stands in the search box and lists the goods whose code, barcode or
    // name holds it, the one it names whole current; Enter in the grid chooses. A text
    // found nowhere leaves the list empty and Enter chooses nothing; 选中 on an empty list
    // chooses nothing either.
    void typedTextPlacesTheCursorAndEnterChooses()
    {
        uitest::AccountHolder set;
        if (!set.open())
            QSKIP("no PostgreSQL test server configured");
        fill(set.conn());
        const struct
        {
            const char *typed, *current, *shown;
        } cases[] = {
            {"sp002", "SP002", "SP002=0"},
            {"6901", "SP001", "SP001=5"},
            {"灯泡", "SP003", "SP003=0"},
            {"P00", "SP001", "SP001=5 SP002=0 SP003=0"},
            {"003", "SP003", "SP003=0"},
            {"不存在", "", ""},
        };
        for (const auto &c : cases) {
            ask(QStringLiteral("DW01"), QString::fromUtf8(c.typed), QStringLiteral("jj"));
            core::shared().Result1.clear();
            Tspbmcx1 picker(set.conn());
            QVERIFY(salestest::showActive(picker));
            QCOMPARE(picker.searchBox()->text(), QString::fromUtf8(c.typed));
            QCOMPARE(shownQuantities(picker), QString::fromUtf8(c.shown));
            QCOMPARE(QApplication::focusWidget(), picker.grid()->view());
            keyToFocus(Qt::Key_Return);
            const bool chosen = *c.current != 0;
            QCOMPARE(core::shared().DialogResult, chosen ? 2 : 0);
            QCOMPARE(core::shared().Result1, QString::fromUtf8(c.current));
            QVERIFY(!picker.isVisible());
        }

        // A search that finds nothing: 选中 returns 0; the next opening starts afresh.
        ask(QStringLiteral("DW01"), QString(), QStringLiteral("jj"));
        {
            Tspbmcx1 picker(set.conn());
            QVERIFY(salestest::showActive(picker));
            picker.searchBox()->setFocus();
            picker.searchBox()->setText(QStringLiteral("SP0_"));
            keyToFocus(Qt::Key_Return);
            QCOMPARE(picker.grid()->shownRowCount(), 0);  // '_' is a plain character
            QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
            QCOMPARE(core::shared().DialogResult, 0);
        }
        Tspbmcx1 picker(set.conn());
        QVERIFY(salestest::showActive(picker));
        QCOMPARE(picker.searchBox()->text(), QString());
        QCOMPARE(picker.grid()->shownRowCount(), 3);
        keyToFocus(Qt::Key_Escape);
        QCOMPARE(core::shared().DialogResult, 0);
    }

    // Each search mode looks in its own column only (the code mode in the barcode too);
    // a category takes in its sub-categories; the quantities stay under every filter.
    void searchModesAndCategoriesKeepTheQuantities()
    {
        uitest::AccountHolder set;
        if (!set.open())
            QSKIP("no PostgreSQL test server configured");
        fill(set.conn());
        ask(QString(), QString(), QStringLiteral("jj"));
        Tspbmcx1 picker(set.conn());
        QVERIFY(salestest::showActive(picker));
        QComboBox *mode = picker.searchModeBox();
        QVERIFY(mode);
        QCOMPARE(mode->count(), 5);
        QCOMPARE(mode->currentText(), QStringLiteral("按商品编码查"));
        uitest::saveShot(&picker, QStringLiteral("Tspbmcx1-partner-stock"));

        const struct
        {
            int mode;
            const char *text, *shown;
        } cases[] = {
            {0, "690", "SP001=8"},           // barcode
            {0, "螺", ""},                   // names are not searched by code
            {1, "螺", "SP001=8 SP002=0"},
            {1, "sp0", ""},
            {2, "m", "SP001=8 SP002=0"},     // 规格, without regard to case
            {2, "40W", "SP003=0"},
            {3, "40W", ""},
            {0, "", "SP001=8 SP002=0 SP003=0"},
        };
        for (const auto &c : cases) {
            mode->setFocus();
            while (mode->currentIndex() < c.mode)
                keyToFocus(Qt::Key_Down);
            while (mode->currentIndex() > c.mode)
                keyToFocus(Qt::Key_Up);
            picker.searchBox()->setFocus();
            picker.searchBox()->setText(QString::fromUtf8(c.text));
            keyToFocus(Qt::Key_Return);
            QCOMPARE(shownQuantities(picker), QString::fromUtf8(c.shown));
        }

        // 五金 (01) takes in 螺件 (0101).
        picker.filterByCategory(QStringLiteral("01"));
        QCOMPARE(shownQuantities(picker), QStringLiteral("SP001=8 SP002=0"));
        picker.filterByCategory(QStringLiteral("0101"));
        QCOMPARE(shownQuantities(picker), QStringLiteral("SP001=8"));
    }

    // 新增 saves a goods item through the editor; the list is read again with the
    // partner's quantities and the cursor stands on the new goods.
    void addedGoodsIsListedWithTheQuantities()
    {
        uitest::AccountHolder set;
        if (!set.open())
            QSKIP("no PostgreSQL test server configured");
        fill(set.conn());
        core::SharedState &s = core::shared();
        s.DefaultGroupCode = QStringLiteral("02");
        s.DefaultCostMethod = QStringLiteral("加权平均法");
        ask(QStringLiteral("DW02"), QString(), QStringLiteral("dx"));
        Tspbmcx1 picker(set.conn());
        picker.show();
        QTimer::singleShot(0, [] {
            auto *editor = qobject_cast<masterdata::forms::Tspbm1 *>(
                QApplication::activeModalWidget());
            QVERIFY(editor);
            editor->nameBox()->setText(QStringLiteral("灯管"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(picker.addButton(), Qt::LeftButton);
        QVERIFY(picker.isVisible());
        const QString added = picker.currentCode();
        QVERIFY(!added.isEmpty());
        QCOMPARE(shownQuantities(picker),
                 QStringLiteral("SP001=0 SP002=0 SP003=6 %1=0").arg(added));
        QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
        QCOMPARE(s.Result1, added);
        QCOMPARE(s.Result2, QStringLiteral("灯管"));
        s.DefaultGroupCode.clear();
    }

    // The callers' entry: the parameters of the kind and partner, the choice returned.
    void pickHandsThePartnerAndKind()
    {
        uitest::AccountHolder set;
        if (!set.open())
            QSKIP("no PostgreSQL test server configured");
        fill(set.conn());
        QString seen;
        QTimer::singleShot(0, [&seen] {
            auto *picker = qobject_cast<Tspbmcx1 *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            QVERIFY(QTest::qWaitForWindowActive(picker));
            seen = picker->partner() + QLatin1Char(' ') + shownQuantities(*picker) + QLatin1Char(' ')
                + picker->currentCode();
            keyToFocus(Qt::Key_Return);
        });
        QVERIFY(Tspbmcx1::pick(set.conn(), nullptr, documents::PartnerStockKind::Lent,
                               QStringLiteral("DW01"), QStringLiteral("SP002")));
        QCOMPARE(seen, QStringLiteral("DW01 SP002=2 SP002"));
        QCOMPARE(core::shared().Param3, QStringLiteral("jc"));
        QCOMPARE(core::shared().Result2, QStringLiteral("螺母"));
    }
};

JXC_QTEST(PartnerStockPickerTest)
#include "partner_stock_picker_test.moc"
