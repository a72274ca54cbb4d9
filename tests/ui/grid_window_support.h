#pragma once

// What the grid window's tests share: goods in a table of the test's own, and what the
// grid shows and exports.

#include "core/grid_export.h"
#include "db/connection.h"
#include "ui/data_grid.h"
#include "window_test_support.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace gridtest {

// Four goods lines in a table of the test's own in `c`, and `extraRows` more after them,
// loaded into `grid` with their captions.
inline void loadGoods(db::Connection &c, ui::DataGrid &grid, int extraRows = 0)
{
    c.execute(QStringLiteral("create table t_grid (spbm varchar(20), spmc varchar(40), "
                             "sl double precision, je numeric(18,2), rq date)"));
    const QVariantList rows[] = {
        {QStringLiteral("SP001"), QStringLiteral("苹果"), 2.0, 10.5, QDate(2024, 1, 2)},
        {QStringLiteral("SP002"), QStringLiteral("香蕉"), 10.0, 3.25, QDate(2024, 1, 3)},
        {QStringLiteral("SP003"), QStringLiteral("苹果汁"), 1.0, 8.0, QDate(2024, 2, 1)},
        {QStringLiteral("FW001"), QStringLiteral("服务费"), 0.0, 100.0, QDate(2024, 2, 5)},
    };
    for (const QVariantList &r : rows)
        c.execute(QStringLiteral("insert into t_grid values (?, ?, ?, ?, ?)"), r);
    for (int i = 0; i < extraRows; ++i) {
        c.execute(QStringLiteral("insert into t_grid values (?, ?, ?, ?, ?)"),
                  {QStringLiteral("TS%1").arg(i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("试品%1").arg(i), double(i), 1.0, QDate(2024, 3, 1)});
    }
    grid.setCaptions({{QStringLiteral("spbm"), QStringLiteral("商品编码")},
                      {QStringLiteral("spmc"), QStringLiteral("商品名称")},
                      {QStringLiteral("sl"), QStringLiteral("数量")},
                      {QStringLiteral("je"), QStringLiteral("金额")},
                      {QStringLiteral("rq"), QStringLiteral("日期")}});
    grid.setDisplayFormat(QStringLiteral("je"), QStringLiteral("#,##0.00"));
    grid.load(c, QStringLiteral("select spbm, spmc, sl, je, rq from t_grid order by spbm"));
}

// The texts column `column` of `grid` shows, top to bottom.
inline QStringList shownColumn(const ui::DataGrid &grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid.shownRowCount(); ++r)
        out << grid.shownModel()->index(r, column).data().toString();
    return out;
}

// The lines of a text export of `grid` (titles first).
inline QStringList exportedLines(ui::DataGrid &grid, const QString &path)
{
    QString written;
    QString error;
    if (!grid.exportTo(path, core::ExportFormat::Text, &written, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QFile f(written);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// A grid window test's own account set, and the goods table loaded into a grid from it.
class GoodsGrid
{
protected:
    uitest::AccountHolder m_db;

    // Four goods lines in a table of the test's own, and `extraRows` more after them.
    void loadGoods(ui::DataGrid &grid, int extraRows = 0)
    {
        gridtest::loadGoods(m_db.conn(), grid, extraRows);
    }
};

} // namespace gridtest
