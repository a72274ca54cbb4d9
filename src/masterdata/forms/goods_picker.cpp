/*
 * Runs the goods picker dialog: on each showing it reads its parameters from the shared state,
 * reloads the category tree and every goods row, then narrows the grid through a row matcher on
 * the grid's proxy. The stock either comes from the goods query or is looked up by code in a
 * warehouse's quantities. A Filter holds either a category or a text search. It is either one
 * static instance shared by all pickers whose look keeps the filter, or the dialog's own. search()
 * and filterByCategory() write it, and applyKeptFilter() turns it into the matcher. A text typed
 * in the caller's cell replaces that matcher for one opening without touching the Filter.
 */
#include "masterdata/forms/goods_picker.h"

#include "core/all_text_filter.h"
#include "core/formats.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/goods_editor.h"
#include "masterdata/forms/master_tree_view.h"
#include "masterdata/goods_picker_rows.h"
#include "ui/data_grid.h"
#include "ui/grid_proxy.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace masterdata::forms {

namespace {

// The model's field names, in the order the picker statement's columns are read. reload and
// placeTyped take values by index, so the GoodsPick column constants index into this same order.
const QStringList &fields()
{
    static const QStringList names{QStringLiteral("spbm"), QStringLiteral("spmc"),
                                   QStringLiteral("kcsl"), QStringLiteral("spgg"),
                                   QStringLiteral("spxh"), QStringLiteral("spcd"),
                                   QStringLiteral("sptm"), QStringLiteral("fl")};
    return names;
}

// The columns the search box looks in: every text column of the rows, the hidden
// category code too (the stock is a number and never searched).
const QList<int> &textColumns()
{
    static const QList<int> columns{GoodsPickCode,   GoodsPickName,    GoodsPickSpec,
                                    GoodsPickModel,  GoodsPickOrigin,  GoodsPickBarcode,
                                    GoodsPickCategory};
    return columns;
}

// The search modes of the pickers that have them, with the columns each looks in.
struct SearchMode
{
    const char *caption;
    QList<int> columns;
};

const QVector<SearchMode> &searchModes()
{
    // The drop-down gets these captions in this order, so its current index selects the entry
    // here. Index 0 is the mode restored on a fresh opening and when a typed text is placed.
    static const QVector<SearchMode> modes{
        {"按商品编码查", {GoodsPickCode, GoodsPickBarcode}},
        {"按商品名称查", {GoodsPickName}},
        {"按商品规格查", {GoodsPickSpec}},
        {"按商品型号查", {GoodsPickModel}},
        {"按商品产地查", {GoodsPickOrigin}},
    };
    return modes;
}

// Only the quantity caption is set; every other Look member keeps its default: filter kept, detail
// button shown, quantity following the setting, no search modes.
Tspbmcx::Look generalLook()
{
    Tspbmcx::Look look;
    look.quantityCaption = QStringLiteral("库存数量");
    return look;
}

} // namespace

Tspbmcx::Tspbmcx(db::Connection &conn, QWidget *parent)
    : Tspbmcx(conn, generalLook(), parent)
{
}

Tspbmcx::~Tspbmcx() = default;

