#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace core {
class AccountSession;
}
namespace db {
class Connection;
}

namespace pos {

class PosSaleEngine;
class PosSettings;

// The one command object of the till: statements, queries and transactions on the POS
// connection. Every outside value is a bound parameter.
class PosCommand
{
public:
    explicit PosCommand(db::Connection *conn) : m_conn(conn) {}

    // Runs a statement; a text that is blank after trimming runs nothing and gives -1.
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs a query and returns it before its first row; a blank text throws db::DbError
    // "PosCommand.GetDataSet Params ACommandText is Empty!".
    db::Rows getDataSet(const QString &sql, const QVariantList &params = {});
    void beginTrans();
    void commitTrans();
    void rollbackTrans();

    // The connection; throws db::DbError when the till has none (no account set open).
    db::Connection &connection() const;

private:
    db::Connection *m_conn;
};

// An INSERT with its values bound.
struct InsertStatement
{
    QString sql;           // empty when there was nothing to insert
    QVariantList params;
};

// How buildInsert reads a record.
enum class InsertMode {
    // The record's own non-null fields that are columns of the table (a header).
    RecordFields,
    // Every column of the table, its value from the record's field of the same name; a
    // column the record lacks or holds null gets '' (text), 0 (number or flag) or NULL (date).
    TableColumns,
};

// The INSERT of `record` (field name -> value, names compared without regard to case) into
// the account-set table `table`. Only tables and columns of the account-set schema are
// named in the statement, so a record from outside (a data file) cannot change what it does;
// fields that are no column are left out. Throws db::DbError for a table that is not there.
InsertStatement buildInsert(const QString &table, const QVariantMap &record, InsertMode mode);

// The till's data module: a connection of its own to the account set in use (embedded or
// server, holding the set's in-use lock like every connection to it), the command object,
// the document id and number routines, and the sale engine, created on first request.
class PosDataModule
{
public:
    // Works on `conn` (owned; nullptr when no account set is open: every statement then
    // throws db::DbError).
    PosDataModule(std::unique_ptr<db::Connection> conn, PosSettings &settings);
    ~PosDataModule();
    PosDataModule(const PosDataModule &) = delete;
    PosDataModule &operator=(const PosDataModule &) = delete;

    bool isOpen() const { return m_conn != nullptr; }
    db::Connection &connection() const { return m_command.connection(); }
    PosCommand &command() { return m_command; }
    PosSettings &settings() const { return m_settings; }
    // The sale engine, created on first call.
    PosSaleEngine &engine();

    // The id shown on the invoice being entered: max(id) + 1 of prindx, 1 for an empty table.
    // A working id only: the checkout's save through the document layer takes the real one
    // under the id lock.
    qint64 NextPosBillId();
    // The number of a new document of type `djlx` dated `date` ("XS-2026-12-12-3"), counted
    // on the POS connection. Provisional, like the id: the checkout's save numbers the
    // document again inside its transaction.
    QString MakePosBillNo(int djlx, const QDate &date);
    // The working id of a resumed invoice: "0", the date as yyyyMMdd and a five-digit serial.
    QString NewPosInvoiceId(const QDate &date);

private:
    std::unique_ptr<db::Connection> m_conn;
    PosCommand m_command;
    PosSettings &m_settings;
    std::unique_ptr<PosSaleEngine> m_engine;
};

// The till's data module of the program. Opening the till from the main window calls
// recreatePosDataModule, which frees the previous module (and with it the held invoices)
// and opens a new connection to the account set in use.
// `session` is the program's account session; tests pass their own.
PosDataModule *posDataModule();
// What the till's connection is named as, as a holder of the set (db::SetUse).
inline const QString TillSetUse = QStringLiteral("销售（POS）");
PosDataModule &recreatePosDataModule();
PosDataModule &recreatePosDataModule(core::AccountSession &session);
void freePosDataModule();

// The settings of the till, read from posSettingsPath() on first use.
PosSettings &posSettings();

// Money shown as the till shows it: "#,##0.00".
QString formatPosMoney(double value);

} // namespace pos
