#include "sales_window_support.h"
#include "support/account_fixture.h"

#include "core/bill_forms.h"
#include "core/document_types.h"
#include "core/window_registry.h"
#include "documents/document_service.h"
#include "documents/forms/header_code_edit.h"
#include "documents/forms/save_failure_text.h"
#include "documents/line_arithmetic.h"
#include "documents/forms/line_grid_view.h"
#include "documents/forms/sales_return_window.h"
#include "documents/forms/trade_document_window.h"
#include "ui/date_box.h"
#include "masterdata/forms/number_box.h"
#include "support/qt_test_registry.h"
#include "ui/answer_wait_notice.h"
#include "ui/grid_footer.h"
#include "support/answer_cutter.h"
#include "support/answered_boxes.h"
#include "support/limits_change.h"
#include "support/own_server.h"
#include "support/scripted_prompts.h"
#include "../ui/window_test_support.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <chrono>
#include <functional>

using documents::forms::DocumentFrame;
using documents::forms::FrameDialogs;
using documents::forms::HeaderSlot;
using documents::forms::Txsd;
using documents::forms::Txsthd;
using salestest::enter;
using salestest::focused;
using salestest::type;

using salestest::number;
using salestest::refusingDialogs;
using salestest::showActive;

namespace {

// Presses 保存 of `w`, answering its question Yes: the operator is told `told` last. A save
// that failed leaves the sale as it was typed.
void pressSave(testsupport::ScriptedPrompts &prompts, Txsd &w, const QString &told)
{
    prompts.clear();
    prompts.answer(true);
    w.button(QStringLiteral("save"))->click();
    QCOMPARE(prompts.lastText(), told);
    if (told != documents::SaveQuestion) {
        QCOMPARE(w.document().lines[0].spbm, QStringLiteral("SP01"));
        QCOMPARE(w.headerEdit(HeaderSlot::Partner)->code(), QStringLiteral("CT001"));
    }
}

// A new sale window on an account set of a server of the test's own, a sale of 3 SP01 to
// CT001 typed in.
struct ServerAway
{
    db::Connection &conn;
    testsupport::AccountSet &set;
    testsupport::OwnServer &server;
    testsupport::ScriptedPrompts &prompts;
    Txsd &w;
    QStringList &shown;
    // The proxy every connection of the set goes through, when the test asked for one.
    testsupport::AnswerCutter *cutter = nullptr;
};

// Runs `run` on a typed sale in a window on an account set of a server of the test's own
// (of `durability`), reached through an AnswerCutter when `throughProxy`. PostgreSQL only.
void typedSaleOnOwnServer(testsupport::OwnServer::Durability durability,
                          const std::function<void(ServerAway &)> &run,
                          bool throughProxy = false)
{
    QString skip;
    std::unique_ptr<testsupport::OwnServer> own;
    std::unique_ptr<testsupport::OwnServerBehindCutter> behind;
    if (throughProxy) {
        behind = testsupport::ownServerBehindCutter(&skip);
        if (!behind)
            QSKIP(qPrintable(skip));
    } else {
        own = testsupport::ownServerForTheTests(&skip, durability);
        if (!own)
            QSKIP(qPrintable(skip));
    }
    testsupport::OwnServer &server = behind ? *behind->server : *own;
    OPEN_SALES_SET(conn)
    testsupport::ScriptedPrompts prompts;
    QStringList shown;
    salestest::openDocument(1, 4);
    Txsd w(conn);
    w.setDialogs(refusingDialogs(&shown));
    QVERIFY(showActive(w));
    w.headerEdit(HeaderSlot::Partner)->setCode(QStringLiteral("CT001"));
    w.grid()->setFocus();
    type(QStringLiteral("SP01"));
    enter();
    type(QStringLiteral("3"));
    enter();
    ServerAway a{conn, *connHolder, server, prompts, w, shown,
                 behind ? behind->cutter.get() : nullptr};
    run(a);
}

// The typed sale saved with its COMMIT's answer lost as the server went away, the quantity
// corrected from 3 to 5, the server started again and 保存 pressed: the operator is told
// that the earlier save stands and the correction was not saved.
void correctAfterACutSave(ServerAway &a)
{
    const QString typedNumber = a.w.numberEdit()->text();
    auto other = a.set.openAnother();
    bool cut = false;
    testsupport::loseCommitAnswer(a.conn, *other, &cut, [&] { return a.server.stop(); });
    pressSave(a.prompts, a.w, documents::UnsettledSaveMessage);
    a.conn.setCommitHook({});
    QVERIFY(cut);
    auto *m = a.w.lineModel();
    QVERIFY(m->setData(m->index(0, m->columnOf(QStringLiteral("sl"))), 5));
    QCOMPARE(a.w.document().lines[0].sl, 5.0);
    QVERIFY2(a.server.start(), qPrintable(a.server.why()));
    pressSave(a.prompts, a.w, documents::EarlierSaveKeptMessage.arg(typedNumber));
}

// Runs `away` on a typed sale (it stops the server and presses 保存), starts the server
// again and checks that 保存 then saves the sale, under the number it showed, once, and
// that the window goes on to a new sale. PostgreSQL only.
void saleOnOwnServer(const std::function<void(ServerAway &)> &away)
{
    typedSaleOnOwnServer(testsupport::OwnServer::Durability::Fast, [&](ServerAway &a) {
        const QString typedNumber = a.w.numberEdit()->text();
        away(a);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(a.server.start(), qPrintable(a.server.why()));
        pressSave(a.prompts, a.w, documents::SaveQuestion);
        QCOMPARE(a.prompts.texts(), QStringList{documents::SaveQuestion});
        QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);
        QCOMPARE(number(a.conn, "SELECT count(*) FROM xsd"), 1.0);
        QCOMPARE(a.conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(), typedNumber);
        QCOMPARE(number(a.conn, "SELECT sl FROM sptz WHERE spbm = 'SP01' AND ckbm = 'CK001'"),
                 97.0);
        QVERIFY(a.w.document().lines.at(0).isBlank());
        QVERIFY(a.shown.isEmpty());
    });
}
} // namespace

class SalesSaveRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 保存 while the server is away tells that nothing was saved and keeps the sale as typed,
    // however often it is pressed; once the server is back the same 保存 saves it, once.
    void saveFailedWhileTheServerWasAwaySavesOnceItIsBack()
    {
        saleOnOwnServer([&](ServerAway &a) {
            const QString typedNumber = a.w.numberEdit()->text();
            QVERIFY(a.server.stop());
            for (int again = 0; again < 2; ++again) {
                // Nothing saved, for the lost connection, which is named.
                pressSave(a.prompts, a.w, documents::forms::NotSavedConnectionLostMessage);
                QCOMPARE(a.w.document().lines[0].sl, 3.0);
                QCOMPARE(a.w.numberEdit()->text(), typedNumber);
            }
        });
    }

    // 保存 whose COMMIT reached the server just before the server stopped tells that it cannot
    // be known whether the sale was saved and keeps it; pressed again once the server is
    // back, it finds the sale saved and saves nothing twice.
    void saveCutAtItsCommitIsNotSavedTwice()
    {
        saleOnOwnServer([&](ServerAway &a) {
            auto other = a.set.openAnother();
            bool cut = false;
            a.conn.setCommitHook([&](db::Connection::CommitStage stage) {
                if (stage != db::Connection::CommitStage::AfterSend || cut)
                    return;
                cut = true;
                QVERIFY(testsupport::waitUntilCommitted(*other, a.conn.saveMark()));
                testsupport::cutClientConnection(a.conn);
                QVERIFY(a.server.stop());
            });
            for (int again = 0; again < 2; ++again)
                pressSave(a.prompts, a.w, documents::UnsettledSaveMessage);
            a.conn.setCommitHook({});
            QVERIFY(cut);
        });
    }

    // 保存 at the moment the server crashes (the window's server process killed, or the whole
    // server stopped at once, before or right after the COMMIT is sent), other transactions
    // after: the window never moves on
    // to a new sale for a sale that is not in the books. Saved, it is there once; told not
    // saved, the sale stays and the next 保存 saves it once.
    void saveCutByACrashIsNeverTakenForSaved()
    {
        for (const testsupport::CommitCrash &crash : testsupport::CommitCrashes) {
            typedSaleOnOwnServer(testsupport::OwnServer::Durability::Durable, [&](ServerAway &a) {
                bool crashed = false;
                testsupport::crashAtCommit(a.conn, a.server, crash, &crashed);
                a.prompts.clear();
                a.prompts.answer(true);
                a.w.button(QStringLiteral("save"))->click();
                a.conn.setCommitHook({});
                QVERIFY2(crashed, crash.name);
                {
                    auto other = a.set.openAnother();
                    for (int i = 0; i < 5; ++i) {
                        other->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES (?, ?)"),
                                       {QStringLiteral("CKX%1").arg(i), QStringLiteral("仓")});
                    }
                }
                if (!a.w.document().lines.at(0).isBlank()) {
                    QVERIFY(a.prompts.lastText() != documents::SaveQuestion);
                    pressSave(a.prompts, a.w, documents::SaveQuestion);
                }
                QVERIFY2(a.w.document().lines.at(0).isBlank(), crash.name);
                QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);
                QCOMPARE(number(a.conn, "SELECT sum(sl) FROM xsd"), 3.0);
                QCOMPARE(number(a.conn, "SELECT sl FROM sptz WHERE spbm = 'SP01' AND ckbm = 'CK001'"),
                         97.0);
            });
        }
    }

    // 保存 whose COMMIT was answered, the network dropping right after it and refusing new
    // connections for a while: the window cannot make the next document, tells that the
    // sale is saved under its number and leaves it; 保存 again and leaving the window with
    // 是 store nothing more.
    void saleAnsweredThenCutOffIsNeverSavedAgain()
    {
        typedSaleOnOwnServer(
            testsupport::OwnServer::Durability::Fast,
            [&](ServerAway &a) {
                const QString typedNumber = a.w.numberEdit()->text();
                // Armed with the save's own mark, which only its COMMIT's round trip carries.
                bool armed = false;
                a.conn.setCommitHook([&](db::Connection::CommitStage stage) {
                    if (stage != db::Connection::CommitStage::BeforeSend || armed)
                        return;
                    armed = true;
                    a.cutter->dropAfterAnswerTo(a.conn.saveMark().token.toUtf8(),
                                                std::chrono::seconds(3));
                });
                a.prompts.clear();
                a.prompts.answer(true);
                a.w.button(QStringLiteral("save"))->click();
                a.conn.setCommitHook({});
                QVERIFY(a.cutter->hasCut());
                const QString told = documents::forms::SavedButNotAfterMessage.arg(
                    typedNumber, documents::forms::NewDocumentStep, QString());
                QVERIFY2(a.prompts.lastText().startsWith(told), qPrintable(a.prompts.lastText()));
                // The window has left the sale: nothing of it is there to save again.
                QVERIFY(a.w.document().lines.at(0).isBlank());
                QVERIFY(a.w.numberEdit()->text() != typedNumber);

                a.prompts.clear();
                a.prompts.answer(true);
                a.w.button(QStringLiteral("save"))->click();
                a.prompts.clear();
                a.prompts.answer(true);
                a.prompts.answer(true);
                a.w.button(QStringLiteral("exit"))->click();
                QVERIFY(!a.w.isVisible());
                QCOMPARE(testsupport::scalarOnceReachable(a.conn, QStringLiteral("SELECT count(*) FROM prindx"))
                             .toInt(),
                         1);
                QCOMPARE(a.conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(),
                         typedNumber);
                QCOMPARE(number(a.conn, "SELECT sl FROM sptz WHERE spbm = 'SP01' AND ckbm = 'CK001'"),
                         97.0);
            },
            true);
    }

    // 保存 whose COMMIT's answer is held back on its way, the connection left open and
    // silent: after a moment a wait window says what waits, the program's events are served
    // meanwhile, and past the answer limit the save gives the connection up and is settled by
    // its mark: saved once, under its number, and the window goes on to a new sale.
    void saveWhoseAnswerIsHeldBackShowsItsWaitAndIsSettled()
    {
        typedSaleOnOwnServer(
            testsupport::OwnServer::Durability::Fast,
            [&](ServerAway &a) {
                const QString typedNumber = a.w.numberEdit()->text();
                testsupport::LimitsChange limits(
                    [](db::ServerLimits &l) { l.saveAnswerWaitMs = 3000; });
                bool armed = false;
                a.conn.setCommitHook([&](db::Connection::CommitStage stage) {
                    if (stage != db::Connection::CommitStage::BeforeSend || armed)
                        return;
                    armed = true;
                    a.cutter->holdAnswerTo(a.conn.saveMark().token.toUtf8());
                });
                // What the screen shows while the save waits, looked at by a timer of the
                // program's own.
                QStringList waitTexts;
                bool saleShown = true;
                // A box asked for meanwhile (a cut write's report) waits for the save's end:
                // opened inside the wait it would hold the save.
                const QString report = QStringLiteral("那次改动已经保存，不要再做一次。");
                bool reported = false;
                QStringList toldDuringTheWait;
                QTimer look;
                look.setInterval(100);
                QObject::connect(&look, &QTimer::timeout, [&] {
                    const QLabel *label = ui::answerWaitWindow();
                    if (label && !waitTexts.contains(label->text()))
                        waitTexts << label->text();
                    saleShown = saleShown && a.w.isVisible();
                    if (!waitTexts.isEmpty()) {
                        if (!reported)
                            ui::tellOutsideAnswerWaits(report);
                        reported = true;
                        toldDuringTheWait = a.prompts.texts();
                    }
                });
                look.start();
                a.prompts.clear();
                a.prompts.answer(true);
                a.w.button(QStringLiteral("save"))->click();
                look.stop();
                a.conn.setCommitHook({});
                QVERIFY(a.cutter->hasCut());
                QCOMPARE(waitTexts, QStringList{ui::answerWaitText(QStringLiteral("保存单据"))});
                QVERIFY(saleShown);
                QVERIFY(!ui::answerWaitWindow());
                QCOMPARE(a.prompts.texts(), QStringList{documents::SaveQuestion});
                QVERIFY(reported);
                QCOMPARE(toldDuringTheWait, QStringList{documents::SaveQuestion});
                QTRY_COMPARE(a.prompts.texts(), (QStringList{documents::SaveQuestion, report}));
                QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);
                QCOMPARE(a.conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(),
                         typedNumber);
                QCOMPARE(number(a.conn, "SELECT sl FROM sptz WHERE spbm = 'SP01' AND ckbm = 'CK001'"),
                         97.0);
                QVERIFY(a.w.document().lines.at(0).isBlank());
                QVERIFY(a.shown.isEmpty());
            },
            true);
    }

    // 保存 cut at its COMMIT while the server went away, the quantity corrected from 3 to 5,
    // 保存 again once the server is back: the sale saved is the first one, under its number,
    // and the operator is told that the correction was not saved; the window shows that sale
    // again as stored. Saving it once more (确认保存 yes) adds a second sale only on a yes to
    // a question of its own, and leaving with 是 and no to that question stores nothing.
    void correctionAfterACutSaveIsNeverASecondSaleUnasked()
    {
        typedSaleOnOwnServer(testsupport::OwnServer::Durability::Fast, [&](ServerAway &a) {
            const QString typedNumber = a.w.numberEdit()->text();
            correctAfterACutSave(a);
            if (QTest::currentTestFailed())
                return;
            // The stored sale is back on screen, under its number.
            QCOMPARE(a.w.document().lines[0].sl, 3.0);
            QCOMPARE(a.w.numberEdit()->text(), typedNumber);
            QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);
            QCOMPARE(a.conn.scalar(QStringLiteral("SELECT djbh FROM prindx")).toString(),
                     typedNumber);
            QCOMPARE(number(a.conn, "SELECT sum(sl) FROM xsd"), 3.0);

            const QString second = documents::forms::SecondDocumentQuestion.arg(typedNumber);
            a.prompts.clear();
            a.prompts.answer(true);
            a.prompts.answer(false);
            a.w.button(QStringLiteral("save"))->click();
            QCOMPARE(a.prompts.texts(), (QStringList{documents::SaveQuestion, second}));
            QCOMPARE(a.w.numberEdit()->text(), typedNumber);
            QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);

            a.prompts.clear();
            a.prompts.answer(true);
            a.prompts.answer(false);
            a.w.button(QStringLiteral("exit"))->click();
            QCOMPARE(a.prompts.texts().size(), 2);
            QCOMPARE(a.prompts.texts().at(1), second);
            QVERIFY(!a.w.isVisible());
            QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 1.0);
            QCOMPARE(number(a.conn, "SELECT sl FROM sptz WHERE spbm = 'SP01' AND ckbm = 'CK001'"),
                     97.0);
            QVERIFY(a.shown.isEmpty());
        });
    }

    // The same, the operator answering yes to the question: the corrected sale is a second
    // one, made by that choice.
    void correctionAfterACutSaveIsASecondSaleOnlyWhenChosen()
    {
        typedSaleOnOwnServer(testsupport::OwnServer::Durability::Fast, [&](ServerAway &a) {
            const QString typedNumber = a.w.numberEdit()->text();
            correctAfterACutSave(a);
            if (QTest::currentTestFailed())
                return;
            auto *m = a.w.lineModel();
            QVERIFY(m->setData(m->index(0, m->columnOf(QStringLiteral("sl"))), 5));

            a.prompts.clear();
            a.prompts.answer(true);
            a.prompts.answer(true);
            a.w.button(QStringLiteral("save"))->click();
            QCOMPARE(a.prompts.texts(),
                     (QStringList{documents::SaveQuestion,
                                  documents::forms::SecondDocumentQuestion.arg(typedNumber)}));
            QCOMPARE(number(a.conn, "SELECT count(*) FROM prindx"), 2.0);
            QCOMPARE(number(a.conn, "SELECT sum(sl) FROM xsd"), 8.0);
            QVERIFY(a.w.document().lines.at(0).isBlank());
            QVERIFY(a.shown.isEmpty());
        });
    }

    // 打开 of a sale that cannot be shown (its lines fail midway, or it is gone) tells why and
    // opens no window, neither as the registry opens it nor shown directly: a blank or half
};

JXC_QTEST(SalesSaveRecoveryTest)
#include "sales_save_recovery_test.moc"
