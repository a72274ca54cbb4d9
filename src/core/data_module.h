#pragma once

#include "core/rights_cache.h"
#include "db/connection.h"

#include <QString>
#include <QVariantList>

#include <memory>

class QAbstractItemModel;

namespace db {
class Connection;
}

namespace core {

// The main data module: the connection to the open account set, the scratch query and
// command that windows use for short statements, the next free master code, the defaults
// of new documents and the rights of the logged-in operator. Every service works on the
// account-set connection, so inside a caller's transaction it takes part in it.
// Database errors are not caught here: they reach the caller as db::DbError.
class DataModule
{
public:
    // Works on `conn` (not owned; may be null until an account set is opened).
    explicit DataModule(db::Connection *conn = nullptr);
    ~DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    // Switches to another account-set connection: `conn` is not owned; adoptConnection
    // takes ownership. Either releases a connection adopted before.
    void setConnection(db::Connection *conn);
    void adoptConnection(std::unique_ptr<db::Connection> conn);
    bool hasConnection() const { return m_conn != nullptr; }
    // The account-set connection; throws db::DbError when no account set is open.
    db::Connection &connection() const;

    // Runs a query with its values as bound parameters and returns it positioned before
    // the first row.
    db::Rows OpenQuery(const QString &sql, const QVariantList &params = {});
    // Runs a statement with its values as bound parameters; returns the rows it changed.
    int ExecSQL(const QString &sql, const QVariantList &params = {});

    // The next free code of a flat master: `prefix` followed by one more than the
    // numerically largest number among the codes `field` of `table` that begin with the
    // prefix (without regard to case), zero-padded to that code's number of digits and
    // longer when it outgrows them (SP99999 is followed by SP100000, then SP100001).
    // Without such a code: the prefix and 1 padded to `width` digits (CT00001).
    // Throws db::DbError when the code that sorts highest has no whole number after the
    // prefix (CTABC). `table` and `field` are names of the schema, never input.
    QString GetNextCode(const QString &table, const QString &field, const QString &prefix,
                        int width);

    // The warehouse (`ckbm`) and the cash or bank account (`xjyhbm`) with the lowest code:
    // the defaults of a new document. False, leaving `code` and `name` as they were, when
    // the table is empty.
    bool GetFirstWarehouse(QString &code, QString &name);
    bool GetFirstCashAccount(QString &code, QString &name);

    // Loads the rights of the operator who has just logged in.
    void LoadUserRights(int operatorId);
    // The rights test of the logged-in operator (see RightsCache::CheckRight).
    bool CheckRight(const QString &name, bool showRefusal = false) const;
    const RightsCache &rights() const { return m_rights; }

private:
    bool firstCodeName(const QString &sql, QString &code, QString &name);

    db::Connection *m_conn = nullptr;
    std::unique_ptr<db::Connection> m_owned;
    RightsCache m_rights;
};

// The one data module of the program. Its connection, dm1().connection(), is the one every
// document, ledger and statistics window reads and saves on.
DataModule &dm1();

// True when `model` has no row or the text of `column`, trimmed, is empty in every row.
// Document windows ask it on their goods-code (or item-code) column to see whether any line
// was entered; a window that knows the field by name passes its column
// (ui::GridModel::columnOf("BM")). Rows are read, never moved to: the current row stays.
bool AllRowsBlank(const QAbstractItemModel &model, int column);

// The folder of the program file, with a trailing "/".
QString GetExeDir();

} // namespace core
