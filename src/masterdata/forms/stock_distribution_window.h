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

// Tqcsp4: one goods item's quantity in every warehouse, opening quantities ("仓库期初数量
// 分布") when Param1 is "qc", running ones ("仓库数量分布") otherwise; the goods code comes
// in Param2.
class Tqcsp4 : public QDialog
{
    Q_OBJECT

public:
    explicit Tqcsp4(db::Connection &conn, QWidget *parent = nullptr);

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
