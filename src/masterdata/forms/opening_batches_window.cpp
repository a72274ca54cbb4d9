/*
 * Tqcsp2 lists one goods item's opening batches in one warehouse, reads them through
 * OpeningStockStore and changes them through removeBatch, restoreBatch and the Tqcsp3 entry
 * dialog. Each write that reports Saved leaves the store's ShownRow in m_saved, which the caller
 * reads with saved() after exec; showEvent clears it. reload rebuilds the grid from m_batches in
 * their order, so a grid source row is an index into m_batches, and reload must run after every
 * write before the next row is picked. A change is a removal followed by an entry; when the entry
 * writes nothing, the removed batch is written back.
 */
#include "masterdata/forms/opening_batches_window.h"

#include "core/data_module.h"
#include "core/shared_state.h"
#include "db/db_error.h"
#include "masterdata/forms/form_support.h"
#include "masterdata/forms/opening_batch_entry.h"
#include "masterdata/forms/opening_form_support.h"
#include "ui/data_grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata::forms {

Tqcsp2::Tqcsp2(db::Connection &conn, const QString &ckbm, const QString &warehouseCaption,
               const QString &spbm, const QString &goodsName, QWidget *parent)
    : QDialog(parent)
    , m_conn(conn)
    , m_ckbm(ckbm)
    , m_spbm(spbm)
    , m_grid(new ui::DataGrid(this))
    , m_warehouse(new QLabel(warehouseCaption, this))
    , m_goods(new QLabel(goodsName, this))
    , m_add(new QPushButton(QStringLiteral("增加"), this))
    , m_delete(new QPushButton(QStringLiteral("删除"), this))
    , m_change(new QPushButton(QStringLiteral("修改"), this))
    , m_exit(new QPushButton(QStringLiteral("退出"), this))
{
    setWindowTitle(QStringLiteral("期初批次"));
    // The id column gets no caption; reload passes it as hidden, so it carries the batch identity
    // without being shown.
    m_grid->setCaptions({{QStringLiteral("qcsl"), QStringLiteral("期初数量")},
                         {QStringLiteral("jj"), QStringLiteral("进价")},
                         {QStringLiteral("ph"), QStringLiteral("批号")},
                         {QStringLiteral("scrq"), QStringLiteral("生产日期")}});
    // The footer sums the opening quantities and counts the batch numbers, giving the batch count
    // under the 批号 column.
    m_grid->setFooter(QStringLiteral("qcsl"), ui::DataGrid::Footer::Sum);
    m_grid->setFooter(QStringLiteral("ph"), ui::DataGrid::Footer::Count);

    auto *labels = new QHBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("仓库："), this));
    labels->addWidget(m_warehouse);
    labels->addSpacing(20);
    labels->addWidget(new QLabel(QStringLiteral("商品："), this));
    labels->addWidget(m_goods);
    labels->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Auto-default is off on every button, so Enter in the grid does not press one of them.
    for (QPushButton *b : {m_add, m_delete, m_change, m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    connect(m_add, &QPushButton::clicked, this, &Tqcsp2::addBatch);
    connect(m_delete, &QPushButton::clicked, this, &Tqcsp2::deleteBatch);
    connect(m_change, &QPushButton::clicked, this, &Tqcsp2::changeBatch);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 360);
}

void Tqcsp2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Clearing the last save makes saved() report only writes made while this showing is open.
    m_saved.reset();
    reload(0);
    m_add->setFocus();
}

