#pragma once

// The window path of a ledger: the window shown once on the offscreen platform, then each
// round reads its rows again (reload: the ledger's reads, the grid's rows, footers, column
// widths and the first screen painted), as 期间 does.
#include "core/shared_state.h"
#include "ledgers/forms/query_window.h"
#include "ledgers/forms/statistics_rows.h"
#include "ledgers/period.h"
#include "ledgers/statistics_table.h"
#include "ui/grid_model.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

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

// A statistics table handed to a grid model as the statistics windows hand it: the model
// reads a value only where a cell is asked for. Counts the rows and columns.
inline void tableIntoGrid(benchmark::State &state, ledgers::StatisticsTable table)
{
    ui::GridModel model;
    auto rows = std::make_unique<ledgers::forms::StatisticsRows>(std::move(table));
    const QStringList fields = rows->fields();
    model.setRows(fields, std::move(rows));
    state.counters["rows"] = double(model.rowCount());
    state.counters["columns"] = double(model.columnCount());
}

// The platform the window benches draw on: offscreen unless QT_QPA_PLATFORM names one.
inline void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace bench
