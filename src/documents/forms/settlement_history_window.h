#pragma once

#include <QDialog>

namespace db {
class Connection;
}

namespace ui {
class DataGrid;
}

namespace documents::forms {

class SettlementWindow;

// Tfkgc "付款过程" / "收款过程": the payments (Param1 "1") or receipts (any other value) that
// settled document OpenId, each with its whole amount and the part settled on this
// document. Double-click or Enter on a row shows that payment or receipt (mode 2) on top of
// the list, without waiting for it.
class Tfkgc : public QDialog
{
    Q_OBJECT

public:
    // Blank rows below the settlements.
    static constexpr int BlankRows = 10;

    explicit Tfkgc(db::Connection &conn, QWidget *parent = nullptr);

    ui::DataGrid *grid() const { return m_grid; }
    // Shows the payment or receipt of source row `row` (nullptr when the row names none).
    SettlementWindow *openRow(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::Connection &m_conn;
    ui::DataGrid *m_grid;
    bool m_payments = false;
};

} // namespace documents::forms
