/*
 * Checks how database failures reach the user. With the tests' own server stopped, changing the
 * account set must fail without ever opening the chooser, report one all-Chinese message with the
 * driver's words kept in the details, and keep both the set and the connection in use. With the
 * embedded store, a failure shown through ShowError must write the driver's words to the sjlog
 * table of the open set. Each test installs its store on the AccountSession singleton and clears
 * it on exit through a scope guard, so later tests start with no store.
 */
#include "login_window_support.h"

#include "core/account_session.h"
#include "core/failure_log.h"
#include "core/message_boxes.h"
#include "core/program_folder.h"
#include "core/prompt_port.h"
#include "db/connection.h"
#include "db/embedded_store.h"
#include "db/failure_text.h"
#include "db/server_store.h"
#include "support/account_fixture.h"
#include "support/answered_boxes.h"
#include "support/own_server.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "system/forms/account_set_chooser.h"
#include "system/forms/account_set_commands.h"

#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// What the clerk reads when the database fails: Chinese that says what to do, the driver's
// own words apart from it (the box's details, the operation log); 更换帐套 while the server
// is away keeps the set in use.
class ServerAwayWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aChangeOfSetWithTheServerAwayKeepsTheSetInUse()
    {
        QString skip;
        const std::unique_ptr<testsupport::OwnServer> own
            = testsupport::ownServerForTheTests(&skip);
        if (!own)
            QSKIP(qPrintable(skip));
        core::AccountSession &session = core::AccountSession::instance();
        session.setStore(std::make_unique<db::ServerStore>(own->params(),
                                                           QStringLiteral("jxc_master"),
                                                           QStringLiteral("jxc_")));
        // The guard clears the singleton's store even when a failed check returns early.
        const auto reset = qScopeGuard([&session] { session.setStore(nullptr); });
        db::AccountSetStore &store = *session.store();
        const QString code = QStringLiteral("T1");
        store.createList();
        store.createDatabase(code);
        store.addToList(code, code);
        session.openSet(code);
        db::Connection *inUse = session.connection();

        testsupport::ScriptedPrompts prompts;
        // A chooser shown over an unreachable server is noted and left.
        QStringList shown;
        // Polls every 20 ms for a modal dialog, recording its title and rejecting it, so an
        // unexpected chooser cannot block the test; an empty list afterwards proves none appeared.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, [&shown] {
            if (auto *top = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown << top->windowTitle();
                top->reject();
            }
        });
        watch.start();

        // The server is stopped only after the set was opened, so the session holds a live
        // connection to a server that is gone.
        QVERIFY2(own->stop(), qPrintable(own->why()));
        QVERIFY(!core::forms::changeAccountSet());
        watch.stop();
        QCOMPARE(shown, QStringList());
        QCOMPARE(prompts.entries().size(), 1);
        const testsupport::ScriptedPrompts::Entry &told = prompts.entries().first();
        QCOMPARE(told.text, core::forms::SetNotChangedMessage + QLatin1Char('\n')
                                + db::failureSentence(db::FailureKind::ServerGone,
                                                      db::Backend::Postgres));
        // No Latin letter may appear in the shown text, which keeps the driver's English words out
        // of it.
        QVERIFY2(!told.text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(told.text));
        // The driver's own words are carried in the details instead.
        QVERIFY(!told.details.isEmpty());
        QCOMPARE(session.connectionCode(), code);
        QCOMPARE(session.connection(), inUse);

        // Once the server is back the set in use works on, on the same connection.
        QVERIFY2(own->start(), qPrintable(own->why()));
        // A query on the very same connection works once the server is back, so the connection was
        // kept rather than replaced.
        QCOMPARE(session.connection()->scalar(QStringLiteral("SELECT count(*) FROM ztxx")).toInt(),
                 1);
    }

    // The driver's words of a failure shown in the program's real box go to the operation
    // log of the set in use, for the administrator; the box's text is the house's sentence.
    void theDriversWordsOfAFailureShownGoToTheOperationLog()
    {
        if (testsupport::testBackend() != db::Backend::Sqlite)
            QSKIP("tried on the embedded store");
        QTemporaryDir dir;
        core::setProgramFolder(dir.path());
        core::AccountSession &session = core::AccountSession::instance();
        session.setStore(std::make_unique<db::EmbeddedStore>(core::embeddedDataFolder()));
        // With LogFailureDetails installed as the recorder, ShowError passes the driver's words on
        // to the operation log.
        core::setFailureRecorder(core::LogFailureDetails);
        const auto reset = qScopeGuard([&session] {
            core::setFailureRecorder(nullptr);
            session.setStore(nullptr);
            core::setProgramFolder(QString());
        });
        const QString code = QStringLiteral("T1");
        session.store()->createList();
        session.store()->createDatabase(code);
        session.store()->addToList(code, code);
        session.openSet(code);

        const QString driver = QStringLiteral(
            "connection to server at \"10.0.0.9\", port 5432 failed: Connection refused");
        const db::DbError failure = db::databaseFailure(db::Backend::Postgres, driver);
        {
            // The box is answered with Enter inside this block, so ShowError returns before the
            // checks and the answerer is gone afterwards.
            testsupport::AnsweredBoxes boxes(testsupport::AnsweredBoxes::Answer::Enter);
            core::ShowError(failure);
        }
        QCOMPARE(db::splitFailureMessage(failure.message()).said,
                 db::failureSentence(db::FailureKind::ServerGone, db::Backend::Postgres));
        // The newest sjlog row holds the prefix followed by the driver's words, cut to
        // OperationLogTitleLength characters.
        QCOMPARE(session.connection()
                     ->scalar(QStringLiteral("SELECT title FROM sjlog ORDER BY id DESC"))
                     .toString(),
                 (QStringLiteral("数据库出错：") + driver).left(core::OperationLogTitleLength));
    }
};

JXC_QTEST(ServerAwayWindowsTest)

#include "server_away_windows_test.moc"
