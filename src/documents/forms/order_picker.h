#pragma once

#include "documents/earlier_documents.h"
#include "documents/forms/list_picker.h"

namespace db {
class Connection;
}

namespace documents::forms {

// Tddyy "单据引用": picks an open order of one partner to deliver. Param1 the order type
// ("1" purchase, "2" sales), Param2 the partner. A choice leaves OpenId, Result1 (the
// number) and DialogResult 2; anything else DialogResult 0. 查看单据 shows the order, for
// changes only to an operator holding the order right.
class Tddyy : public ListPicker
{
    Q_OBJECT

public:
    explicit Tddyy(db::Connection &conn, QWidget *parent = nullptr);

    void viewOrder();

protected:
    void showEvent(QShowEvent *event) override;
    qint64 recordId(int row) const override;
    QString recordNumber(int row) const override;

private:
    void reload();

    db::Connection &m_conn;
    int m_type = 0;
    QString m_partner;
    QVector<OpenOrderRow> m_rows;
};

} // namespace documents::forms
