/*
 * Tests that Enter and the other keys move through the header of each document window in a fixed
 * way. A table of window factories lets one loop drive many window classes through their shared
 * DocumentFrame interface. For each window, salestest::openDocument is called first, the required
 * codes are filled in, and then the expected Enter order is taken from where the fields sit on
 * screen. That order is compared with the fields the focus actually visits. Pickers are never
 * really shown: refusingDialogs records each request in `shown`, so an empty list proves that no
 * picker opened. The switches in core::shared() are set before a window is built, because the
 * window reads them when it opens.
 */
#include "sales_window_support.h"

#include "documents/forms/header_code_edit.h"
#include "documents/forms/line_grid_model.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/order_window.h"
#include "documents/forms/purchase_return_window.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/settlement_window.h"
#include "documents/forms/trade_document_window.h"
#include "masterdata/forms/number_box.h"
#include "stockdocs/forms/assembly_window.h"
#include "stockdocs/forms/consignment_window.h"
#include "stockdocs/forms/loan_window.h"
#include "stockdocs/forms/money_document_windows.h"
#include "stockdocs/forms/stock_document_window.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/date_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>

using documents::forms::DocumentFrame;
using documents::forms::HeaderCodeEdit;
using documents::forms::HeaderSlot;
using salestest::enter;
using salestest::focused;
using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;
using salestest::type;

