/*
 * Reads, checks and writes the retail options kept in settings row ID 1 of xtpz. Reading converts
 * each column leniently: switches go through flagOf, digit counts are clamped by digitsOf, and
 * codes are read as text. readRetailDefaults adds the names of the three default codes. Saving
 * first runs checkRetailOptions and writes nothing on refusal. Otherwise it updates row 1, and
 * inserts that row when the update touched none, all within one transaction.
 */
#include "stockdocs/retail_options.h"

#include "core/master_lookup.h"
#include "db/connection.h"
#include "masterdata/value_checks.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <tuple>

namespace stockdocs {

namespace {

bool flagOf(const QVariant &v)
{
    if (v.isNull())
        return false;
    bool ok = false;
    // For a number, any nonzero value such as 1 or -1 is on and 0 is off. A text value such as "
    // TRUE " is on after trimming, and any other text, such as "yes", is off.
    const int i = v.toInt(&ok);
    if (ok)
        return i != 0;
    // A switch written as a word by another program.
    return v.toString().trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

int digitsOf(const QVariant &v)
{
    // Example: 12 reads as 10, -3 reads as 0, and a value that does not convert to an int reads as
    // 0.
    return qBound(0, v.isNull() ? 0 : v.toInt(), MaxBarcodeDigits);
}

QString nameOf(db::Connection &conn, const QString &kind, const QString &code)
{
    const std::optional<core::CodeName> found =
        core::lookupCodeName(conn, kind, code, QStringLiteral("bm"));
    return found ? found->name : QString();
}

QVariant codeValue(const QString &code)
{
    // An empty box stores no code.
    return code.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(code);
}

} // namespace

bool RetailOptions::operator==(const RetailOptions &o) const
{
    // Compares all fourteen members through std::tie, so a member added to the struct must be
    // added to both tuples.
    return std::tie(dwbm, ckbm, zhbm, XGRQ, XGDW, XGCK, XGZH, XGZK, JRBBJ, SBMWS, TMWS, SJWS,
                    ZLWS, SBM)
           == std::tie(o.dwbm, o.ckbm, o.zhbm, o.XGRQ, o.XGDW, o.XGCK, o.XGZH, o.XGZK, o.JRBBJ,
                       o.SBMWS, o.TMWS, o.SJWS, o.ZLWS, o.SBM);
}

RetailOptions readRetailOptions(db::Connection &conn)
{
    RetailOptions out;
    // Only row ID 1 is read; when it is absent, the member defaults of RetailOptions are returned.
    db::Rows q = conn.exec(QStringLiteral("SELECT * FROM xtpz WHERE ID = ?"), {1});
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    // Columns are read by name, so other columns of xtpz are simply ignored.
    const auto value = [&r](const char *column) { return r.value(QLatin1String(column)); };
    out.dwbm = value("dwbm").toString();
    out.ckbm = value("ckbm").toString();
    out.zhbm = value("zhbm").toString();
    out.XGRQ = flagOf(value("xgrq"));
    out.XGDW = flagOf(value("xgdw"));
    out.XGCK = flagOf(value("xgck"));
    out.XGZH = flagOf(value("xgzh"));
    out.XGZK = flagOf(value("xgzk"));
    out.JRBBJ = flagOf(value("jrbbj"));
    out.SBMWS = digitsOf(value("sbmws"));
    out.TMWS = digitsOf(value("tmws"));
    out.SJWS = digitsOf(value("sjws"));
    out.ZLWS = digitsOf(value("zlws"));
    out.SBM = value("sbm").toString();
    return out;
}

RetailDefaults readRetailDefaults(db::Connection &conn)
{
    RetailDefaults d;
    d.options = readRetailOptions(conn);
    d.partnerName = nameOf(conn, QStringLiteral("wldw"), d.options.dwbm);
    d.warehouseName = nameOf(conn, QStringLiteral("ckbm"), d.options.ckbm);
    d.accountName = nameOf(conn, QStringLiteral("xjyhbm"), d.options.zhbm);
    return d;
}

masterdata::CheckResult checkRetailOptions(const RetailOptions &options)
{
    return masterdata::checkTexts(
        QStringLiteral("xtpz"),
        {{QStringLiteral("dwbm"), QStringLiteral("默认供货单位"), options.dwbm},
         {QStringLiteral("ckbm"), QStringLiteral("默认供货仓库"), options.ckbm},
         {QStringLiteral("zhbm"), QStringLiteral("默认收款账户"), options.zhbm},
         {QStringLiteral("sbm"), QStringLiteral("识别码"), options.SBM}});
}

masterdata::CheckResult saveRetailOptions(db::Connection &conn, const RetailOptions &options)
{
    if (masterdata::CheckResult refused = checkRetailOptions(options))
        return refused;
    // Switches are stored as 1 or 0, and digit counts are clamped again because the struct may
    // hold any int.
    const auto flag = [](bool on) { return on ? 1 : 0; };
    const auto digits = [](int n) { return qBound(0, n, MaxBarcodeDigits); };
    const QVariantList values{codeValue(options.dwbm), codeValue(options.ckbm),
                              codeValue(options.zhbm), flag(options.XGRQ),
                              flag(options.XGDW),      flag(options.XGCK),
                              flag(options.XGZH),      flag(options.XGZK),
                              flag(options.JRBBJ),     digits(options.SBMWS),
                              digits(options.TMWS),    digits(options.SJWS),
                              digits(options.ZLWS),    options.SBM};
    db::runInWriteTransaction(conn, [&] {
        const int changed = conn.execute(
            QStringLiteral("UPDATE xtpz SET dwbm = ?, ckbm = ?, zhbm = ?, XGRQ = ?, XGDW = ?, "
                           "XGCK = ?, XGZH = ?, XGZK = ?, JRBBJ = ?, SBMWS = ?, TMWS = ?, "
                           "SJWS = ?, ZLWS = ?, SBM = ? WHERE ID = 1"),
            values);
        // An update that matched no row means row 1 is missing; the same values are then inserted,
        // with ID 1 supplied as the last column.
        if (changed == 0) {
            conn.execute(QStringLiteral("INSERT INTO xtpz (dwbm, ckbm, zhbm, XGRQ, XGDW, XGCK, "
                                        "XGZH, XGZK, JRBBJ, SBMWS, TMWS, SJWS, ZLWS, SBM, ID) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                         values);
        }
        return true;
    });
    return std::nullopt;
}

} // namespace stockdocs
