#pragma once

#include "documents/forms/document_frame.h"

namespace documents::forms {

// The purchase order Tjhdd "采购订单" and the sales order Txsdd "销售订单": one window on the
// document frame, configured per order type. A new order is entered and saved in a row with
// others; a saved one (OpenMode 2, OpenId) is shown, changed while neither delivered nor
// stopped and saved through the leaving question, stopped with 执行中止, browsed among the
// orders of its type and printed.
class OrderWindow : public DocumentFrame
{
    Q_OBJECT

public:
    OrderWindow(db::Connection &conn, int orderType, QWidget *parent = nullptr);

    int orderType() const { return m_type; }

protected:
    void applyPriceDefault(DocumentLine &line) override;
    QList<QPair<QString, QString>> printVariables() override;

private:
    int m_type;
};

class Tjhdd : public OrderWindow
{
    Q_OBJECT

public:
    explicit Tjhdd(db::Connection &conn, QWidget *parent = nullptr);
};

class Txsdd : public OrderWindow
{
    Q_OBJECT

public:
    explicit Txsdd(db::Connection &conn, QWidget *parent = nullptr);
};

} // namespace documents::forms
