/*
 * Provides the till's data layer. PosCommand forwards statements, queries and transactions to one
 * connection it does not own, rejecting blank SQL and a missing connection. buildInsert turns a
 * name-to-value record into a bound INSERT that names only non-identity columns of the account-set
 * schema. PosDataModule owns that connection, hands its raw pointer to the command and creates the
 * sale engine on first request. A single module sits in a function-local static slot that
 * recreatePosDataModule replaces and freePosDataModule empties, while the settings are a separate
 * static built on first use.
 */
#include "pos/pos_data_module.h"

#include "core/account_session.h"
#include "core/bill_numbering.h"
#include "core/formats.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/schema.h"
#include "db/set_holders.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"

namespace pos {

int PosCommand::execute(const QString &sql, const QVariantList &params)
{
    // The blank check comes before connection(), so blank text returns -1 even when no account set
    // is open.
    if (sql.trimmed().isEmpty())
        return -1;
    return connection().execute(sql, params);
}

db::Rows PosCommand::getDataSet(const QString &sql, const QVariantList &params)
{
    // Unlike execute, blank text throws here rather than returning an empty result.
    if (sql.trimmed().isEmpty())
        throw db::DbError(QStringLiteral("%1.GetDataSet Params ACommandText is Empty!")
                              .arg(QStringLiteral("PosCommand")));
    return connection().exec(sql, params);
}

void PosCommand::beginTrans()
{
    connection().beginWrite();
}

void PosCommand::commitTrans()
{
    connection().commit();
}

void PosCommand::rollbackTrans()
{
    connection().rollback();
}

db::Connection &PosCommand::connection() const
{
    // Every forwarding method goes through here, so a till with no open set throws instead of
    // dereferencing null.
    if (m_conn == nullptr)
        throw db::DbError(QStringLiteral("POS 前台没有连接到账套，请先打开账套。"));
    return *m_conn;
}

InsertStatement buildInsert(const QString &table, const QVariantMap &record, InsertMode mode)
{
    const db::TableDef *def = db::findAccountTable(table);
    if (def == nullptr)
        throw db::DbError(QStringLiteral("帐套中没有表 %1。").arg(table));
    // Field names as the record spells them, found without regard to case.
    QMap<QString, QVariant> byName;
    // Keys are lower-cased; two fields differing only in case collapse into one, the later in map
    // order winning.
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        byName.insert(it.key().toLower(), it.value());

    QStringList columns;
    QStringList marks;
    InsertStatement st;
    for (const db::ColumnDef &col : def->columns) {
        // Identity columns are never named, so the database fills them.
        if (col.identity)
            continue;
        const auto found = byName.constFind(col.name.toLower());
        // A present but null field counts as absent: RecordFields drops it, TableColumns gives it
        // the kind's default.
        const bool present = found != byName.constEnd() && !found->isNull();
        QVariant value;
        if (present) {
            value = *found;
        } else if (mode == InsertMode::RecordFields) {
            continue;
        } else if (col.kind == db::ColumnKind::Text || col.kind == db::ColumnKind::Char) {
            value = QStringLiteral("");
        } else if (col.kind == db::ColumnKind::Date || col.kind == db::ColumnKind::DateTime
                   || col.kind == db::ColumnKind::Blob) {
            value = QVariant();  // no date is stored as no date
        } else {
            value = 0;
        }
        columns << col.name;
        marks << QStringLiteral("?");
        st.params << value;
    }
    // An empty record yields an empty statement even in TableColumns mode, where every column
    // would otherwise get a default.
    if (columns.isEmpty() || record.isEmpty())
        return {};
    // The table name comes from the schema definition, not from the caller's spelling.
    st.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(def->name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    return st;
}

PosDataModule::PosDataModule(std::unique_ptr<db::Connection> conn, PosSettings &settings)
    : m_conn(std::move(conn)), m_command(m_conn.get()), m_settings(settings)
{
}

PosDataModule::~PosDataModule() = default;

PosSaleEngine &PosDataModule::engine()
{
    if (!m_engine)
        m_engine = std::make_unique<PosSaleEngine>(*this);
    return *m_engine;
}

qint64 PosDataModule::NextPosBillId()
{
    return connection().nextId(QStringLiteral("prindx"));
}

QString PosDataModule::MakePosBillNo(int djlx, const QDate &date)
{
    return core::NewBillNo(connection(), djlx, date);
}

QString PosDataModule::NewPosInvoiceId(const QDate &date)
{
    // Posted ids are whole numbers that never begin with 0, so the serial of these working
    // ids always starts afresh.
    return QStringLiteral("0") + date.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("00001");
}

namespace {

std::unique_ptr<PosDataModule> &moduleSlot()
{
    static std::unique_ptr<PosDataModule> module;
    return module;
}

} // namespace

PosDataModule *posDataModule()
{
    return moduleSlot().get();
}

PosDataModule &recreatePosDataModule()
{
    return recreatePosDataModule(core::AccountSession::instance());
}

PosDataModule &recreatePosDataModule(core::AccountSession &session)
{
    // The previous module goes first, with its connection and held invoices.
    freePosDataModule();
    std::unique_ptr<db::Connection> conn;
    // Without a session connection or store, conn stays null and the module is built closed.
    if (session.connection() != nullptr && session.store() != nullptr) {
        // Named, so that a restore refused while the till still holds the set says so.
        const db::SetUse use(TillSetUse);
        conn = session.store()->openSet(session.connectionCode());
    }
    // Every recreated module shares the same settings object.
    moduleSlot() = std::make_unique<PosDataModule>(std::move(conn), posSettings());
    return *moduleSlot();
}

void freePosDataModule()
{
    moduleSlot().reset();
}

PosSettings &posSettings()
{
    static PosSettings settings(posSettingsPath());
    return settings;
}

QString formatPosMoney(double value)
{
    return core::formatNumber(value, core::FormatMoney);
}

} // namespace pos