void Tqcsp2::reload(qint64 currentId)
{
    try {
        // A failed read shows the error and leaves the list empty rather than keeping the rows of
        // an earlier read.
        m_batches = OpeningStockStore(m_conn, core::dm1().rights()).batches(m_ckbm, m_spbm);
    } catch (const db::DbError &e) {
        showDbError(e);
        m_batches.clear();
    }
    std::vector<QVector<QVariant>> rows;
    QString current;
    for (const OpeningBatch &b : std::as_const(m_batches)) {
        // An empty production date goes in as a null value of date type, so the cell shows blank
        // while the column keeps date values.
        const QVariant scrq = b.scrq.isValid() ? QVariant(b.scrq)
                                               : QVariant(QMetaType(QMetaType::QDate));
        // The id goes in as text because setGridRows matches the first column as a string against
        // the code of the row to select.
        rows.push_back({QString::number(b.id), b.qcsl, b.jj, b.ph, scrq});
        if (b.id == currentId)
            current = QString::number(b.id);
    }
    openingui::setGridRows(*m_grid,
                           {QStringLiteral("id"), QStringLiteral("qcsl"), QStringLiteral("jj"),
                            QStringLiteral("ph"), QStringLiteral("scrq")},
                           std::move(rows), {QStringLiteral("id")}, {}, current);
}

std::optional<OpeningBatch> Tqcsp2::removeCurrent()
{
    // The source row doubles as the m_batches index because reload added the rows in m_batches
    // order.
    const int row = m_grid->currentSourceRow();
    if (row < 0 || row >= m_batches.size())
        return std::nullopt;
    // A copy is taken before the removal because the reload that follows replaces m_batches;
    // changeBatch needs the copy to put the batch back.
    const OpeningBatch batch = m_batches.at(row);
    OpeningStockStore::Result r;
    try {
        r = OpeningStockStore(m_conn, core::dm1().rights())
                .removeBatch(batch.id, core::shared().PriceFormat);
    } catch (const db::DbError &) {
        return std::nullopt;  // rolled back without a message
    }
    // Any outcome other than Saved, such as a refusal, leaves the batch in place and the list as
    // it was, with no reload.
    if (r.outcome != opening::SaveOutcome::Saved)
        return std::nullopt;
    m_saved = r.shown;
    reload(0);
    return batch;
}

void Tqcsp2::deleteBatch()
{
    // The result is not needed here; a refusal has already been reported by the store, and focus
    // returns to the grid either way.
    removeCurrent();
    m_grid->view()->setFocus();
}

std::optional<OpeningStockStore::ShownRow> Tqcsp2::runEntry()
{
    // The entry dialog lives on the stack, so its saved() is read after exec returns and before
    // the dialog is destroyed.
    Tqcsp3 entry(m_conn, m_ckbm, m_spbm, this);
    entry.exec();
    return entry.saved();
}

void Tqcsp2::addBatch()
{
    const std::optional<OpeningStockStore::ShownRow> shown = runEntry();
    if (shown) {
        m_saved = shown;
        reloadOnNewest();
    }
}

void Tqcsp2::changeBatch()
{
    // Without a current row there is nothing to change, and no entry is shown.
    if (m_grid->currentSourceRow() < 0)
        return;
    // The entry runs even when the removal was refused or failed; in that case whatever it writes
    // is added beside the unchanged batch, and nothing needs to be restored.
    const std::optional<OpeningBatch> removed = removeCurrent();
    const std::optional<OpeningStockStore::ShownRow> shown = runEntry();
    if (shown) {
        m_saved = shown;
        reloadOnNewest();
        return;
    }
    if (!removed)
        return;
    // The change was cancelled: the batch it removed comes back.
    try {
        // The restored batch keeps the fields copied before the removal; a refusal here leaves
        // m_saved as the removal set it.
        const OpeningStockStore::Result r =
            OpeningStockStore(m_conn, core::dm1().rights()).restoreBatch(*removed);
        if (r.outcome == opening::SaveOutcome::Saved)
            m_saved = r.shown;
    } catch (const db::DbError &e) {
        showDbError(e);
    }
    // The list is read again even after a failed restore, so it shows what the database now holds.
    reloadOnNewest();
}

void Tqcsp2::reloadOnNewest()
{
    // The first reload reads the current batches; the second selects the last batch the store
    // returned. For example, with ids 3, 7 and 12 in that order, the cursor lands on 12.
    reload(0);
    // Batches are numbered as they are entered: the newest has the highest id.
    if (!m_batches.isEmpty())
        reload(m_batches.last().id);
}

} // namespace masterdata::forms
