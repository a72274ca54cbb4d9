#pragma once

#include "documents/document_query.h"
#include "documents/forms/header_code_edit.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {
class DateBox;
}

namespace documents::forms {

// Tywdjcx1 "查询条件": the criteria of the business-document query. On show empty dates
// become the 30 days up to the business date and the maker goes back to 全部; 确定 leaves
// the criteria in criteria() with DialogResult 1, 取消 DialogResult 0. The fields keep
// their values from one use to the next.
class Tywdjcx1 : public QDialog
{
    Q_OBJECT

public:
    explicit Tywdjcx1(db::Connection &conn, QWidget *parent = nullptr);

    DocumentCriteria criteria() const;
    // Back to empty fields (another account set).
    static void forgetKeptCriteria();

    // Shows the code pickers through `picker` (tests script it).
    void setPicker(const CodePicker &picker);

    ui::DateBox *startBox() const { return m_start; }
    ui::DateBox *endBox() const { return m_end; }
    HeaderCodeEdit *partnerBox() const { return m_partner; }
    HeaderCodeEdit *departmentBox() const { return m_department; }
    HeaderCodeEdit *warehouseBox() const { return m_warehouse; }
    HeaderCodeEdit *handlerBox() const { return m_handler; }
    QLineEdit *numberBox() const { return m_number; }
    HeaderCodeEdit *accountBox() const { return m_account; }
    QLineEdit *summaryBox() const { return m_summary; }
    QComboBox *makerBox() const { return m_maker; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillEmptyDates();

    db::Connection &m_conn;
    ui::DateBox *m_start;
    ui::DateBox *m_end;
    HeaderCodeEdit *m_partner;
    HeaderCodeEdit *m_department;
    HeaderCodeEdit *m_warehouse;
    HeaderCodeEdit *m_handler;
    QLineEdit *m_number;
    HeaderCodeEdit *m_account;
    QLineEdit *m_summary;
    QComboBox *m_maker;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// Tywdjcx2 "部分数据修改": corrects the department, handler, number and summary of the
// saved document `edit.id`. 确定 writes through documents::correctHeader (a refusal is
// told and its box focused; the dialog stays); 取消 writes nothing.
class Tywdjcx2 : public QDialog
{
    Q_OBJECT

public:
    Tywdjcx2(db::Connection &conn, const HeaderCorrection &edit, QWidget *parent = nullptr);

    void setPicker(const CodePicker &picker);

    HeaderCodeEdit *departmentBox() const { return m_department; }
    HeaderCodeEdit *handlerBox() const { return m_handler; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *summaryBox() const { return m_summary; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void confirm();

private:
    db::Connection &m_conn;
    qint64 m_id;
    HeaderCodeEdit *m_department;
    HeaderCodeEdit *m_handler;
    QLineEdit *m_number;
    QLineEdit *m_summary;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace documents::forms
