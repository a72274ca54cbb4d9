/*
 * A modal dialog that lists one goods item's batches and hands the chosen one back through
 * core::shared() rather than a return value. Callers fill Param1 to Param3 before exec. showEvent
 * reads them, loads the batches and fills the grid through showRows, which keeps each batch's
 * index in m_rows in a hidden column. choose maps the current grid row back through that index and
 * writes the batch into the shared results. A file-wide KeptState carries the choose button's
 * state and the goods label from one picker to the next.
 */
#include "documents/forms/batch_picker_window.h"

#include "core/data_module.h"
#include "core/master_lookup.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "ui/data_grid.h"
#include "ui/print_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace documents::forms {

namespace {

// What one picker leaves to the next for the rest of the run.
struct KeptState
{
    bool chooseEnabled = true;
    QString goodsLabel = QStringLiteral("商品名称");
};

// Function-local static, made on first use and shared by every picker in the process.
KeptState &kept()
{
    static KeptState state;
    return state;
}

// The grid's field order; showRows builds each row in exactly this order.
const QStringList Fields{QStringLiteral("sl"),   QStringLiteral("jj"),   QStringLiteral("ph"),
                         QStringLiteral("scrq"), QStringLiteral("ckmc"), QStringLiteral("row")};

} // namespace

