#pragma once

#include "core/row_changes.h"
#include "masterdata/flat_master_store.h"
#include "masterdata/save_refusal.h"
#include "masterdata/sql_text.h"

#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace masterdata {

inline const QString PartnerPrefix = QStringLiteral("CT");
constexpr int PartnerCodeDigits = 5;

// One partner as its editor edits it. The collection term and the credit limit are kept
// as typed, since the checks look at the typed text; the balances are never written here.
struct Partner
{
    QString dwbm;   // code
    QString dwjc;   // short name
    QString dwmc;   // name
    QString lxr;    // contact
    QString dh;     // telephone
    QString yb;     // postcode
    QString dz;     // address
    QString dq;     // category (a region code)
    QString sh;     // tax number
    QString khh;    // bank
    QString skqx;   // collection term in days, as typed
    QString ysksx;  // credit limit, as typed
    QString cz;     // fax
    QString bz;     // note
    bool zz = false;  // not in use any more
};

namespace partnerfield {
inline const QString Code = QStringLiteral("dwbm");
inline const QString Name = QStringLiteral("dwmc");
inline const QString Term = QStringLiteral("skqx");
inline const QString Credit = QStringLiteral("ysksx");
} // namespace partnerfield

// The partner list's statement: partners whose category exists, with its name, by code.
BoundStatement partnerListStatement();
// The partner list after its query dialog: code and name, each "contains", inactive
// partners first.
BoundStatement partnerQueryStatement(const QString &code, const QString &name);
// The partner picker's rows: active partners by code with the receivable balance
// (receivable less payable) and the category code.
QString partnerPickerSql();

class PartnerStore
{
public:
    explicit PartnerStore(db::Connection &conn);

    QString nextCode();
    // A new partner: the next CT code, active, the category `groupCode` when such a
    // category exists (its name in `categoryName`).
    Partner newPartner(const QString &groupCode, QString *categoryName = nullptr);
    std::optional<Partner> read(const QString &code);
    QString categoryName(const QString &code);

    bool isInUse(const QString &code);

    // The editor's checks in their order: code, collection term, credit limit, code
    // taken, name.
    CheckResult check(EditorMode mode, const Partner &partner, const QString &oldCode);

    using SaveResult = EditorSave;
    // Checks, then inserts (Add), or writes (Edit) to the row the editor read as `read`
    // the columns that differ from it, on the condition that they still hold what was
    // read (core::writeChangedColumns). An empty term or limit is saved as 0. Changing the
    // code of a partner in use is refused by the database (db::DbError).
    SaveResult save(EditorMode mode, const Partner &partner, const Partner &read);

    // What the editor shows after reading its row again as `fresh`: the operator's
    // changes (`typed` against `read`) over `fresh`.
    static Partner keepTypedChanges(const Partner &read, const Partner &typed,
                                    const Partner &fresh);

    // Deletes the partner; false, deleting nothing, when other records name it.
    bool remove(const QString &code);

private:
    db::Connection &m_conn;
};

} // namespace masterdata
