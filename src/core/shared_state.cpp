#include "core/shared_state.h"

#include "db/db_error.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

namespace core {

namespace {

// How far back the two save-time date limits lie: no column holds them, so documents
// are only refused when dated more than about a century ago.
constexpr qint64 DateLimitDays = 40000;

QVariant column(const QSqlRecord &record, const QString &name)
{
    const int index = record.indexOf(name); // field names compare without regard to case
    if (index < 0)
        throw db::DbError(QStringLiteral("帐套的系统设置（表 xtpz）缺少列 %1。").arg(name));
    return record.value(index);
}

QString text(const QSqlRecord &record, const QString &name)
{
    const QVariant v = column(record, name);
    return v.isNull() ? QString() : v.toString();
}

// A NULL number reads as `ifNull`; a value that is no number stops the load.
double number(const QSqlRecord &record, const QString &name, double ifNull)
{
    const QVariant v = column(record, name);
    if (v.isNull())
        return ifNull;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("帐套的系统设置（表 xtpz）中列 %1 不是数字。").arg(name));
    return d;
}

bool flag(const QSqlRecord &record, const QString &name)
{
    // A NULL switch is off. Flags arrive as 0/1 integers from SQLite and as booleans
    // from PostgreSQL.
    const QVariant v = column(record, name);
    if (v.isNull())
        return false;
    bool ok = false;
    const int i = v.toInt(&ok);
    if (ok)
        return i != 0;
    return v.toBool();
}

} // namespace

SharedState::SharedState(const QDate &today)
{
    presetPeriod(today);
}

void SharedState::presetPeriod(const QDate &today)
{
    Param1 = formatShortDate(today.addDays(-30));
    Param2 = formatShortDate(today);
}

void SharedState::loadConfig(const QSqlRecord &xtpz, const QDate &today)
{
    // Read everything first, so that a bad row leaves the previous configuration whole
    // instead of half replaced.
    const QString costMethod = text(xtpz, QStringLiteral("CBHSFF"));
    const double taxRate = number(xtpz, QStringLiteral("sll"), 0.0);
    // A NULL price-decimals setting keeps the price format in use.
    const double djxs = number(xtpz, QStringLiteral("DJXS"), -1.0);
    const QString companyName = text(xtpz, QStringLiteral("DWQC"));
    const QString companyPhone = text(xtpz, QStringLiteral("DH"));
    const QString companyAddress = text(xtpz, QStringLiteral("DZ"));
    const QString companyTaxNo = text(xtpz, QStringLiteral("SWDJH"));
    const QString companyBank = text(xtpz, QStringLiteral("KHH"));
    const QString companyPostcode = text(xtpz, QStringLiteral("YB"));
    bool kg[9];
    for (int i = 0; i < 9; ++i)
        kg[i] = flag(xtpz, QStringLiteral("KG%1").arg(i + 1));

    DefaultCostMethod = costMethod;
    DefaultTaxRate = taxRate;
    // Only a whole number 0..6 names a price format; anything else keeps the old one.
    if (djxs >= 0 && djxs <= 6 && djxs == std::floor(djxs)) {
        const QString format = priceFormatForDecimals(static_cast<int>(djxs));
        if (!format.isEmpty())
            PriceFormat = format;
    }
    CompanyName = companyName;
    CompanyPhone = companyPhone;
    CompanyAddress = companyAddress;
    CompanyTaxNo = companyTaxNo;
    CompanyBank = companyBank;
    CompanyPostcode = companyPostcode;
    PurchasePriceFromGoods = kg[0];
    SalesPriceFromGoods = kg[1];
    SalesPriceUpdatesGoods = kg[2];
    WarnBelowMinPrice = kg[3];
    ShowStockInPicker = kg[4];
    ShowBalanceInPicker = kg[5];
    HandlerRequired = kg[6];
    DeptRequired = kg[7];
    ShowBatchCostOnSale = kg[8];
    AllowNegativeStock = true;
    OpenAccountDate = today.addDays(-DateLimitDays);
    LastCloseDate = OpenAccountDate;
}

SharedState &shared()
{
    static SharedState state;
    return state;
}

QString priceFormatForDecimals(int djxs)
{
    if (djxs < 0 || djxs > 6)
        return {};
    if (djxs == 0)
        return QStringLiteral("0");
    return QStringLiteral("0.") + QString(djxs, QLatin1Char('#'));
}

} // namespace core
