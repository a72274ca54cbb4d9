// Opens the cashier window from the main window's command: a new till data module each
// time (held invoices of an earlier opening are gone), the settings file's problems told
// first, the batch picker wired in, and the settings written back when the program ends.
#include "pos/forms/cashier_window.h"

#include "core/prompt_port.h"
#include "core/shared_state.h"
#include "core/window_registry.h"
#include "db/db_error.h"
#include "documents/forms/batch_picker_window.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"

#include <QApplication>

namespace pos {

namespace {

std::optional<PosBatchChoice> pickBatch(db::Connection &conn, const PosBatchRequest &request)
{
    core::SharedState &s = core::shared();
    s.Param1 = request.ckbm;
    s.Param2 = request.spbm;
    s.Param3 = request.mode;
    s.DialogResult = 0;
    documents::forms::Txzpc picker(conn, QApplication::activeWindow());
    picker.exec();
    if (s.DialogResult < 1)
        return std::nullopt;
    return PosBatchChoice{s.Result1, s.Result2.isEmpty() ? QDate() : s.ResultDate,
                          s.ResultFloat};
}

void saveAtProgramEnd()
{
    static bool hooked = false;
    if (hooked || qApp == nullptr)
        return;
    hooked = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        freePosDataModule();
        posSettings().save();
    });
}

void openCashierWindow()
{
    saveAtProgramEnd();
    const QString problem = posSettings().problemMessage();
    if (!problem.isEmpty())
        core::prompts().message(QStringLiteral("提示"), problem, core::PromptPort::Icon::Warning);
    try {
        PosDataModule &dm = recreatePosDataModule();
        dm.engine().setBatchPicker([&dm](const PosBatchRequest &request) {
            return pickBatch(dm.connection(), request);
        });
        {
            TFrm_Main window(dm);
            window.exec();
        }
    } catch (const db::DbError &error) {
        core::prompts().message(QStringLiteral("系统提示"), error.message(),
                                core::PromptPort::Icon::Error);
    }
    // The till's connection goes with its window: nothing holds the set for a closed till
    // (a restore or a delete of the set is not refused for it). Held invoices were told
    // lost on leaving.
    freePosDataModule();
}

} // namespace

} // namespace pos

JXC_REGISTER_WINDOW(TFrm_Main, [] { pos::openCashierWindow(); })