// Only builds widgets. The tree and the rows are read in showEvent on every showing, so a reused
// dialog sees current data.
Tspbmcx::Tspbmcx(db::Connection &conn, const Look &look, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_look(look)
    , m_grid(new ui::DataGrid(this))
    , m_tree(new MasterTreeView(conn, categoryMaster(), QStringLiteral("商品分类"), this))
    , m_search(new QLineEdit(this))
    , m_searchButton(new QToolButton(this))
    , m_choose(new QPushButton(QStringLiteral("选中"), this))
    , m_add(new QPushButton(QStringLiteral("新增"), this))
    , m_detail(new QPushButton(QStringLiteral("商品详情"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("商品查询"));
    m_searchButton->setText(QStringLiteral("查找"));
    m_grid->setFilterRowVisible(false);
    // One selected row at a time, since choose() takes only the current row.
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                         {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                         {QStringLiteral("kcsl"), m_look.quantityCaption},
                         {QStringLiteral("spgg"), QStringLiteral("规格")},
                         {QStringLiteral("spxh"), QStringLiteral("型号")},
                         {QStringLiteral("spcd"), QStringLiteral("产地")},
                         {QStringLiteral("sptm"), QStringLiteral("条码")}});
    m_grid->setDisplayFormat(QStringLiteral("kcsl"), core::FormatRound6);
    // Return and Enter pressed in the grid are caught in eventFilter and go to choose().
    m_grid->view()->installEventFilter(this);
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, &Tspbmcx::choose);
    connect(m_tree, &MasterTreeView::nodeActivated, this, &Tspbmcx::filterByCategory);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("全文查找"), this));
    top->addWidget(m_search, 1);
    // The drop-down exists only when the look asks for it. Otherwise m_mode stays null, and
    // searchColumns, showEvent and placeTyped all check for that.
    if (m_look.searchModes) {
        m_mode = new QComboBox(this);
        for (const SearchMode &mode : searchModes())
            m_mode->addItem(QString::fromUtf8(mode.caption));
        top->addWidget(m_mode);
    }
    top->addWidget(m_searchButton);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_choose, m_add, m_detail, m_cancel}) {
        // With auto-default off no button becomes the dialog's default, so Enter is left to the
        // search box's returnPressed and the grid's event filter.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_detail->setVisible(m_look.detailButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(m_searchButton, &QToolButton::clicked, this, &Tspbmcx::search);
    connect(m_search, &QLineEdit::returnPressed, this, &Tspbmcx::search);
    connect(m_choose, &QPushButton::clicked, this, &Tspbmcx::choose);
    connect(m_add, &QPushButton::clicked, this, &Tspbmcx::addGoods);
    connect(m_detail, &QPushButton::clicked, this, &Tspbmcx::showDetail);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Set before rejecting so the caller reads 0 rather than a value left from an earlier use.
        core::shared().DialogResult = 0;
        reject();
    });
    resize(820, 520);
}

Tspbmcx::Filter &Tspbmcx::keptFilter()
{
    // One Filter for every picker instance, derived pickers included, whose look keeps the filter.
    // It lives until forgetKeptFilter resets it.
    static Filter kept;
    return kept;
}

void Tspbmcx::forgetKeptFilter()
{
    keptFilter() = Filter();
}

QList<int> Tspbmcx::searchColumns() const
{
    if (!m_mode)
        return textColumns();
    const int mode = m_mode->currentIndex();
    // currentIndex is -1 when the box has no current item, which is clamped to 0. QVector::value
    // gives an empty SearchMode for any index past the end.
    return searchModes().value(mode < 0 ? 0 : mode).columns;
}

void Tspbmcx::takeParameters()
{
    // Copied once per showing; an empty code makes readQuantities return none, so the query's own
    // stock is used.
    m_warehouse = core::shared().Param1;
}

std::optional<QHash<QString, double>> Tspbmcx::readQuantities()
{
    if (m_warehouse.isEmpty())
        return std::nullopt;
    // Called inside reload's try block, so a db::DbError thrown here empties the list just as a
    // failed goods read does.
    return warehouseStock(m_conn, m_warehouse);
}

QString Tspbmcx::currentCode() const
{
    const int row = m_grid->currentSourceRow();
    // currentSourceRow is negative when no row is current, which yields an empty code.
    return row < 0 ? QString()
                   : m_grid->gridModel()->value(row, GoodsPickCode).toString();
}

