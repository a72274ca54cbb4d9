// Opens the data exchange window on the till's set, with the sync library's two sets
// taken from the POS settings file.
#include "pos/forms/sync_dialog.h"

#include "core/account_session.h"
#include "core/window_registry.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/db_error.h"
#include "db/failure_text.h"
#include "pos/gbk_ini_file.h"
#include "pos/pos_data_module.h"
#include "pos/pos_settings.h"
#include "pos/exchange/sync_settings.h"

#include <QCoreApplication>

namespace pos {

namespace {

void openSyncDialog()
{
    core::AccountSession &session = core::AccountSession::instance();
    SyncDialogContext context;
    // The till's own connection while the till is open, else the set's.
    PosDataModule *till = posDataModule();
    context.connection = till && till->isOpen() ? &till->connection() : session.connection();
    // The library is code: it is loaded from the program's own folder only, never from
    // the writable folder beside the program that programFolder() may stand for.
    context.libraryFolder = QCoreApplication::applicationDirPath();

    GbkIniFile ini;
    ini.load(posSettingsPath());
    const SyncSettings settings = readSyncSettings(
        [&](const QString &section, const QString &key, const QString &def) {
            return ini.value(section, key, def);
        });
    context.siteId = posSettings().defaults.SiteID;
    context.integrityKey = settings.integrityKey;

    if (settings.centralSet.isEmpty()) {
        context.settingsProblem = QStringLiteral("POS 设置文件中没有设置同步服务器账套, "
                                                 "数据上传不能使用。请系统管理员设置同步服务器账套。");
    } else if (context.connection && session.store()) {
        try {
            const std::unique_ptr<db::Connection> central = session.store()->openSet(settings.centralSet);
            context.librarySettings = syncLibrarySettings(*context.connection, *central,
                                                           context.siteId);
        } catch (const db::DbError &e) {
            // The window's hint line shows what the house says; the driver's words stay out.
            context.settingsProblem = QStringLiteral("无法打开同步服务器账套 \"%1\": %2")
                                          .arg(settings.centralSet,
                                               db::splitFailureMessage(e.message()).said);
        }
    }
    TFrm_Sync dialog(context);
    dialog.exec();
}

} // namespace

} // namespace pos

JXC_REGISTER_WINDOW(TFrm_Sync, [] { pos::openSyncDialog(); })
