/*
 * Loads the xtpz settings row into the shared state and builds and pushes the status-bar texts. It
 * also reads and saves that row for the configuration window. Saving runs through one fixed column
 * order: configColumns names 22 columns, configValues lists a row's values in that order, and
 * configFromValues turns such a list back into a row. This lets keepTypedChanges and
 * writeChangedColumns work on plain value lists.
 */
#include "system/system_config.h"

#include "core/formats.h"
#include "core/rights_cache.h"
#include "core/shared_state.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "system/admin_rights.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace core {

namespace {

// The installed status-bar target, not owned. RefreshStatusBar does nothing while it is null.
StatusBarTarget *g_statusBar = nullptr;

QString text(const QSqlRecord &r, const char *name)
{
    const QVariant v = r.value(QString::fromLatin1(name));
    return v.isNull() ? QString() : v.toString();
}

// A value that converts to a number is on when nonzero, e.g. -1 or 1 is on and 0 is off. Any other
// value falls back to QVariant's own bool conversion, and NULL is off.
bool flagValue(const QVariant &v)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i != 0 : v.toBool();
}

} // namespace

bool LoadSystemConfig(db::Connection &conn, SharedState &state, const QDate &today)
{
    db::Rows q = conn.exec(QStringLiteral("select * from xtpz "));
    if (!q.next())
        throw db::DbError(QStringLiteral("xtpz: the settings row is missing"));
    const QSqlRecord row = q.record();
    // The row is already copied into a QSqlRecord, so the result set is released before loadConfig
    // works on the state.
    q.finish();
    state.loadConfig(row, today);
    return true;
}

bool LoadSystemConfig(db::Connection &conn)
{
    return LoadSystemConfig(conn, shared());
}

StatusBarTexts statusBarTexts(const SharedState &state)
{
    StatusBarTexts t;
    t.accountSet = QStringLiteral("帐套（数据库）：") + state.AccountSetName;
    t.date = QStringLiteral("日期：") + formatShortDate(state.BusinessDate);
    t.operatorName = QStringLiteral("操作员：") + state.OperatorName;
    t.company = state.CompanyName;
    return t;
}

void setStatusBarTarget(StatusBarTarget *target)
{
    g_statusBar = target;
}

bool RefreshStatusBar()
{
    if (g_statusBar)
        g_statusBar->showStatus(statusBarTexts(shared()));
    return true;
}

SystemConfigRow readSystemConfig(db::Connection &conn)
{
    SystemConfigRow out;
    db::Rows q = conn.exec(QStringLiteral("SELECT * FROM xtpz WHERE ID = ?"), {1});
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    out.DWJC = text(r, "DWJC");
    out.DWQC = text(r, "DWQC");
    out.DH = text(r, "DH");
    out.CZDH = text(r, "CZDH");
    out.DZ = text(r, "DZ");
    out.SWDJH = text(r, "SWDJH");
    out.KHH = text(r, "KHH");
    out.CBHSFF = text(r, "CBHSFF");
    out.YB = text(r, "YB");
    out.SLL = r.value(QStringLiteral("SLL"));
    out.DJXS = r.value(QStringLiteral("DJXS"));
    // KG1..KG11 fill KG[0]..KG[10] through flagValue, so a NULL switch reads as off.
    for (int i = 0; i < 11; ++i)
        out.KG[i] = flagValue(r.value(QStringLiteral("KG%1").arg(i + 1)));
    return out;
}

namespace {

const QStringList &configColumns()
{
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("DWJC"), QStringLiteral("DWQC"),  QStringLiteral("DH"),
                      QStringLiteral("CZDH"), QStringLiteral("DZ"),    QStringLiteral("SWDJH"),
                      QStringLiteral("KHH"),  QStringLiteral("CBHSFF"), QStringLiteral("YB"),
                      QStringLiteral("SLL"),  QStringLiteral("DJXS")};
        for (int i = 1; i <= 11; ++i)
            c << QStringLiteral("KG%1").arg(i);
        return c;
    }();
    return columns;
}

// A whole number as stored: NULL stays NULL.
QVariant wholeNumber(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toInt());
}

// The row's values in the order of configColumns(), as they are stored.
QVariantList configValues(const SystemConfigRow &row)
{
    // Nine texts, then SLL, DJXS and the eleven switches: 22 values in the same order as
    // configColumns. The two numbers become int here, with NULL kept as NULL.
    QVariantList values{row.DWJC, row.DWQC, row.DH,     row.CZDH, row.DZ,
                        row.SWDJH, row.KHH, row.CBHSFF, row.YB,   wholeNumber(row.SLL),
                        wholeNumber(row.DJXS)};
    for (bool on : row.KG)
        values << on;
    return values;
}

SystemConfigRow configFromValues(const QVariantList &v)
{
    SystemConfigRow row;
    QString *const texts[] = {&row.DWJC,  &row.DWQC, &row.DH,     &row.CZDH, &row.DZ,
                              &row.SWDJH, &row.KHH,  &row.CBHSFF, &row.YB};
    int i = 0;
    for (QString *t : texts)
        *t = v.value(i++).toString();
    row.SLL = v.value(i++);
    row.DJXS = v.value(i++);
    for (bool &on : row.KG)
        on = v.value(i++).toBool();
    return row;
}

} // namespace

SystemConfigRow keepTypedChanges(const SystemConfigRow &read, const SystemConfigRow &typed,
                                 const SystemConfigRow &fresh)
{
    return configFromValues(core::keepTypedChanges(configValues(read), configValues(typed),
                                                   configValues(fresh)));
}

std::optional<RowWrite> saveSystemConfig(db::Connection &conn, const SystemConfigRow &read,
                                         const SystemConfigRow &row, const RightsCache &rights)
{
    if (!rights.CheckRight(SystemConfigRight, true))
        return std::nullopt;
    SystemConfigRow stored = row;
    // Defaults are applied to the stored copy only, while `read` keeps its NULLs. So a tax rate
    // read as NULL and left alone still differs from the stored 0 and counts as a change.
    if (stored.SLL.isNull())
        stored.SLL = 0;
    if (stored.DJXS.isNull())
        stored.DJXS = 6;
    // Negative stock is always allowed, whatever the row said.
    stored.KG[9] = true;
    const QVariantList values = configValues(stored);

    db::Transaction tx(conn);
    RowWrite outcome = writeChangedColumns(
        conn, {QStringLiteral("xtpz"), QStringLiteral("ID"), 1, configColumns(),
               configValues(read), values});
    // Gone from writeChangedColumns is taken as a missing row. The whole row is then inserted with
    // ID 1 inside the same transaction and reported as Written.
    if (outcome == RowWrite::Gone) {
        // One mark for ID plus one per value: 23 marks for the 22 columns.
        QStringList marks{QStringLiteral("?")};
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        conn.execute(QStringLiteral("INSERT INTO xtpz (ID, %1) VALUES (%2)")
                         .arg(configColumns().join(QStringLiteral(", ")),
                              marks.join(QStringLiteral(", "))),
                     QVariantList{1} + values);
        outcome = RowWrite::Written;
    }
    tx.commit();
    return outcome;
}

} // namespace core
