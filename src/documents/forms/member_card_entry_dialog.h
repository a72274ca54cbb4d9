#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace documents::forms {

// Tsrhykh "请输入会员卡卡号": asks for a member card number. 确定 (the default button:
// Enter presses it) leaves the text as typed, blanks included, in Result1 with
// DialogResult 1, or DialogResult 0 when only blanks were typed; 取消 leaves 0.
class Tsrhykh : public QDialog
{
    Q_OBJECT

public:
    explicit Tsrhykh(QWidget *parent = nullptr);

    QLineEdit *Edit1() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace documents::forms
