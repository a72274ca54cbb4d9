#include "core/account_session.h"
#include "core/program_folder.h"
#include "core/window_registry.h"
#include "db/account_set_store.h"
#include "db/connection.h"
#include "db/embedded_store.h"
#include "pos/pos_data_module.h"
#include "support/account_fixture.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// What the till holds of the account set in use: its own connection while its window is
// open, and nothing once it is closed, so that 数据恢复 and 删除 of the set are not refused
// for a till the operator has left.
class TillSetHoldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aClosedTillHoldsNothingOfTheSet()
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            QSKIP("the set's lock is tried on the embedded store");
        QTemporaryDir dir;
        core::setProgramFolder(dir.path());
        core::AccountSession &session = core::AccountSession::instance();
        session.setStore(std::make_unique<db::EmbeddedStore>(core::embeddedDataFolder()));
        const auto reset = qScopeGuard([&session] {
            pos::freePosDataModule();
            session.setStore(nullptr);
            core::setProgramFolder(QString());
        });
        db::AccountSetStore &store = *session.store();
        const QString code = QStringLiteral("T1");
        store.createList();
        store.createDatabase(code);
        store.addToList(code, code);
        session.openSet(code);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("t1.bak"));
        store.backup(*session.connection(), code, file);

        // The till opened by the main window's command, and left: every window over it is
        // closed, its leaving question answered 是.
        testsupport::ScriptedPrompts prompts;
        for (int i = 0; i < 4; ++i)
            prompts.answer(true);
        int closed = 0;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&closed] {
            if (auto *top = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ++closed;
                top->reject();
            }
        });
        closer.start();
        QVERIFY(core::windows().open(QStringLiteral("TFrm_Main")));
        closer.stop();
        QVERIFY(closed > 0);

        // 数据恢复 closes the set and puts the backup in place: nothing else holds the set.
        session.closeSet();
        try {
            store.restore(code, file);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        session.openSet(code);

        // While a till holds the set, the refusal names it.
        pos::recreatePosDataModule(session);
        session.closeSet();
        QString refusal;
        try {
            store.restore(code, file);
        } catch (const db::SetInUseError &e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.contains(QStringLiteral("本程序的“%1”").arg(pos::TillSetUse)),
                 qPrintable(refusal));
        pos::freePosDataModule();
        store.restore(code, file);
    }
};

JXC_QTEST(TillSetHoldTest)

#include "till_set_hold_test.moc"