namespace {

using WindowMaker = std::function<std::unique_ptr<DocumentFrame>(db::Connection &)>;

// Returns a factory that builds a W on the given connection as a DocumentFrame, so one case table
// can hold many different window classes.
template <typename W>
WindowMaker maker()
{
    return [](db::Connection &conn) { return std::make_unique<W>(conn); };
}

// A second account, an expense and an income item beside the sales set.
void addMoneyMasters(db::Connection &conn)
{
    // YH002 is the second account that chooseRequiredCodes puts into the SecondAccount field, next
    // to the sales set's YH001.
    conn.execute(QStringLiteral("INSERT INTO xjyhbm (bm, mc, qcye, qmye) "
                                "VALUES ('YH002', '银行', 0, 0)"));
    conn.execute(QStringLiteral("INSERT INTO fybm (fybm, fymc) VALUES ('FY01', '差旅费')"));
    conn.execute(QStringLiteral("INSERT INTO sybm (sybm, symc) VALUES ('SR01', '利息收入')"));
}

// Every header slot is listed here, so fieldsAsShown and namesOf can find whatever code fields a
// window has; this order does not set the expected Enter order, since fieldsAsShown sorts by
// position.
const HeaderSlot AllSlots[] = {HeaderSlot::Partner,    HeaderSlot::Warehouse,
                               HeaderSlot::SecondWarehouse, HeaderSlot::Department,
                               HeaderSlot::Handler,    HeaderSlot::Account,
                               HeaderSlot::SecondAccount};

// Chooses a record in every code field a document cannot do without; the department and
// the handler stay empty.
void chooseRequiredCodes(DocumentFrame &w)
{
    // Department and handler are left out on purpose, so the Enter walk has to pass them while
    // they are still empty.
    const QList<std::tuple<HeaderSlot, const char *, const char *>> choices = {
        {HeaderSlot::Partner, "CT001", "甲公司"},
        {HeaderSlot::Warehouse, "CK001", "总仓"},
        {HeaderSlot::SecondWarehouse, "CK002", "门店"},
        {HeaderSlot::Account, "YH001", "现金"},
        {HeaderSlot::SecondAccount, "YH002", "银行"}};
    for (const auto &[slot, code, name] : choices) {
        // headerEdit gives null for a slot the window lacks, so such choices are skipped; for
        // example, a window without SecondWarehouse ignores CK002.
        if (HeaderCodeEdit *edit = w.headerEdit(slot))
            edit->setChoice(QString::fromLatin1(code), QString::fromUtf8(name));
    }
}

// The header field a focused widget belongs to (a code field's line edit is the field).
QWidget *fieldOf(QWidget *w)
{
    // The focus lands on the inner line edit of a HeaderCodeEdit, so it is mapped to its parent to
    // compare with headerEdit; other widgets, and null, are returned unchanged.
    if (auto *code = qobject_cast<HeaderCodeEdit *>(w ? w->parentWidget() : nullptr))
        return code;
    return w;
}

// The fields Enter visits, as they read on the screen: row by row, left to right.
QList<QWidget *> fieldsAsShown(DocumentFrame &w)
{
    // Only the code fields the window has are collected, in slot order; the sort below decides the
    // real order.
    QList<QWidget *> fields;
    for (HeaderSlot slot : AllSlots) {
        if (HeaderCodeEdit *edit = w.headerEdit(slot))
            fields << edit;
    }
    // The amount and collection-date boxes exist only on some windows, so a null one is dropped.
    for (QWidget *f : {static_cast<QWidget *>(w.amountBox()),
                       static_cast<QWidget *>(w.collectionDateBox())}) {
        if (f)
            fields << f;
    }
    fields << w.summaryEdit();
    // Fields are ordered by the middle of their height, and by x within a row. For example,
    // middles at y=40 and y=43 differ by 3, which is within 4, so they form one row ordered left
    // to right; a field at y=70 comes after both.
    std::sort(fields.begin(), fields.end(), [&w](QWidget *a, QWidget *b) {
        const QPoint pa = a->mapTo(&w, QPoint(0, a->height() / 2));
        const QPoint pb = b->mapTo(&w, QPoint(0, b->height() / 2));
        // Fields of one row share their middle within a few pixels.
        if (qAbs(pa.y() - pb.y()) > 4)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return fields;
}

// Turns a field list into readable labels such as "code0 amount summary", so a failed QCOMPARE
// shows both orders; a widget it does not recognise is labelled "?".
QString namesOf(const QList<QWidget *> &fields, DocumentFrame &w)
{
    QStringList names;
    for (QWidget *f : fields) {
        QString name = QStringLiteral("?");
        for (HeaderSlot slot : AllSlots) {
            if (f == w.headerEdit(slot))
                name = QStringLiteral("code%1").arg(int(slot));
        }
        if (f == w.amountBox())
            name = QStringLiteral("amount");
        else if (f == w.collectionDateBox())
            name = QStringLiteral("date2");
        else if (f == w.summaryEdit())
            name = QStringLiteral("summary");
        else if (f == w.grid())
            name = QStringLiteral("lines");
        else if (f == w.button(QStringLiteral("save")))
            name = QStringLiteral("save");
        names << name;
    }
    return names.join(QLatin1Char(' '));
}

// An Enter the clerk still holds down: the key repeats into whatever has the focus now.
void heldEnter()
{
    // The last argument marks the event as auto-repeat, as a key held down produces. Press and
    // release are each sent to whichever widget has the focus at that moment.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                    true);
    QApplication::sendEvent(focused(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                      QStringLiteral("\r"), true);
    QApplication::sendEvent(focused(), &release);
}

// A first line typed into the line grid: its code and Enter, then `value` into `field`.
void typeLine(DocumentFrame &w, const QString &code, const QString &field, const QString &value)
{
    // Starts at row 0, first column. After the code and Enter, the target column is set
    // explicitly, so `value` lands in `field` (a model column name such as "sl") wherever Enter
    // left the cursor.
    w.grid()->setFocus();
    w.grid()->setCurrentIndex(w.lineModel()->index(0, w.grid()->firstColumn()));
    type(code);
    enter();
    w.grid()->setCurrentIndex(w.lineModel()->index(0, w.lineModel()->columnOf(field)));
    type(value);
    enter();
}

} // namespace

class HeaderKeysWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // On every document window Enter goes through the header fields as the screen shows
    // them, row by row, from the first field to the summary and on into the lines (保存
    // where there are none). An empty department or handler, which the document does not
    // require, is passed with Enter alone: no picker opens.
    void enterFollowsTheScreenAndPassesEmptyOptionalFields()
    {
        // The connection `conn` used below comes from this macro.
        OPEN_SALES_SET(conn)
        addMoneyMasters(conn);
        testsupport::ScriptedPrompts prompts;
        // `name` and `djlx` only build the failure trace and feed openDocument; Twtfh appears
        // twice, so the same class is checked under two document types.
        const struct
        {
            const char *name;
            int djlx;
            WindowMaker make;
        } cases[] = {
            {"Txsd", 4, maker<documents::forms::Txsd>()},
            {"Tjhd", 1, maker<documents::forms::Tjhd>()},
            {"Txsthd", 5, maker<documents::forms::Txsthd>()},
            {"Tjhthd", 2, maker<documents::forms::Tjhthd>()},
            {"Tfkd", 3, maker<documents::forms::Tfkd>()},
            {"Tskd", 6, maker<documents::forms::Tskd>()},
            {"Tjhdd", 1, maker<documents::forms::Tjhdd>()},
            {"Txsdd", 2, maker<documents::forms::Txsdd>()},
            {"Tlld", 12, maker<stockdocs::forms::Tlld>()},
            {"Tchyk", 14, maker<stockdocs::forms::Tchyk>()},
            {"Tzzcx", 16, maker<stockdocs::forms::Tzzcx>()},
            {"Tjjjc", 17, maker<stockdocs::forms::Tjjjc>()},
            {"Twtfh", 28, maker<stockdocs::forms::Twtfh>()},
            {"Twtfh", 29, maker<stockdocs::forms::Twtfh>()},
            {"Tfyzc", 21, maker<stockdocs::forms::Tfyzc>()},
            {"Tyfys", 24, maker<stockdocs::forms::Tyfys>()},
            {"Tyhcq", 23, maker<stockdocs::forms::Tyhcq>()},
        };
        for (const auto &c : cases) {
            const QString trace = QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(c.djlx);
            QStringList shown;
            // Called before c.make, for the window about to be built.
            salestest::openDocument(1, c.djlx);
            std::unique_ptr<DocumentFrame> w = c.make(conn);
            // Any picker the window asks for is refused and its text recorded in `shown`.
            w->setDialogs(refusingDialogs(&shown));
            QVERIFY2(showActive(*w), qPrintable(trace));
            chooseRequiredCodes(*w);
            // Taken after showActive and chooseRequiredCodes, since the sort needs widgets that
            // have been laid out.
            const QList<QWidget *> expected = fieldsAsShown(*w);
            QCOMPARE(fieldOf(focused()), expected.first());
            QList<QWidget *> visited{fieldOf(focused())};
            // Windows whose line grid is hidden, such as the transfer, end the walk on 保存 instead
            // of the grid.
            QWidget *last = w->grid()->isVisible() ? static_cast<QWidget *>(w->grid())
                                                   : w->button(QStringLiteral("save"));
            // The limit of 12 Enters stops a walk that never reaches `last`; each stop, including
            // the start, is recorded.
            for (int i = 0; i < 12 && fieldOf(focused()) != last; ++i) {
                enter();
                visited << fieldOf(focused());
            }
            QCOMPARE(namesOf(visited, *w), namesOf(expected + QList<QWidget *>{last}, *w));
            QVERIFY2(shown.isEmpty(), qPrintable(trace + QLatin1Char(' ') + shown.join('|')));
            QVERIFY2(prompts.texts().isEmpty(), qPrintable(trace));
        }
    }

    // 存现取现转账 from the keyboard: 取款账户, 存款账户, 收款金额, then the empty 部门 and
    // 经手人 passed with Enter, 说明 and 保存. The department's picker opens on F4 or
    // Alt+Down, on text that names no department, and on Enter while the configuration
    // requires a department; a cancel there keeps the focus on it.
    void transferEntersItsMoneyFirst()
    {
        OPEN_SALES_SET(conn)
        addMoneyMasters(conn);
        testsupport::ScriptedPrompts prompts;
        QStringList shown;
        core::shared().OpenMode = 1;
        stockdocs::forms::Tyhcq w(conn);
        w.setDialogs(refusingDialogs(&shown));
        QVERIFY(showActive(w));
        HeaderCodeEdit *department = w.headerEdit(HeaderSlot::Department);
        // The transfer window starts on the Account field, not on a partner.
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Account)->edit());
        type(QStringLiteral("YH001"));
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::SecondAccount)->edit());
        type(QStringLiteral("YH002"));
        enter();
        QCOMPARE(focused(), static_cast<QWidget *>(w.amountBox()));
        type(QStringLiteral("500"));
        enter();
        QCOMPARE(focused(), department->edit());
        // The empty department is passed with Enter alone; DeptRequired is not set before this
        // window is built.
        enter();
        QCOMPARE(focused(), w.headerEdit(HeaderSlot::Handler)->edit());
        enter();
        QCOMPARE(focused(), w.summaryEdit());
        enter();
        QCOMPARE(focused(), w.button(QStringLiteral("save")));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('|')));
        // The typed amount is the one saved.
        QCOMPARE(w.amountBox()->value(), 500.0);

        // Each case gives keys pressed on the empty department, the DeptRequired value for the
        // window, and the one picker request expected: "picker bmbm " followed by any typed text.
        const struct
        {
            const char *name;
            std::function<void()> keys;
            bool required;
            QString asked;
        } opens[] = {
            {"F4", [] { QTest::keyClick(focused(), Qt::Key_F4); }, false,
             QStringLiteral("picker bmbm ")},
            {"Alt+Down", [] { QTest::keyClick(focused(), Qt::Key_Down, Qt::AltModifier); },
             false, QStringLiteral("picker bmbm ")},
            {"no such code",
             [] {
                 type(QStringLiteral("ZZ"));
                 enter();
             },
             false, QStringLiteral("picker bmbm ZZ")},
            {"required", [] { enter(); }, true, QStringLiteral("picker bmbm ")},
        };
        for (const auto &o : opens) {
            shown.clear();
            // The switches are read when a window is opened.
            core::shared().DeptRequired = o.required;
            core::shared().OpenMode = 1;
            stockdocs::forms::Tyhcq again(conn);
            again.setDialogs(refusingDialogs(&shown));
            QVERIFY(showActive(again));
            HeaderCodeEdit *emptyDepartment = again.headerEdit(HeaderSlot::Department);
            emptyDepartment->setFocus();
            o.keys();
            QVERIFY2(shown == QStringList{o.asked}, o.name);
            // The refused picker leaves the focus on the department's line edit.
            QVERIFY2(focused() == emptyDepartment->edit(), o.name);
        }
        // Reset so that later windows in the same run treat the department as optional.
        core::shared().DeptRequired = false;
    }

    // After a save from the keyboard every money and stock window starts the next document
    // on its first field, and no picker comes up by itself, not even for an Enter held down
    // past the save.
    void noPickerOpensAfterASave()
    {
        OPEN_SALES_SET(conn)
        addMoneyMasters(conn);
        testsupport::ScriptedPrompts prompts;
        // The kind of lines each document needs before it can be saved: goods, expense or income
        // items, the assembly's second grid, or none (the transfer has only an amount).
        enum class Lines { Goods, Items, Assembly, None };
        const struct
        {
            const char *name;
            int djlx;
            WindowMaker make;
            Lines lines;
            const char *item;
        } cases[] = {
            {"领料单", 9, maker<stockdocs::forms::Tlld>(), Lines::Goods, ""},
            {"退料单", 10, maker<stockdocs::forms::Tlld>(), Lines::Goods, ""},
            {"产成品入库", 11, maker<stockdocs::forms::Tlld>(), Lines::Goods, ""},
            {"报损单", 12, maker<stockdocs::forms::Tlld>(), Lines::Goods, ""},
            {"报溢单", 13, maker<stockdocs::forms::Tlld>(), Lines::Goods, ""},
            {"存货移库", 14, maker<stockdocs::forms::Tchyk>(), Lines::Goods, ""},
            {"存货调价", 15, maker<stockdocs::forms::Tchyk>(), Lines::Goods, ""},
            {"组装拆卸单", 16, maker<stockdocs::forms::Tzzcx>(), Lines::Assembly, ""},
            {"借进单", 17, maker<stockdocs::forms::Tjjjc>(), Lines::Goods, ""},
            {"借出单", 19, maker<stockdocs::forms::Tjjjc>(), Lines::Goods, ""},
            {"委托发货单", 28, maker<stockdocs::forms::Twtfh>(), Lines::Goods, ""},
            {"费用支出", 21, maker<stockdocs::forms::Tfyzc>(), Lines::Items, "FY01"},
            {"其它收入", 22, maker<stockdocs::forms::Tfyzc>(), Lines::Items, "SR01"},
            {"存现取现转账", 23, maker<stockdocs::forms::Tyhcq>(), Lines::None, ""},
            {"应付款增加", 24, maker<stockdocs::forms::Tyfys>(), Lines::Items, "FY01"},
            {"应付款减少", 25, maker<stockdocs::forms::Tyfys>(), Lines::Items, "SR01"},
            {"应收款增加", 26, maker<stockdocs::forms::Tyfys>(), Lines::Items, "SR01"},
            {"应收款减少", 27, maker<stockdocs::forms::Tyfys>(), Lines::Items, "FY01"},
        };
        for (const auto &c : cases) {
            const QString trace = QString::fromUtf8(c.name);
            QStringList shown;
            salestest::openDocument(1, c.djlx);
            std::unique_ptr<DocumentFrame> w = c.make(conn);
            w->setDialogs(refusingDialogs(&shown));
            // The consignment window asks for a unit price; this answers "6" so the save runs
            // without a real dialog.
            if (auto *consignment = qobject_cast<stockdocs::forms::Twtfh *>(w.get()))
                consignment->setUnitPriceDialog([] { return std::optional<QString>("6"); });
            QVERIFY2(showActive(*w), qPrintable(trace));
            chooseRequiredCodes(*w);
            switch (c.lines) {
            case Lines::Goods:
                typeLine(*w, QStringLiteral("SP01"), QStringLiteral("sl"), QStringLiteral("2"));
                // For djlx 15 the price column is filled as well, after the quantity.
                if (c.djlx == 15) {
                    // The new cost.
                    w->grid()->setCurrentIndex(
                        w->lineModel()->index(0, w->lineModel()->columnOf(QStringLiteral("dj"))));
                    type(QStringLiteral("6"));
                    enter();
                }
                QCoreApplication::processEvents();
                break;
            case Lines::Items:
                typeLine(*w, QString::fromLatin1(c.item), QStringLiteral("je"),
                         QStringLiteral("10"));
                break;
            case Lines::Assembly: {
                typeLine(*w, QStringLiteral("SP01"), QStringLiteral("sl"), QStringLiteral("2"));
                auto *assembly = static_cast<stockdocs::forms::Tzzcx *>(w.get());
                assembly->inGrid()->setFocus();
                assembly->inGrid()->setCurrentIndex(
                    assembly->inModel()->index(0, assembly->inGrid()->firstColumn()));
                // Five entries go into the second grid's first row, each followed by Enter; the
                // empty one passes a column with Enter alone.
                for (const char *text : {"SP02", "A1", "", "1", "10"}) {
                    type(QString::fromLatin1(text));
                    enter();
                }
                break;
            }
            case Lines::None:
                // selectAll makes the typed 100 replace the amount already in the box, instead of
                // adding to it.
                w->amountBox()->setFocus();
                w->amountBox()->selectAll();
                type(QStringLiteral("100"));
                break;
            }
            QVERIFY2(shown.isEmpty(), qPrintable(trace + QLatin1Char(' ') + shown.join('|')));

            // The save must add exactly one row to prindx, so the count before the save is kept.
            const double saved = number(conn, "SELECT count(*) FROM prindx");
            prompts.clear();
            // Windows configured to ask before saving get a yes answered in advance; `prompts` was
            // cleared so only this save's texts show in the trace.
            if (w->config().saveQuestion)
                prompts.answer(true);
            QPushButton *save = w->button(QStringLiteral("save"));
            save->setFocus();
            // Enter on the focused 保存 button is the keyboard save.
            QTest::keyClick(save, Qt::Key_Return);
            QVERIFY2(number(conn, "SELECT count(*) FROM prindx") == saved + 1,
                     qPrintable(trace + QLatin1Char(' ') + prompts.texts().join('|')));
            // The next document must start on the line edit of the first slot in the window's
            // header configuration.
            QWidget *first = w->headerEdit(w->config().header.first().slot)->edit();
            QVERIFY2(focused() == first, qPrintable(trace));
            // A held Enter after the save must neither open a picker, move the focus nor leave a
            // modal or popup widget.
            heldEnter();
            QCoreApplication::processEvents();
            QVERIFY2(shown.isEmpty(), qPrintable(trace + QLatin1Char(' ') + shown.join('|')));
            QVERIFY2(focused() == first, qPrintable(trace));
            QVERIFY2(!QApplication::activeModalWidget() && !QApplication::activePopupWidget(),
                     qPrintable(trace));
        }
    }
};

JXC_QTEST(HeaderKeysWindowTest)
#include "header_keys_window_test.moc"
