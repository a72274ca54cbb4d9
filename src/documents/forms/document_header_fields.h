#pragma once

#include "documents/document_model.h"
#include "documents/forms/header_code_edit.h"

#include <QHash>
#include <QList>
#include <QString>

class QGridLayout;
class QLineEdit;
class QWidget;

namespace db {
class Connection;
}

namespace masterdata::forms {
class NumberBox;
}

namespace ui {
class DateBox;
}

namespace documents {
class DocumentPolicy;
}

namespace documents::forms {

struct FrameConfig;

// The header code fields a document window may have. The second account (a transfer's
// receiving account) is kept in the header's `ckbm2`, as the second warehouse is.
enum class HeaderSlot {
    Partner,
    Warehouse,
    SecondWarehouse,
    Department,
    Handler,
    Account,
    SecondAccount
};

struct HeaderField
{
    HeaderSlot slot;
    QString caption;
};

// The header of a document window: its code fields, the date, the number, the summary and,
// where the window has them, the amount paid or received and the collection date, laid out
// three to a row. It shows a document's header and reads it back; Enter moves through its
// fields in the order the screen shows them.
class DocumentHeaderFields
{
public:
    // Makes the fields as `config` names them, children of `window`, laid out in grid();
    // `picker` is the code fields' picker.
    DocumentHeaderFields(db::Connection &conn, const FrameConfig &config,
                         const CodePicker &picker, QWidget *window);

    QGridLayout *grid() const { return m_grid; }
    HeaderCodeEdit *edit(HeaderSlot slot) const { return m_codes.value(int(slot)); }
    const QHash<int, HeaderCodeEdit *> &edits() const { return m_codes; }
    ui::DateBox *date() const { return m_date; }
    ui::DateBox *collectionDate() const { return m_collectionDate; }
    masterdata::forms::NumberBox *amount() const { return m_amount; }
    QLineEdit *number() const { return m_number; }
    QLineEdit *summary() const { return m_summary; }
    // The boxes whose keys the window watches: the date, the summary, the amount and the
    // collection date where there are, and the code fields' edits.
    QList<QWidget *> watchedBoxes() const;

    void setPicker(const CodePicker &picker);
    void show(const DocumentHeader &h);
    // The names the code fields show now, by slot.
    QHash<int, QString> shownNames() const;
    // Shows `h` with the code fields' names taken from `names` (shownNames() of when it was
    // shown), looking nothing up: a new document's header put back while the database
    // cannot be asked.
    void showKnown(const DocumentHeader &h, const QHash<int, QString> &names);
    // Reads the fields into `h`: an empty date is the business date.
    void read(DocumentHeader &h) const;
    void setEditable(bool editable);
    // Marks the code fields `policy` refuses to save empty (none: no field).
    void markRequired(const DocumentPolicy *policy, const DocumentSettings &settings);
    // The box of `field`; nullptr when it is not the header's, or the window has none.
    QWidget *boxOf(Field field) const;
    // Where Enter in `from` goes: the next field as the screen shows them, department and
    // handler included whether or not they must be filled, the summary last; from the date
    // the summary. nullptr after the last: the lines come next.
    QWidget *nextAfter(QWidget *from) const;
    // Whether Enter in `w` moves on from a box of the header (a code field moves on itself).
    bool movesOnEnter(const QWidget *w) const;

private:
    // The code of `slot` in `h`.
    QString codeOf(const DocumentHeader &h, HeaderSlot slot) const;
    // Shows the fields of `h` but the code fields.
    void showValues(const DocumentHeader &h);

    bool m_amountIsTotal = false;     // the amount is the document's own (`je`), not paid
    QString m_collectionDateColumn;   // the column the collection date is kept in
    QGridLayout *m_grid = nullptr;
    QHash<int, HeaderCodeEdit *> m_codes;
    // The header fields Enter visits, in the order the screen shows them (date and number
    // left out), the summary last.
    QList<QWidget *> m_entryOrder;
    ui::DateBox *m_date = nullptr;
    ui::DateBox *m_collectionDate = nullptr;
    masterdata::forms::NumberBox *m_amount = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_summary = nullptr;
};

} // namespace documents::forms