Txzpc::Txzpc(db::Connection &conn, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_grid(new ui::DataGrid(this))
    , m_goods(new QLabel(kept().goodsLabel, this))
    , m_hideEmpty(new QCheckBox(QStringLiteral("不显示数量为0批次"), this))
    , m_choose(new QPushButton(QStringLiteral("选择"), this))
    , m_print(new QPushButton(QStringLiteral("打印"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
{
    setWindowTitle(QStringLiteral("选择批次"));
    // Starts from what the previous picker left; showEvent then adjusts it by the mode word.
    m_choose->setEnabled(kept().chooseEnabled);
    m_grid->setCaptions({{QStringLiteral("sl"), QStringLiteral("数量")},
                         {QStringLiteral("jj"), QStringLiteral("进价")},
                         {QStringLiteral("ph"), QStringLiteral("批号")},
                         {QStringLiteral("scrq"), QStringLiteral("生产日期")},
                         {QStringLiteral("ckmc"), QStringLiteral("仓库")}});
    m_grid->setFooter(QStringLiteral("sl"), ui::DataGrid::Footer::Sum);
    m_grid->setFooter(QStringLiteral("ph"), ui::DataGrid::Footer::Count);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->setSortingEnabled(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品："), this));
    top->addWidget(m_goods, 1);
    top->addWidget(m_hideEmpty);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_choose, m_print, m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_hideEmpty, &QCheckBox::toggled, this, [this] {
        showRows();
        m_grid->view()->setFocus();
    });
    connect(m_choose, &QPushButton::clicked, this, &Txzpc::choose);
    connect(m_print, &QPushButton::clicked, this, &Txzpc::printList);
    connect(m_exit, &QPushButton::clicked, this, &Txzpc::leave);
    // A double click chooses only while 选择 is enabled, as Enter does in eventFilter.
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this, [this] {
        if (m_choose->isEnabled())
            choose();
    });
    m_grid->view()->installEventFilter(this);
    resize(520, 360);
}

void Txzpc::forgetKeptState()
{
    kept() = KeptState();
}

void Txzpc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    core::SharedState &s = core::shared();
    const BatchPickMode mode = batchPickModeOf(s.Param3);
    // The current state is passed in, so a mode word batchChoiceEnabled does not know can keep the
    // carried-over state.
    m_choose->setEnabled(batchChoiceEnabled(mode, m_choose->isEnabled()));
    try {
        // On a database error the list is empty and the error is shown, but the dialog still
        // opens.
        m_rows = listBatches(m_conn, s.Param1, s.Param2);
        if (const auto goods = core::LookupGoods(m_conn, s.Param2, QStringLiteral("bm")))
            m_goods->setText(goods->GoodsName);
    } catch (const db::DbError &e) {
        m_rows.clear();
        masterdata::forms::showDbError(e);
    }
    // Saved after this showing's changes, for the next picker to start from.
    kept().chooseEnabled = m_choose->isEnabled();
    kept().goodsLabel = m_goods->text();
    m_costShown = batchCostShown(mode, s.ShowBatchCostOnSale);
    // Reset before the rows appear, so any way of closing other than a choice reports 0.
    s.DialogResult = 0;
    // Checking an unchecked box fires toggled, whose handler calls showRows. Calling it here too
    // would fill the grid twice. An already checked box fires nothing, hence the direct call.
    if (m_hideEmpty->isChecked()) {
        showRows();
    } else {
        m_hideEmpty->setChecked(true);  // shows the rows
    }
    m_grid->view()->setFocus();
}

void Txzpc::showRows()
{
    std::vector<QVector<QVariant>> rows;
    // i is kept in the hidden row column, so filtered-out rows do not break the mapping back to
    // m_rows.
    for (int i = 0; i < m_rows.size(); ++i) {
        const BatchListRow &b = m_rows.at(i);
        if (m_hideEmpty->isChecked() && !passesNonZeroFilter(b))
            continue;
        // A batch without a valid production date gets a null QDate, leaving the cell empty.
        rows.push_back({b.sl, b.jj, b.ph,
                        b.scrq.isValid() ? QVariant(b.scrq) : QVariant(QMetaType(QMetaType::QDate)),
                        b.ckmc, i});
    }
    m_grid->gridModel()->setData(Fields, std::move(rows));
    m_grid->setColumnVisible(QStringLiteral("row"), false);
    m_grid->setColumnVisible(QStringLiteral("jj"), m_costShown);
    // The first shown row becomes current, so Enter at once chooses it.
    if (m_grid->shownRowCount() > 0)
        m_grid->setCurrentSourceRow(m_grid->sourceRow(0));
}

bool Txzpc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            if (m_choose->isEnabled())
                choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Txzpc::choose()
{
    core::SharedState &s = core::shared();
    const int row = m_grid->currentSourceRow();
    // Nothing listed or no current row: closes with 0 and leaves every result untouched.
    if (m_grid->shownRowCount() == 0 || row < 0) {
        s.DialogResult = 0;
        close();
        return;
    }
    // Mapped through the hidden row value, not the grid position, since filtered rows are missing.
    const int index = m_grid->gridModel()->value(row, QStringLiteral("row")).toInt();
    const BatchChoice c = batchChoiceOf(m_rows.at(index));
    s.ResultFloat = c.jj;
    s.Result1 = c.ph;
    s.Result3 = c.ckbm;
    s.ResultFloat2 = c.sl;
    s.Result2 = c.scrqText;
    // Without a date, ResultDate keeps whatever value was there before; Result2 holds the text
    // form.
    if (c.scrq.isValid())
        s.ResultDate = c.scrq;
    s.DialogResult = BatchChosen;
    // accept rather than close, so exec reports Accepted only on a choice.
    accept();
}

void Txzpc::leave()
{
    core::shared().DialogResult = 0;
    close();
}

void Txzpc::printList()
{
    core::SharedState &s = core::shared();
    s.PrintFormKey = QStringLiteral("xzpc");
    s.PrintVarCount = 1;
    s.PrintVarNames[0] = QStringLiteral("小标题");
    s.PrintVarValues[0] = m_goods->text();
    runPrint();
    m_grid->view()->setFocus();
}

// Virtual so a subclass can replace the print dialog; it prints the grid's shown model.
void Txzpc::runPrint()
{
    ui::Tprintform print(m_conn, this);
    print.setDataSet(m_grid->shownModel());
    print.exec();
}

namespace {

void showBatchPicker()
{
    // A new picker for each call, which is why KeptState lives outside the class.
    Txzpc picker(core::dm1().connection());
    picker.exec();
}

} // namespace

JXC_REGISTER_WINDOW(Txzpc, showBatchPicker)

} // namespace documents::forms
