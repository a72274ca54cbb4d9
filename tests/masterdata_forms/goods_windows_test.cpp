/*
 * Exercises the goods windows through Qt Test: the Tspbm1 editor, the Tspbm list with its Tspbmgl
 * filter, the Tspbmcx picker and CodeNamePicker. Helpers in the anonymous namespace seed the flbm
 * and spbm tables. resetShared, run by init() before each test, resets the shared defaults and
 * parameters and makes Tspbm and Tspbmcx forget what they keep between openings. GoodsEditor
 * replaces the category picker with a fixed answer, so the editor can be driven without a second
 * window. Tests set OpenMode and Param1 in core::shared() before building an editor, record and
 * answer messages with ScriptedPrompts, and confirm saves by counting rows. One test stops and
 * restarts a server owned by the tests, and skips itself when none can be had.
 */
#include "core/grid_export.h"
#include "core/prompt_port.h"
#include "core/row_changes.h"
#include "core/shared_state.h"
#include "masterdata/forms/code_name_picker.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/goods_filter_dialog.h"
#include "masterdata/forms/goods_list_window.h"
#include "masterdata/forms/goods_picker.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/forms/number_box.h"
#include "masterdata/goods_partner_texts.h"
#include "masterdata/goods_store.h"
#include "masterdata/master_texts.h"
#include "support/export_dialog.h"
#include "support/own_server.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "ui/data_grid.h"
#include "window_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace masterdata::forms;
namespace texts = masterdata::texts;

namespace {

// The goods editor with a stand-in for the category picker.
class GoodsEditor : public Tspbm1
{
public:
    using Tspbm1::Tspbm1;

protected:
    // Answers as if category 02 had been chosen, without opening any window: Result1 gets the
    // code, Result2 the name and DialogResult 2. The test expects the editor to show 电器 afterwards
    // and DialogResult to be back at 0.
    void runCategoryPicker() override
    {
        core::SharedState &s = core::shared();
        s.Result1 = QStringLiteral("02");
        s.Result2 = QStringLiteral("电器");
        s.DialogResult = 2;
    }
};

void addCategories(db::Connection &conn)
{
    // The two parentless categories sit at the top level of the tree, 01 first and 02 second. The
    // child 0101 seeded later points at a parent's id instead of -1.
    conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('01', '五金', -1)"));
    conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('02', '电器', -1)"));
}

void addGoods(db::Connection &conn, const char *code, const char *name, const char *fl,
              const char *barcode = "", int zz = 0)
{
    // Inserts one spbm row with kcsl fixed at 7; the barcode defaults to empty and zz to 0. All
    // values are bound, so names containing quotes need no escaping.
    conn.execute(QStringLiteral("insert into spbm (spbm, spmc, fl, sptm, zz, kcsl) "
                                "values (?, ?, ?, ?, ?, 7)"),
                 {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(fl),
                  QString::fromUtf8(barcode), zz});
}

void resetShared()
{
    // Restores the shared values these windows read, so settings left by one test cannot change
    // the codes, categories or searches seen in the next.
    core::SharedState &s = core::shared();
    s.DefaultCostMethod = masterdata::CostMovingAverage;
    s.DefaultGroupCode.clear();
    s.RefreshKey.clear();
    s.Param1.clear();
    s.Param2.clear();
    // The picker shows its kcsl column unless a test turns this off.
    s.ShowStockInPicker = true;
    // Both lists keep a view or search across openings, which would otherwise leak between tests.
    Tspbm::forgetKeptView();
    Tspbmcx::forgetKeptFilter();
}

} // namespace

class GoodsWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function.
    void init() { resetShared(); }

    void editorChecksAddsAndSwitchesKind()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01", "6901");
        addGoods(conn, "FW00011", "安装费", "01");
        core::SharedState &s = core::shared();
        s.OpenMode = 1;
        // DefaultGroupCode presets the category of a new item to 01, shown as 五金.
        s.DefaultGroupCode = QStringLiteral("01");

        GoodsEditor editor(conn);
        editor.show();
        QCOMPARE(editor.windowTitle(), QStringLiteral("商品资料编辑"));
        // SP00001 exists, so the next SP code is SP00002; FW codes count on their own.
        QCOMPARE(editor.codeBox()->text(), QStringLiteral("SP00002"));
        QCOMPARE(editor.categoryBox()->text(), QStringLiteral("五金"));
        QCOMPARE(editor.costMethodBox()->currentText(), masterdata::CostMovingAverage);
        QVERIFY(editor.costMethodBox()->isEnabled());
        QVERIFY(!editor.noStockBox()->isChecked());
        QCOMPARE(editor.focusWidget(), editor.nameBox());

        // The tick gives the next FW code, the untick the next SP code.
        QTest::mouseClick(editor.noStockBox(), Qt::LeftButton);
        // FW00011 exists, so the tick gives FW00012.
        QCOMPARE(editor.codeBox()->text(), QStringLiteral("FW00012"));
        QTest::mouseClick(editor.noStockBox(), Qt::LeftButton);
        QCOMPARE(editor.codeBox()->text(), QStringLiteral("SP00002"));

        // A negative price is refused before the duplicate code, with its box focused.
        editor.codeBox()->setText(QStringLiteral("SP00001"));
        // SP00001 is taken, but the negative ysj2 is reported first, which shows the price check
        // runs before the code check.
        editor.numberBox(QStringLiteral("ysj2"))->setText(QStringLiteral("-1"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::Price2Negative);
        QCOMPARE(editor.focusWidget(), editor.numberBox(QStringLiteral("ysj2")));
        editor.numberBox(QStringLiteral("ysj2"))->setText(QStringLiteral("2.5"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::GoodsCodeTaken);
        QCOMPARE(editor.focusWidget(), editor.codeBox());

        editor.codeBox()->setText(QStringLiteral("SP00002"));
        // kcsx 5 with kcxx 6 is refused as LimitsReversed with kcxx focused. Setting kcxx to 5
        // then passes, so equal values are allowed.
        editor.numberBox(QStringLiteral("kcsx"))->setText(QStringLiteral("5"));
        editor.numberBox(QStringLiteral("kcxx"))->setText(QStringLiteral("6"));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::LimitsReversed);
        QCOMPARE(editor.focusWidget(), editor.numberBox(QStringLiteral("kcxx")));
        editor.numberBox(QStringLiteral("kcxx"))->setText(QStringLiteral("5"));

        // Another goods item's barcode; then a barcode of blanks is none.
        editor.barcodeBox()->setText(QStringLiteral("6901"));
        // 6901 belongs to SP00001.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::BarcodeTaken);
        // Blanks count as no barcode, so the next check to fail is the still empty name.
        editor.barcodeBox()->setText(QStringLiteral("   "));
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::GoodsNameMissing);
        QCOMPARE(editor.focusWidget(), editor.nameBox());
        // Only the two seeded rows exist: every refused save wrote nothing.
        QCOMPARE(mdtest::count(conn, QStringLiteral("select count(*) from spbm")), 2);

        editor.nameBox()->setText(QStringLiteral("O'Brien 扳手"));
        editor.unitBox()->setEditText(QStringLiteral("把"));
        // The category button runs the overridden runCategoryPicker.
        QTest::mouseClick(editor.categoryButton(), Qt::LeftButton);
        QCOMPARE(editor.categoryBox()->text(), QStringLiteral("电器"));
        QCOMPARE(s.DialogResult, 0);
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        // A successful save puts its code into RefreshKey.
        QCOMPARE(s.RefreshKey, QStringLiteral("SP00002"));
        // coalesce makes NULL and an empty string equal, so either form of the blank barcode
        // passes.
        QCOMPARE(mdtest::count(conn,
                               QStringLiteral("select count(*) from spbm where spbm = 'SP00002' "
                                              "and spmc = ? and fl = '02' and jbdw = ? "
                                              "and ysj2 = 2.5 and kcsx = 5 and kcxx = 5 "
                                              "and coalesce(sptm, '') = '' and cbsf = ?"),
                               {QStringLiteral("O'Brien 扳手"), QStringLiteral("把"),
                                masterdata::CostMovingAverage}),
                 1);
    }

    // Another workstation changes the item while the editor is open: the save that would
    // undo its change is refused with the house's question, nothing typed is lost, and
    // reading again shows the other change beside what was typed.
    void editorRefusesToUndoAChangeMadeMeanwhile()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addCategories(conn);
        addGoods(conn, "SP00001", "可乐", "01");
        // The editor reads 3.5 as lsj when it opens.
        conn.execute(QStringLiteral("update spbm set lsj = 3.5 where spbm = 'SP00001'"));
        core::SharedState &s = core::shared();
        // OpenMode 2 with Param1 opens the existing SP00001.
        s.OpenMode = 2;
        s.Param1 = QStringLiteral("SP00001");
        GoodsEditor editor(conn);
        editor.show();
        // The second connection changes lsj and spjc after the editor has read the row.
        const auto other = connHolder->openAnother();
        other->execute(QStringLiteral("update spbm set lsj = 3.8, spjc = '可口' "
                                      "where spbm = 'SP00001'"));
        const auto stored = [&conn](const char *column) {
            return conn.scalar(QStringLiteral("select %1 from spbm where spbm = 'SP00001'")
                                   .arg(QLatin1String(column)));
        };

        // Typing 4.2 over the selected text is the only change made in the editor.
        NumberBox *retail = editor.numberBox(QStringLiteral("lsj"));
        retail->setFocus();
        retail->selectAll();
        QTest::keyClicks(retail, QStringLiteral("4.2"));
        auto *shortName = qobject_cast<QLineEdit *>(editor.box(QStringLiteral("spjc")));
        // Runs two rounds. Answering no leaves the form as typed; answering yes reads the row
        // again. Either way the save is refused and the stored 3.8 stays.
        for (const bool reread : {false, true}) {
            prompts.clear();
            prompts.answer(reread);
            QTest::mouseClick(editor.okButton(), Qt::LeftButton);
            QVERIFY(editor.isVisible());
            // The only message is the row-changed question.
            QCOMPARE(prompts.texts(), QStringList{core::RowChangedMeanwhileQuestion});
            QCOMPARE(stored("lsj").toDouble(), 3.8);
            QCOMPARE(retail->value(), 4.2);
            // The other workstation's short name appears only after the answer that reads the row
            // again.
            QCOMPARE(shortName->text(), reread ? QStringLiteral("可口") : QString());
            // The typed 4.2 survives the reread, so the editor still counts as modified.
            QVERIFY(editor.isModified());
        }
        // Read again, the operator's price goes in over the other's and the other's short
        // name stays.
        prompts.clear();
        // After the reread, the save goes through without a question.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        QVERIFY(!editor.isVisible());
        QVERIFY(prompts.texts().isEmpty());
        QCOMPARE(stored("lsj").toDouble(), 4.2);
        QCOMPARE(stored("spjc").toString(), QStringLiteral("可口"));
    }

    // Checks which boxes lock on an item that is used or has opening stock, that 增加 lifts those
    // locks, and that view mode disables saving.
    void editorLocksCostMethodCodeAndKindAndViewsReadOnly()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01");
        addGoods(conn, "FW00001", "安装费", "01");
        // gzbz 1 and the xsd row below make SP00001 the posted and in-use case. qckcsl 5 gives
        // FW00001 the opening stock that locks its cost method.
        conn.execute(QStringLiteral("update spbm set gzbz = 1 where spbm = 'SP00001'"));
        conn.execute(QStringLiteral("update spbm set qckcsl = 5 where spbm = 'FW00001'"));
        conn.execute(QStringLiteral("insert into xsd (id, hh, spbm, sl) "
                                    "values (1, 1, 'SP00001', 1)"));
        core::SharedState &s = core::shared();

        // Posted and in use: cost method, code and kind stay as they are.
        s.OpenMode = 2;
        s.Param1 = QStringLiteral("SP00001");
        {
            GoodsEditor editor(conn);
            editor.show();
            // Cost method, code and kind are all locked.
            QVERIFY(!editor.costMethodBox()->isEnabled());
            QVERIFY(!editor.codeBox()->isEnabled());
            QVERIFY(!editor.noStockBox()->isEnabled());
            QCOMPARE(editor.categoryBox()->text(), QStringLiteral("五金"));
            // Unchanged: 确定 just closes, nothing saved.
            QTest::mouseClick(editor.okButton(), Qt::LeftButton);
            QVERIFY(!editor.isVisible());
            // An empty RefreshKey shows that nothing was saved.
            QVERIFY(s.RefreshKey.isEmpty());
        }

        // Opening stock locks the cost method too; the box shows the FW kind. 增加 starts
        // an unlocked new SP record.
        s.Param1 = QStringLiteral("FW00001");
        {
            GoodsEditor editor(conn);
            editor.show();
            // The tick follows the FW code, and it can still be changed.
            QVERIFY(editor.noStockBox()->isChecked());
            QVERIFY(editor.noStockBox()->isEnabled());
            QVERIFY(!editor.costMethodBox()->isEnabled());
            QCOMPARE(editor.codeBox()->text(), QStringLiteral("FW00001"));
            // 增加 switches to Add mode: the locks are lifted, the next SP code is offered and the
            // default cost method returns.
            QTest::mouseClick(editor.addButton(), Qt::LeftButton);
            QCOMPARE(editor.mode(), masterdata::EditorMode::Add);
            QCOMPARE(editor.codeBox()->text(), QStringLiteral("SP00002"));
            QVERIFY(!editor.noStockBox()->isChecked());
            QVERIFY(editor.costMethodBox()->isEnabled());
            QCOMPARE(editor.costMethodBox()->currentText(), masterdata::CostMovingAverage);
        }

        // View mode: nothing can be saved.
        s.OpenMode = 3;
        s.Param1 = QStringLiteral("FW00001");
        GoodsEditor viewer(conn);
        viewer.show();
        QCOMPARE(viewer.nameBox()->text(), QStringLiteral("安装费"));
        // OpenMode 3 disables 增加, 确定 and the tick.
        QVERIFY(!viewer.addButton()->isEnabled());
        QVERIFY(!viewer.okButton()->isEnabled());
        QVERIFY(!viewer.noStockBox()->isEnabled());
    }

    void listFiltersByCategoryAndGoodsFilterAndRefusesDeletingUsedGoods()
    {
        MD_OPEN_SET(conn)
        testsupport::ScriptedPrompts prompts;
        {
            // Without categories nothing can be added.
            Tspbm list(conn);
            // With no categories, 增加 is refused with a plain message.
            list.show();
            QTest::mouseClick(list.button(QStringLiteral("增加")), Qt::LeftButton);
            QCOMPARE(prompts.lastText(), texts::AddCategoryFirst);
            // A plain message box: the program's title as caption, never the file name.
            QCOMPARE(prompts.entries().last().caption, core::programTitle());
            QCOMPARE(core::programTitle(), QStringLiteral("进销存"));
        }
        addCategories(conn);
        // 0101's parent is found through the id of 01, so a filter on 01 also covers its child.
        conn.execute(QStringLiteral("insert into flbm (flbm, flmc, parent) values ('0101', '螺', "
                                    "(select id from flbm where flbm = '01'))"));
        addGoods(conn, "SP00001", "螺丝", "0101");
        addGoods(conn, "SP00002", "灯泡", "02");
        addGoods(conn, "SP00003", "旧货", "99", "", 1);  // its category is gone
        conn.execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) "
                                    "values ('CK001', 'SP00002', 1)"));

        Tspbm list(conn);
        list.show();
        // Only two rows show: SP00003, with zz 1 and a category that is gone, is not among them.
        QCOMPARE(list.grid()->shownRowCount(), 2);
        // 01 takes in its child 0101, so SP00001 is the one row shown.
        list.filterByCategory(QStringLiteral("01"));
        QCOMPARE(list.grid()->shownRowCount(), 1);
        QCOMPARE(list.currentCode(), QStringLiteral("SP00001"));
        // 全部 drops the category filter.
        QTest::mouseClick(list.button(QStringLiteral("全部")), Qt::LeftButton);
        QCOMPARE(list.grid()->shownRowCount(), 2);

        // 增加 presets the tree's category; the saved goods becomes the current row.
        list.tree()->setCurrentItem(list.tree()->topLevelItem(1));
        mdtest::onNextModal([](QWidget *w) {
            auto *editor = qobject_cast<Tspbm1 *>(w);
            QVERIFY(editor);
            QCOMPARE(editor->categoryCode(), QStringLiteral("02"));
            editor->nameBox()->setText(QStringLiteral("插座"));
            QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.button(QStringLiteral("增加")), Qt::LeftButton);
        // SP00004 follows the three seeded codes, and the list moves to it.
        QCOMPARE(list.currentCode(), QStringLiteral("SP00004"));

        // The goods filter: every goods, inactive first; the category filter is dropped.
        mdtest::onNextModal([](QWidget *w) {
            auto *f = qobject_cast<Tspbmgl *>(w);
            QVERIFY(f);
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(list.button(QStringLiteral("过滤")), Qt::LeftButton);
        // The filter shows all four rows, with SP00003 first and current.
        QCOMPARE(list.grid()->shownRowCount(), 4);
        QCOMPARE(list.currentCode(), QStringLiteral("SP00003"));

        // Goods in use stay.
        list.reload(QStringLiteral("SP00002"));
        // The scripted yes gets past the confirm question, so the refusal itself is tested.
        prompts.answer(true);
        QTest::mouseClick(list.button(QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(prompts.lastText(), texts::InUse);
        QCOMPARE(list.grid()->shownRowCount(), 4);
        // The statement lasts to the next opening.
        Tspbm again(conn);
        // A new list still shows four rows: the filter outlasts the window until resetShared
        // forgets it.
        again.show();
        QCOMPARE(again.grid()->shownRowCount(), 4);
    }

    // 导出 offers the shared export's formats and writes the format a typed extension
    // names: "goods.csv" under the first entry is a comma-separated file of the list as
    // shown.
    void exportOffersTheSharedFormatsAndFollowsATypedExtension()
    {
        MD_OPEN_SET(conn)
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01");
        addGoods(conn, "SP00002", "灯泡", "02");
        Tspbm list(conn);
        list.show();
        // The list must be exposed before its export is triggered.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTemporaryDir dir;
        QStringList offered;
        // Answers the next export dialog with dir and goods.csv, and stores the filters it offered
        // in offered.
        testsupport::answerNextExportDialog(dir.path(), QStringLiteral("goods.csv"), &offered);
        QTest::mouseClick(list.button(QStringLiteral("导出")), Qt::LeftButton);
        QCOMPARE(offered, core::exportFilters());
        // No goods.csv.rtf is written: the typed extension decides the format.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("goods.csv.rtf"))));
        QFile csv(dir.filePath(QStringLiteral("goods.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The file has three bytes ahead of the text, which are dropped before decoding; rows end
        // in CRLF.
        const QStringList lines =
            QString::fromUtf8(csv.readAll().mid(3)).split(QStringLiteral("\r\n"));
        const ui::DataGrid *grid = list.grid();
        const QHeaderView *header = grid->view()->horizontalHeader();
        QStringList captions;
        // Captions are taken in visual order, skipping hidden sections, so the file must match the
        // grid as shown and not the model's column order.
        for (int v = 0; v < header->count(); ++v) {
            if (!header->isSectionHidden(header->logicalIndex(v)))
                captions << grid->gridModel()->caption(header->logicalIndex(v));
        }
        QCOMPARE(lines.value(0), captions.join(QLatin1Char(',')));
        // The first data row starts with SP00001's code and name, comma separated.
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("SP00001,螺丝")),
                 qPrintable(lines.value(1)));
    }

    // A picker opened while the server is away tells why and lists nothing; once the server
    // is back, a search (Enter in its search box) reads the rows again, the goods picker's
    // as the code and name picker's.
    void pickerOpenedWhileTheServerWasAwayReadsAgainOnSearch()
    {
        QString skip;
        // Gets a server owned by the tests that can be stopped and started; when none is
        // available, skip holds the reason and the test is skipped.
        const auto own = testsupport::ownServerForTheTests(&skip);
        if (!own)
            QSKIP(qPrintable(skip));
        MD_OPEN_SET(conn)
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01", "6901");
        testsupport::ScriptedPrompts prompts;
        core::SharedState &s = core::shared();
        s.Param1.clear();
        s.Param2.clear();
        Tspbmcx goods(conn);
        CodeNamePicker codes(conn, QStringLiteral("仓库"),
                             QStringLiteral("SELECT 'CK001' AS ckbm, '总仓' AS ckmc"), 10, 20);
        // The server is stopped after the pickers are built but before they are shown, so their
        // first read fails.
        QVERIFY(own->stop());
        goods.show();
        codes.show();
        QCOMPARE(goods.grid()->gridModel()->rowCount(), 0);
        QVERIFY(codes.rows().empty());
        // The failed read is reported with at least one message.
        QVERIFY(!prompts.texts().isEmpty());

        QVERIFY2(own->start(), qPrintable(own->why()));
        prompts.clear();
        // Return in the search box reads the rows again now that the server is back.
        QTest::keyClick(goods.searchBox(), Qt::Key_Return);
        QCOMPARE(goods.grid()->gridModel()->rowCount(), 1);
        // The category tree is filled again too.
        QVERIFY(goods.tree()->topLevelItemCount() > 0);
        QTest::keyClick(codes.searchBox(), Qt::Key_Return);
        QCOMPARE(codes.rows().size(), 1);
        // The reads after the restart show no message.
        QCOMPARE(prompts.texts(), QStringList());
    }

    // Covers the picker with a warehouse and a barcode search, a search matching nothing, the
    // search kept between pickers, category filtering, 新增 and 商品详情.
    void pickerFindsByBarcodeShowsWarehouseStockAndKeepsItsSearch()
    {
        MD_OPEN_SET(conn)
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01", "6901");
        addGoods(conn, "SP00002", "螺母", "01", "6902");
        addGoods(conn, "SP00003", "灯泡", "02", "6903");
        addGoods(conn, "SP00004", "停用品", "02", "6904", 1);
        conn.execute(QStringLiteral("insert into sptz (ckbm, spbm, sl) "
                                    "values ('CK001', 'SP00002', 4)"));
        core::SharedState &s = core::shared();
        // Param1 names the warehouse CK001 and Param2 the text to search for.
        s.Param1 = QStringLiteral("CK001");
        s.Param2 = QStringLiteral("6902");

        {
            Tspbmcx picker(conn);
            picker.show();
            QCOMPARE(picker.windowTitle(), QStringLiteral("商品查询"));
            // Inactive goods are never offered; of the others, those holding the typed text.
            QCOMPARE(picker.grid()->gridModel()->rowCount(), 3);
            QCOMPARE(picker.searchBox()->text(), QStringLiteral("6902"));
            QCOMPARE(picker.grid()->shownRowCount(), 1);
            QCOMPARE(picker.currentCode(), QStringLiteral("SP00002"));
            const auto *m = picker.grid()->gridModel();
            // Row 1, SP00002, shows the 4 that sptz holds in CK001. Row 0, SP00001, has no sptz
            // row, so it shows 0 instead of its total of 7.
            QCOMPARE(m->value(1, QStringLiteral("kcsl")).toDouble(), 4.0);
            QCOMPARE(m->value(0, QStringLiteral("kcsl")).toDouble(), 0.0);
            QVERIFY(picker.grid()->isColumnVisible(QStringLiteral("kcsl")));
            // Return on the current row chooses it.
            QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
            QCOMPARE(s.DialogResult, 2);
            QCOMPARE(s.Result1, QStringLiteral("SP00002"));
            QCOMPARE(s.Result2, QStringLiteral("螺母"));
        }

        // A typed text that no goods holds: it stays in the search box over an empty list,
        // and Enter takes nothing.
        s.Param1.clear();
        // Result1 is cleared so that an empty value after Return proves nothing was taken.
        s.Param2 = QStringLiteral("不存在");
        s.Result1.clear();
        {
            Tspbmcx picker(conn);
            picker.show();
            QCOMPARE(picker.searchBox()->text(), QStringLiteral("不存在"));
            QCOMPARE(picker.grid()->shownRowCount(), 0);
            // Return with no row shown closes the picker with DialogResult 0.
            QTest::keyClick(picker.grid()->view(), Qt::Key_Return);
            QCOMPARE(s.DialogResult, 0);
            QVERIFY(s.Result1.isEmpty());
            QVERIFY(!picker.isVisible());
        }

        // Without a warehouse the total stock shows; a search lasts to the next use.
        s.Param2.clear();
        // With ShowStockInPicker false, kcsl is still filled but its column is hidden.
        s.ShowStockInPicker = false;
        {
            Tspbmcx picker(conn);
            picker.show();
            QCOMPARE(picker.currentCode(), QStringLiteral("SP00001"));
            // Without a warehouse, kcsl is the spbm total of 7.
            QCOMPARE(picker.grid()->gridModel()->value(0, QStringLiteral("kcsl")).toDouble(), 7.0);
            QVERIFY(!picker.grid()->isColumnVisible(QStringLiteral("kcsl")));
            // 690_ matches no barcode such as 6901, because _ is not a wildcard here.
            picker.searchBox()->setText(QStringLiteral("690_"));
            QTest::mouseClick(picker.searchButton(), Qt::LeftButton);
            QCOMPARE(picker.grid()->shownRowCount(), 0);  // "_" is a plain character
            QTest::mouseClick(picker.chooseButton(), Qt::LeftButton);
            QCOMPARE(s.DialogResult, 0);
        }
        // Param2 is empty, so the next picker falls back to the search kept from this one.
        s.Param2.clear();
        {
            Tspbmcx picker(conn);
            picker.show();
            // The kept search 690_ is back in the box, still hiding every row.
            QCOMPARE(picker.searchBox()->text(), QStringLiteral("690_"));
            QCOMPARE(picker.grid()->shownRowCount(), 0);
            picker.searchBox()->setText(QStringLiteral("螺"));
            QTest::keyClick(picker.searchBox(), Qt::Key_Return);
            // Two names contain 螺.
            QCOMPARE(picker.grid()->shownRowCount(), 2);
            // A category replaces the search.
            picker.filterByCategory(QStringLiteral("02"));
            // Only SP00003 is in category 02.
            QCOMPARE(picker.grid()->shownRowCount(), 1);
            QCOMPARE(picker.currentCode(), QStringLiteral("SP00003"));

            // 新增 adds through the editor and lands on the new goods; the picker stays.
            s.DefaultGroupCode = QStringLiteral("02");
            // With DefaultGroupCode 02, the new item joins the current category filter.
            mdtest::onNextModal([](QWidget *w) {
                auto *editor = qobject_cast<Tspbm1 *>(w);
                QVERIFY(editor);
                editor->nameBox()->setText(QStringLiteral("灯管"));
                QTest::mouseClick(editor->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(picker.addButton(), Qt::LeftButton);
            QVERIFY(picker.isVisible());
            QCOMPARE(picker.grid()->shownRowCount(), 2);
            // The picker shows both items in 02 and lands on the new SP00005.
            QCOMPARE(picker.currentCode(), QStringLiteral("SP00005"));

            // 商品详情 shows the goods read-only.
            mdtest::onNextModal([](QWidget *w) {
                auto *editor = qobject_cast<Tspbm1 *>(w);
                QVERIFY(editor);
                QCOMPARE(editor->codeBox()->text(), QStringLiteral("SP00005"));
                QVERIFY(!editor->okButton()->isEnabled());
                // The read-only editor is closed with reject.
                editor->reject();
            });
            QTest::mouseClick(picker.detailButton(), Qt::LeftButton);
            // 取消 answers 0.
            QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
            QCOMPARE(s.DialogResult, 0);
        }
    }

    void pickerSearchLooksInEveryTextColumn()
    {
        MD_OPEN_SET(conn)
        addCategories(conn);
        // SP00001 gets the category code A9, which no category row has.
        addGoods(conn, "SP00001", "螺丝", "A9");
        addGoods(conn, "SP00002", "螺母", "01");
        Tspbmcx picker(conn);
        picker.show();
        QCOMPARE(picker.grid()->shownRowCount(), 2);

        // The category code is a text of the rows, though not shown: it is searched.
        picker.searchBox()->setText(QStringLiteral("a9"));
        // Lower-case a9 finds A9, so the search ignores case.
        QTest::keyClick(picker.searchBox(), Qt::Key_Return);
        QCOMPARE(picker.grid()->shownRowCount(), 1);
        QCOMPARE(picker.currentCode(), QStringLiteral("SP00001"));

        // The stock is a number: never searched.
        picker.searchBox()->setText(QStringLiteral("7"));
        // No code or name contains 7, and kcsl is not searched, so nothing shows.
        QTest::mouseClick(picker.searchButton(), Qt::LeftButton);
        QCOMPARE(picker.grid()->shownRowCount(), 0);
        picker.searchBox()->clear();
        // An empty search shows every row again.
        QTest::mouseClick(picker.searchButton(), Qt::LeftButton);
        QCOMPARE(picker.grid()->shownRowCount(), 2);
    }

    void editorEnterFollowsTheBoxOrderAndStopsInTheBarcode()
    {
        MD_OPEN_SET(conn)
        addCategories(conn);
        addGoods(conn, "SP00001", "螺丝", "01");
        conn.execute(QStringLiteral("update spbm set gzbz = 1 where spbm = 'SP00001'"));
        core::SharedState &s = core::shared();
        // Focuses a box, presses Return and reports where the focus went.
        const auto enterFrom = [](Tspbm1 &editor, QWidget *from) {
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Return);
            return editor.focusWidget();
        };

        s.OpenMode = 1;
        GoodsEditor editor(conn);
        editor.show();
        // Return moves along the box order, whatever the boxes hold.
        QCOMPARE(enterFrom(editor, editor.codeBox()), editor.box(QStringLiteral("spjc")));
        QCOMPARE(enterFrom(editor, editor.nameBox()), editor.unitBox());
        QCOMPARE(enterFrom(editor, editor.unitBox()), editor.box(QStringLiteral("spxh")));
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("spcd"))),
                 editor.box(QStringLiteral("ysj1")));
        // 预售价2 → category → 预售价3 → 零售价 → cost method → barcode.
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("ysj2"))), editor.categoryBox());
        QCOMPARE(enterFrom(editor, editor.categoryBox()), editor.box(QStringLiteral("ysj3")));
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("ysj3"))),
                 editor.box(QStringLiteral("lsj")));
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("lsj"))), editor.costMethodBox());
        QCOMPARE(enterFrom(editor, editor.costMethodBox()), editor.barcodeBox());
        // A scanner's Enter stays in the barcode box.
        QCOMPARE(enterFrom(editor, editor.barcodeBox()), editor.barcodeBox());
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("bzq"))),
                 editor.box(QStringLiteral("kcsx")));
        // Return from the last box, bz, moves to 增加.
        QCOMPARE(enterFrom(editor, editor.box(QStringLiteral("bz"))), editor.addButton());

        // A locked cost method is passed over.
        s.OpenMode = 2;
        s.Param1 = QStringLiteral("SP00001");
        GoodsEditor posted(conn);
        posted.show();
        QVERIFY(!posted.costMethodBox()->isEnabled());
        // With the cost method locked, Return from lsj goes straight to the barcode box.
        QCOMPARE(enterFrom(posted, posted.box(QStringLiteral("lsj"))), posted.barcodeBox());
    }
};

// Registers the class with the project's test registry; the moc include provides the Q_OBJECT meta
// code for a class defined in a .cpp file.
JXC_QTEST(GoodsWindowsTest)
#include "goods_windows_test.moc"