void Tspbmcx::reload()
{
    // The quantities are read once and matched in memory, so that no statement is sent
    // per goods row.
    std::vector<ui::GridModel::Row> rows;
    // Cleared before each read; search() reads again while this is set.
    m_readFailed = false;
    try {
        // Read before the goods statement so that both come from the same reload, and matched per
        // row in memory.
        const std::optional<QHash<QString, double>> quantities = readQuantities();
        db::Rows q = m_conn.exec(goodsPickerSql());
        while (q.next()) {
            ui::GridModel::Row row;
            for (int c = 0; c < fields().size(); ++c) {
                const QVariant v = q.value(c);
                if (c == GoodsPickStock)
                    row << (quantities ? stockOf(*quantities, q.value(0).toString())
                                       : v.toDouble());
                else
                    row << (v.isNull() ? QString() : v.toString());
            }
            rows.push_back(row);
        }
    } catch (const db::DbError &e) {
        showDbError(e);
        // Rows read before the failure are dropped, so the grid shows none rather than a partial
        // list.
        rows.clear();
        m_readFailed = true;
    }
    // Runs on failure too, so the previous rows are replaced by the empty list.
    m_grid->gridModel()->setData(fields(), std::move(rows));
    // The category code stays in the model for the category and text matchers, but is never shown.
    m_grid->setColumnVisible(QStringLiteral("fl"), false);
    // Hidden only when the look follows the setting and the setting is off.
    m_grid->setColumnVisible(QStringLiteral("kcsl"), !m_look.quantityFollowsSetting
                                                         || core::shared().ShowStockInPicker);
}

void Tspbmcx::applyKeptFilter()
{
    const Filter &f = filter();
    const ui::GridModel *model = m_grid->gridModel();
    switch (f.kind) {
    case Filter::Kind::None:
        m_grid->proxy()->setRowMatcher({});
        break;
    case Filter::Kind::Category: {
        const QString code = f.value;
        // Captures the model pointer and a copy of the code. A row matches when its category code
        // begins with the node's code, case ignored: node 01 matches goods in 01 and in 0103.
        m_grid->proxy()->setRowMatcher([model, code](int row) {
            return model->value(row, GoodsPickCategory)
                .toString()
                .startsWith(code, Qt::CaseInsensitive);
        });
        break;
    }
    case Filter::Kind::Text:
        m_grid->proxy()->setRowMatcher(core::allTextMatcher(*model, f.value, f.columns));
        break;
    }
    // After the matcher changes, the previous current row may be hidden, so the cursor goes to the
    // first shown row.
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(m_grid->sourceRow(0));
}

void Tspbmcx::locate(const QString &code)
{
    // Walks only the shown rows, in view order. When no shown row has the code, the cursor stays
    // where it was.
    for (int r = 0; r < m_grid->shownRowCount(); ++r) {
        const int source = m_grid->sourceRow(r);
        if (m_grid->gridModel()->value(source, GoodsPickCode).toString().compare(
                code, Qt::CaseInsensitive)
            == 0) {
            m_grid->setCurrentSourceRow(source);
            return;
        }
    }
}

void Tspbmcx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    core::SharedState &s = core::shared();
    // Reset first so that closing the window any way but choose() leaves 0.
    s.DialogResult = 0;
    // Must come before reload, because readQuantities uses the warehouse taken here.
    takeParameters();
    if (!m_look.keepsFilter) {
        // A picker that does not keep its filter starts each showing unfiltered, before the text
        // box is filled from it.
        m_ownFilter = Filter();
        if (m_mode)
            m_mode->setCurrentIndex(0);
    }
    m_tree->reload();
    reload();
    m_search->setText(filter().searchText);
    // Applied after reload, since the matcher reads the freshly loaded model.
    applyKeptFilter();
    // Runs last so that a typed text overrides the filter just applied.
    placeTyped(s.Param2);
    m_grid->view()->setFocus();
}

void Tspbmcx::placeTyped(const QString &typed)
{
    const QString text = searchFilter(typed);
    // When searchFilter leaves nothing of the typed text, the kept filter stays applied as it is.
    if (text.isEmpty())
        return;
    // The typed text is never lost: it stands in the search box and the list shows only the
    // goods whose code, barcode or name contains it, the goods it names whole under the
    // cursor. When none contains it the list stays empty, so that Enter takes no goods the
    // operator did not ask for. The filter kept for the next opening stays as it was.
    if (m_mode)
        m_mode->setCurrentIndex(0);
    m_search->setText(typed);
    const ui::GridModel *model = m_grid->gridModel();
    // Replaces only the proxy's matcher; the Filter is not written, so the next opening applies it
    // again.
    m_grid->proxy()->setRowMatcher(
        core::allTextMatcher(*model, text, {GoodsPickCode, GoodsPickBarcode, GoodsPickName}));
    // Copies each shown row as text in field order. sources maps a shown index back to its model
    // row, so openPicker's currentRow can place the grid cursor.
    PickerRows shown;
    QVector<int> sources;
    for (int r = 0; r < m_grid->shownRowCount(); ++r) {
        const int source = m_grid->sourceRow(r);
        QStringList texts;
        for (int c = 0; c < fields().size(); ++c)
            texts << model->value(source, c).toString();
        shown << texts;
        sources << source;
    }
    PickerSpec spec = goodsPickerSpec();
    spec.searchWhenUnmatched = false;
    const PickerOpening opening = openPicker(spec, shown, typed);
    if (opening.currentRow >= 0)
        m_grid->setCurrentSourceRow(sources[opening.currentRow]);
}

