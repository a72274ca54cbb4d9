#pragma once

#include "core/row_changes.h"
#include "masterdata/flat_master_store.h"
#include "masterdata/save_refusal.h"
#include "masterdata/sql_text.h"

#include <QDate>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

// A member card (table `hyk`). The purchase columns are written by the sales and retail
// documents; the card windows only show them and clear them.
struct MemberCard
{
    QString kh;     // card number
    QDate fkrq;     // issue date
    QDate yxrq;     // valid until
    QString xm;     // holder's name
    QString zjhm;   // identity document number
    QString dh;     // telephone
    QString zz;     // address
    QString bz;     // note
    bool sybz = false;  // disabled
    QDate scrq;     // date of the last purchase
    double scje = 0;    // amount of the last purchase
    double ljje = 0;    // accumulated purchase amount
};

// A card is valid for this many days from its issue (not one calendar year).
constexpr int CardValidityDays = 365;

// A new card on `businessDate`: issued that day, valid until 365 days later.
MemberCard newMemberCard(const QDate &businessDate);

// The query dialog's choice: card number and holder's name, each "contains".
BoundStatement memberCardQuery(const QString &number, const QString &name);
// The list's statement at opening.
QString memberCardListSql();

class MemberCardStore
{
public:
    explicit MemberCardStore(db::Connection &conn);

    std::optional<MemberCard> read(const QString &number);

    // Whether documents name the card: it can then be neither deleted nor renumbered.
    bool isInUse(const QString &number);

    // The editor's checks in their order: number, name, identity number, issue date,
    // valid-until date, number taken. The refusal names the box by its column.
    CheckResult check(EditorMode mode, const MemberCard &card, const QString &oldNumber);

    using SaveResult = EditorSave;
    // Checks, then writes the editor's columns (number, dates, holder, note, disabled):
    // all of them for a new card, those that differ from `read` (the card as the editor
    // read it) on the condition that they still hold what was read when editing
    // (core::writeChangedColumns). The purchase columns keep what the documents wrote.
    SaveResult save(EditorMode mode, const MemberCard &card, const MemberCard &read);

    // What the editor shows after reading its card again as `fresh`: the operator's
    // changes (`typed` against `read`) over `fresh`.
    static MemberCard keepTypedChanges(const MemberCard &read, const MemberCard &typed,
                                       const MemberCard &fresh);

    // Deletes the card; false, deleting nothing, when documents name it.
    bool remove(const QString &number);

    // Empties the last purchase and the accumulated amount of card `shown.kh`, nothing else
    // of the row, on the condition that they still hold what was shown (`shown`'s scrq,
    // scje and ljje; core::writeChangedColumns): a purchase posted meanwhile is told, never
    // cleared unseen.
    core::RowWrite clearConsumption(const MemberCard &shown);
    // Sets the disabled flag of card `shown.kh` alone, on the condition that it still is
    // as shown (`shown.sybz`).
    core::RowWrite setDisabled(const MemberCard &shown, bool disabled);

private:
    db::Connection &m_conn;
};

} // namespace masterdata
