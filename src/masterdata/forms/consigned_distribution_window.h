#pragma once

#include <QDialog>

class QLabel;

namespace db {
class Connection;
}
namespace ui {
class DataGrid;
}

namespace masterdata::forms {

// Twtspfb: one goods item's consigned quantity and values per partner holding a positive
// quantity: opening values ("期初委托数量分布") when Param1 is "qc", running ones
// ("委托数量分布") otherwise; the goods code comes in Param2.
class Twtspfb : public QDialog
{
    Q_OBJECT

public:
    explicit Twtspfb(db::Connection &conn, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    QLabel *goodsLabel() const { return m_goods; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    db::Connection &m_conn;
    ui::DataGrid *m_grid;
    QLabel *m_goods;
};

} // namespace masterdata::forms
