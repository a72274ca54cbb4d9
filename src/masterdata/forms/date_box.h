#pragma once

#include <QDate>
#include <QDateEdit>

namespace masterdata::forms {

// A date box that may be empty: the empty state shows no text and reads as a null date.
// Delete or Backspace with the whole text selected empties it.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    QDate value() const;
    void setValue(const QDate &date);
    bool isEmpty() const { return !value().isValid(); }

Q_SIGNALS:
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QDate emptyMark();
};

} // namespace masterdata::forms
