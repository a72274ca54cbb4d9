#pragma once

// The window path of a ledger: the window shown once on the offscreen platform, then each
// round reads its rows again (reload: the ledger's reads, the grid's rows, footers, column
// widths and the first screen painted), as 期间 does.
#include "core/shared_state.h"
#include "ledgers/forms/query_window.h"
#include "ledgers/period.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace bench {

// Sets the shared parameters a ledger window takes when shown: the period and Param3...
inline void setLedgerParameters(const ledgers::Period &period, const QString &param3,
                                const QString &param4 = {}, const QString &param5 = {})
{
    core::SharedState &s = core::shared();
    s.Param1 = period.startText();
    s.Param2 = period.endText();
    s.Param3 = param3;
    s.Param4 = param4;
    s.Param5 = param5;
    s.Param6.clear();
}

inline void runWindow(benchmark::State &state, ledgers::forms::QueryWindow &window)
{
    window.resize(1000, 700);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window.reload();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(window.grid()->shownRowCount());
    window.hide();
}

// The platform the window benches draw on: offscreen unless QT_QPA_PLATFORM names one.
inline void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bench
