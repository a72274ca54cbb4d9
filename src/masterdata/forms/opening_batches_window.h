#pragma once

#include "masterdata/opening_stock.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

// Tqcsp2 "期初批次": the opening batches of one goods item in one warehouse. 增加 enters a
// new batch (Tqcsp3); 删除 removes the current batch at once, without a question, unless a
// document has used it or it holds stock a document put there ("批次已使用不能删除。");
// 修改 removes the current batch the same way and then enters a new one; when that entry
// is cancelled the removed batch is put back as it was.
class Tqcsp2 : public QDialog
{
    Q_OBJECT

public:
    Tqcsp2(db::Connection &conn, const QString &ckbm, const QString &warehouseCaption,
           const QString &spbm, const QString &goodsName, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    QLabel *warehouseLabel() const { return m_warehouse; }
    QLabel *goodsLabel() const { return m_goods; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *exitButton() const { return m_exit; }
    // What the list's row shows after the last change written here; nothing when none.
    std::optional<OpeningStockStore::ShownRow> saved() const { return m_saved; }

public Q_SLOTS:
    void addBatch();
    void deleteBatch();
    void changeBatch();

protected:
    void showEvent(QShowEvent *event) override;
    // Shows the batch entry for a new batch; what it wrote, or nothing when cancelled.
    virtual std::optional<OpeningStockStore::ShownRow> runEntry();

private:
    void reload(qint64 currentId);
    void reloadOnNewest();
    // Removes the current batch; the batch removed, or nothing when refused or none.
    std::optional<OpeningBatch> removeCurrent();

    db::Connection &m_conn;
    QString m_ckbm;
    QString m_spbm;
    QVector<OpeningBatch> m_batches;
    std::optional<OpeningStockStore::ShownRow> m_saved;
    ui::DataGrid *m_grid;
    QLabel *m_warehouse;
    QLabel *m_goods;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_change;
    QPushButton *m_exit;
};

} // namespace masterdata::forms
