#pragma once

#include "documents/earlier_documents.h"
#include "documents/forms/list_picker.h"

class QPushButton;

namespace db {
class Connection;
}
namespace ui {
class DateBox;
}

namespace documents::forms {

// Tdjyy "单据引用": picks a posted document of one type to take lines from. Param1 the
// type, Param2 the partner (empty: every partner, reversed documents included), Param3
// "Enabled" to offer 查看单据. A choice leaves OpenId, Result1 (the number) and
// DialogResult 2; anything else DialogResult 0. The period is kept from one use to the
// next.
class Tdjyy : public ListPicker
{
    Q_OBJECT

public:
    explicit Tdjyy(db::Connection &conn, QWidget *parent = nullptr);

    void reload();
    void viewDocument();

protected:
    void showEvent(QShowEvent *event) override;
    qint64 recordId(int row) const override;
    QString recordNumber(int row) const override;

private:
    db::Connection &m_conn;
    ui::DateBox *m_start;
    ui::DateBox *m_end;
    QPushButton *m_view;
    int m_type = 0;
    QString m_partner;
    QVector<EarlierDocumentRow> m_rows;
};

} // namespace documents::forms
