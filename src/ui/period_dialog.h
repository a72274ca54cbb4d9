#pragma once

#include <QDate>
#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace core {
class SharedState;
}

namespace ui {

class DateBox;

// The period dialog (caption "选择日期范围"): asks for a start and an end date. On
// "确定" it leaves them in Result1 and Result2 as "yyyy-MM-dd" text with DialogResult 2;
// "取消" leaves DialogResult 0. Windows make the dialog when they need it, but the dates
// are the run's: each kind of period dialog shows the dates of its own last use; only
// dates never chosen start from BusinessDate (30 days before it and the day itself), and
// so does a box the operator leaves empty.
//
// The ledger dialogs are members of this family: each keeps its own pair of dates, has
// its own default and acceptance value, and adds its choices under the dates.
// The refusal of criteria holding a character no query can take.
inline const QString UnusableCriteriaMessage =
    QStringLiteral("查询条件含有不能使用的字符。   ");

class Txzrq : public QDialog
{
    Q_OBJECT

public:
    explicit Txzrq(QWidget *parent = nullptr);

    DateBox *startEdit() const { return m_start; }
    DateBox *endEdit() const { return m_end; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Forgets the dates kept for the run by every kind (a new run starts so).
    static void forgetKeptDates();

    void done(int result) override;

protected:
    // A member of the family: `kind` names its pair of kept dates, `daysBack` how many
    // days before BusinessDate its default period starts, `accepted` the DialogResult
    // that 确定 leaves.
    Txzrq(const QString &kind, int daysBack, int accepted, QWidget *parent);

    // Where a member puts its choosers and radio buttons, under the dates.
    QVBoxLayout *extras() const { return m_extras; }
    // At every showing, after DialogResult := 0 and the dates: the member resets what
    // does not carry over (its choosers).
    virtual void resetChoices() {}
    // On 确定, after Result1 and Result2: the member's own results.
    virtual void writeResults(core::SharedState &state) {}

    void showEvent(QShowEvent *event) override;

private:
    void build();
    void okClicked();
    void fillEmpty();
    QDate defaultStart() const;

    QString m_kind;
    int m_daysBack = 30;
    int m_accepted = 2;
    QVBoxLayout *m_extras = nullptr;

    DateBox *m_start;
    DateBox *m_end;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace ui
