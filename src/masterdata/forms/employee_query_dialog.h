#pragma once

#include "masterdata/sql_text.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace masterdata::forms {

// Tygbm2 "查询条件": employee code and name, each "contains". The boxes keep their text
// from one use to the next.
class Tygbm2 : public QDialog
{
    Q_OBJECT

public:
    explicit Tygbm2(QWidget *parent = nullptr);

    // The employee list's statement for the boxes' texts.
    BoundStatement statement() const;

    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *nameBox() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }

    void done(int r) override;

private:
    QLineEdit *m_code;
    QLineEdit *m_name;
    QPushButton *m_ok;
};

} // namespace masterdata::forms
