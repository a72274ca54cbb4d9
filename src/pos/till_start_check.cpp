/*
 * Checks before selling that the till's default codes name records of the open account set and
 * that its site number is its own, adds the print-setting checks, and gathers every problem, one
 * line each, into the message shown to the cashier.
 */
#include "pos/till_start_check.h"

#include "db/connection.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"

namespace pos {

QStringList tillStartProblems(db::Connection &conn, const PosDefValue &defaults)
{
    QStringList problems;
    struct Code
    {
        QString caption;  // the box of the options dialog
        QString value;
        const char *sql;
        bool required;
    } codes[] = {
        {QStringLiteral("出货仓库编号"), defaults.DepotID, "SELECT ckbm FROM ckbm WHERE ckbm = ?",
         true},
        {QStringLiteral("收款帐户编号"), defaults.AccountID, "SELECT bm FROM xjyhbm WHERE bm = ?",
         true},
        {QStringLiteral("默认客户编号"), defaults.CustomerID,
         "SELECT dwbm FROM wldwbm WHERE dwbm = ?", true},
        {QStringLiteral("经办人编号"), defaults.EmployeeID, "SELECT YGBM FROM ygbm WHERE YGBM = ?",
         false},
    };
    // Each trimmed code is looked up in its own code table, and a null scalar means no such row;
    // only the handler may stay blank, but a handler that is set must exist.
    for (const Code &c : codes) {
        const QString value = c.value.trimmed();
        if (value.isEmpty()) {
            if (c.required)
                problems << QStringLiteral("%1没有设置").arg(c.caption);
            continue;
        }
        if (conn.scalar(QString::fromLatin1(c.sql), {value}).isNull())
            problems << QStringLiteral("%1“%2”在本账套中不存在").arg(c.caption, value);
    }
    // The comparison ignores case, so "st01" is refused as well as "ST01".
    const QString site = defaults.SiteID.trimmed();
    if (site.isEmpty())
        problems << QStringLiteral("收银台编号没有设置");
    else if (site.compare(DefaultSiteId, Qt::CaseInsensitive) == 0)
        problems << QStringLiteral("收银台编号不能使用初始的“%1”，每个收银台要有自己的编号")
                        .arg(DefaultSiteId);
    return problems;
}

QStringList tillStartProblems(db::Connection &conn, const PosSettings &settings,
                              const QStringList &printers)
{
    return tillStartProblems(conn, settings.defaults)
        + printSettingProblems(settings.print, printers);
}

QString tillStartMessage(const QStringList &problems)
{
    if (problems.isEmpty())
        return {};
    return QStringLiteral("收银台的设置不完整，请在选项中设置后再开始销售：\n")
        + problems.join(QLatin1Char('\n'));
}

} // namespace pos
