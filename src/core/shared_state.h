#pragma once

#include "core/formats.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <array>

class QSqlRecord;

namespace core {

// A print hands over at most this many caller variables.
constexpr int PrintVarCapacity = 31;

// One goods row as the goods lookup found it. NULL texts read as empty.
struct GoodsRecord
{
    QString GoodsCode;                       // spbm
    QString GoodsName;                       // spmc
    QString GoodsSpec;                       // spgg
    QString GoodsModel;                      // spxh
    QString GoodsOrigin;                     // spcd
    QString GoodsUnit;                       // jbdw
    double GoodsLastCost = 0;                // zxjj
    double GoodsCostPrice = 0;               // cbjj
    std::array<double, 3> GoodsPresetPrices{}; // ysj1, ysj2, ysj3
    double GoodsRetailPrice = 0;             // lsj
    QString GoodsCostMethod;                 // cbsf
    double GoodsStockQty = 0;                // kcsl
    double GoodsStockAmount = 0;             // kcje
    double GoodsMinPrice = 0;                // zdsj
};

// The process-wide state that windows share: an opener writes the mode, id and
// parameters, shows a window modally and reads the results back after it closes.
// It also holds the login state, the system configuration of the open account set,
// the goods record of the last successful goods lookup and the print hand-off.
//
// A plain object on purpose: business logic takes explicit arguments and never reads
// this; only windows (and the start-up and login code) read and write it.
// Strings start empty, numbers 0, switches false (AllowNegativeStock true) and dates
// null (no date).
class SharedState
{
public:
    // Sets every value to its start-up default, as at program start
    // (Param1/Param2 preset from `today`, see presetPeriod()).
    explicit SharedState(const QDate &today = QDate::currentDate());

    // Param1 := today - 30 days and Param2 := today, both in the short date format
    // ShortDateFormat ("yyyy-MM-dd", formats.h): the default period of the first date
    // dialogs.
    void presetPeriod(const QDate &today);

    // Fills the configuration from the one row of table `xtpz`: company texts, default
    // cost method and tax rate, PriceFormat from DJXS (a value outside 0..6 keeps the
    // previous format), the switches KG1..KG9, AllowNegativeStock := true, and both
    // date limits := today - 40000 days. A NULL tax rate reads as 0, a NULL switch as off
    // and a NULL DJXS keeps the price format. Throws db::DbError, changing nothing, when a
    // column is missing or `sll` or `DJXS` holds no number.
    void loadConfig(const QSqlRecord &xtpz, const QDate &today = QDate::currentDate());

    // ---- login state ----
    QString ConnectBase;        // server connection text without the database name
    QString LoginResult;        // "1" or "0": how the last connection/login dialog ended
    QString AccountSetCode;     // code of the open account set (also its database name)
    QString AccountSetName;
    int OperatorId = 0;         // czyxx.id of the logged-in operator (1 has every right)
    QString OperatorName;
    QDate BusinessDate;         // working date chosen at login

    // ---- configuration (written only by loadConfig) ----
    QDate OpenAccountDate;      // documents dated earlier are refused
    QDate LastCloseDate;        // documents dated earlier are refused
    QString CompanyName;        // DWQC
    QString CompanyPhone;       // DH
    QString CompanyAddress;     // DZ
    QString CompanyTaxNo;       // SWDJH
    QString CompanyBank;        // KHH
    QString CompanyPostcode;    // YB
    QString DefaultCostMethod;  // CBHSFF: "加权平均法" or "指定批次法"
    QString PriceFormat;        // from DJXS: "0", "0.#" ... "0.######"
    double DefaultTaxRate = 0;  // sll, percent
    bool PurchasePriceFromGoods = false; // KG1
    bool SalesPriceFromGoods = false;    // KG2
    bool SalesPriceUpdatesGoods = false; // KG3
    bool WarnBelowMinPrice = false;      // KG4
    bool ShowStockInPicker = false;      // KG5
    bool ShowBalanceInPicker = false;    // KG6
    bool HandlerRequired = false;        // KG7
    bool DeptRequired = false;           // KG8
    bool ShowBatchCostOnSale = false;    // KG9
    bool AllowNegativeStock = true;      // KG10 is not read: negative stock is always allowed

    // ---- opening protocol (set by the opener just before it shows a window) ----
    int OpenMode = 0;           // document windows: 1 new, 2 saved (reversal allowed), 3 view
    int ReportKind = 0;         // 1 purchase side, 2 sales side
    qint64 OpenId = 0;          // prindx / prindxdd id; also the highest id of GetBillIdRange
    QString Param1;
    QString Param2;
    QString Param3;
    QString Param4;
    QString Param5;
    QString Param6;
    QString Param7;
    QString Param8;             // document type as text for the one-type document list
    // Set by an opener that hands a period in Param1/Param2 which the window must show
    // (a drill-down from a statement) rather than its own default period; the window
    // that reads it clears it.
    bool PeriodHandOff = false;
    QString DefaultGroupCode;   // region or goods category preselected for a new record

    // ---- results (set by the window before it closes) ----
    int DialogResult = 0;       // 0 cancelled, above 0 accepted
    QString Result1;
    QString Result2;
    QString Result3;
    QString Result4;
    QString Result5;
    QString Result6;
    QString Result7;
    QDate ResultDate;           // production date of the chosen batch
    int ResultInt = 0;
    int ResultInt2 = 0;
    double ResultFloat = 0;
    double ResultFloat2 = 0;
    QString RefreshKey;         // "hc", or the code a master editor saved; empty: no reload
    qint64 MinBillId = 0;       // lowest id of a period from GetBillIdRange

    // ---- goods record (written only by a goods lookup that finds exactly one row) ----
    GoodsRecord Goods;

    // ---- print hand-off to the shared print dialog ----
    QString PrintFormKey;       // report.form of the templates to offer
    int PrintVarCount = 0;      // entries 0 .. PrintVarCount-1 are used
    std::array<QString, PrintVarCapacity> PrintVarNames;
    std::array<QString, PrintVarCapacity> PrintVarValues;
};

// The one instance of the process.
SharedState &shared();

// PriceFormat for a DJXS value: 0 gives "0", 1 "0.#" ... 6 "0.######"; any other
// value gives an empty text (the caller then keeps the format it had).
QString priceFormatForDecimals(int djxs);

} // namespace core
