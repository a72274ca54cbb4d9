#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace ledgers::forms {

// The code and name filter of a list: a row passes when its code contains `code` and its
// name contains `name` (without regard to case; an empty text passes every row). The
// texts are values: quotes, '%', '_' and the letters of column names match themselves.
struct CodeNameFilter
{
    QString code;   // trimmed
    QString name;   // trimmed

    bool isEmpty() const { return code.isEmpty() && name.isEmpty(); }
    bool matches(const QString &rowCode, const QString &rowName) const;
    // The condition as text over the two columns ("bm like '%a%' and mc like '%b%'"),
    // the form the caller protocol hands back; shown, never run.
    QString text(const QString &codeColumn, const QString &nameColumn) const;
};

// Tbmcxtj "过滤条件": asks for a code and a name text. 确定 leaves DialogResult 1, the
// condition over bm/mc in Result1 and over dwbm/dwmc in Result2, and the filter as a
// value (filter()), which the windows apply as a predicate on their rows. 取消 leaves 0.
// Enter in the code goes to the name, Enter in the name to 确定.
class Tbmcxtj : public QDialog
{
    Q_OBJECT

public:
    explicit Tbmcxtj(QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What was accepted last (empty before).
    const CodeNameFilter &filter() const { return m_filter; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClicked();

    QLineEdit *m_code;
    QLineEdit *m_name;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    CodeNameFilter m_filter;
};

} // namespace ledgers::forms