bool Tspbmcx::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the grid view are handled here; every other event goes on to QDialog.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key, so it triggers nothing else.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tspbmcx::search()
{
    // Goods that could not be read (the server away when the picker opened) are read again:
    // the search is the clerk asking for them.
    if (m_readFailed) {
        reload();
        // The tree is read again only once the goods read has succeeded.
        if (!m_readFailed)
            m_tree->reload();
    }
    Filter &f = filter();
    // Stored before the empty-list check, so the box's text is kept for the next opening even when
    // nothing is listed.
    f.searchText = m_search->text();
    // While no goods are listed the search changes nothing.
    if (m_grid->gridModel()->rowCount() == 0)
        return;
    const QString text = m_search->text().trimmed();
    // Whitespace alone trims to empty and clears the filter: "  " becomes Kind::None.
    f.kind = text.isEmpty() ? Filter::Kind::None : Filter::Kind::Text;
    f.value = text;
    // The mode's columns are stored in the filter, so a later change of mode takes effect only at
    // the next search.
    f.columns = searchColumns();
    applyKeptFilter();
    m_grid->view()->setFocus();
}

void Tspbmcx::filterByCategory(const QString &code)
{
    // Replaces any text filter with the category. searchText is left alone, so the box keeps its
    // text.
    if (m_tree->isEmpty() || code.isEmpty())
        return;
    filter().kind = Filter::Kind::Category;
    filter().value = code;
    applyKeptFilter();
}

void Tspbmcx::choose()
{
    core::SharedState &s = core::shared();
    // With no shown rows, a current row hidden by the filter is not taken; this counts as a
    // cancel.
    const int row = m_grid->shownRowCount() > 0 ? m_grid->currentSourceRow() : -1;
    if (row < 0) {
        s.DialogResult = 0;
        reject();
        return;
    }
    s.Result1 = m_grid->gridModel()->value(row, GoodsPickCode).toString();
    s.Result2 = m_grid->gridModel()->value(row, GoodsPickName).toString();
    s.DialogResult = PickerChosen;
    accept();
}

void Tspbmcx::addGoods()
{
    core::SharedState &s = core::shared();
    // OpenMode 1 and an empty RefreshKey are set before the editor runs. A non-empty RefreshKey
    // afterwards is taken as the code of the goods saved.
    s.OpenMode = 1;
    s.RefreshKey.clear();
    {
        // The block destroys the editor before the list is read again.
        Tspbm1 editor(m_conn, this);
        editor.exec();
    }
    const QString saved = s.RefreshKey;
    if (saved.isEmpty())
        return;
    reload();
    // The filter is applied again to the new rows. If the new goods do not pass it, locate finds
    // nothing and leaves the cursor on the first shown row.
    applyKeptFilter();
    locate(saved);
}

void Tspbmcx::showDetail()
{
    const QString code = currentCode();
    if (m_grid->shownRowCount() == 0 || code.isEmpty())
        return;
    core::SharedState &s = core::shared();
    // Overwrites Param1 in the shared state. m_warehouse was copied in showEvent, so this picker's
    // stock is unaffected until its next showing.
    s.OpenMode = 3;
    s.Param1 = code;
    Tspbm1 editor(m_conn, this);
    editor.exec();
}

JXC_REGISTER_WINDOW(Tspbmcx, showModal<Tspbmcx>)

} // namespace masterdata::forms
