#pragma once

#include "db/connection.h"
#include "documents/document_service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <random>

namespace testsupport {

// A shop for saving many documents: warehouse CK001, customer CT001 with a credit limit
// no sale reaches, cash account YH001, goods SP01..SP09 costed by moving average and SB01
// costed by batch (batch P1 of DrillBatchDate), each with StockPerGoods in CK001 at 2.5.
// Used by the crash and concurrency tests and by the benchmarks.
constexpr double StockPerGoods = 1e6;
inline const QDate DrillDate{2024, 3, 5};
inline const QDate DrillBatchDate{2024, 1, 10};

void stockDrillShop(db::Connection &conn);
documents::DocumentSettings drillSettings();

// A checked document of `djlx` (4 sale, 5 sales return) for CT001 from CK001 with `lines`
// lines of 1 each at 4 (the last of ten lines is the batch goods), `paid` of it paid
// into YH001. Throws when the check refuses.
documents::Document drillDocument(documents::DocumentService &service, int djlx, int lines,
                                  double paid);

// What a save drill left behind that should not be there: SQLite's own integrity check,
// the invariant checker, and goods quantities that the saved sales and returns do not
// explain. Empty when all is well.
QStringList drillDamage(db::Connection &conn);

// Saves sales, returns and reversals of the sales on `conn` until the process is killed,
// calling `saved` after each committed save. Throws on the first save that fails.
[[noreturn]] void saveForever(db::Connection &conn, const std::function<void()> &saved);

struct CrashRun
{
    int kills = 0;
    long long acknowledged = 0;  // saves the killed processes reported committed
    QStringList damage;          // what the first damaged reopening found, with its kill
};

// Forks a child that opens the account set through `open` and saves forever; kills it
// with SIGKILL after a random pause, reopens the set through `open` and looks for damage;
// `kills` times. Stops at the first damage. Every save a child reported as committed must
// still be there after the kill.
CrashRun crashDrill(const std::function<std::unique_ptr<db::Connection>()> &open, int kills,
                    std::mt19937 &random);

} // namespace testsupport
