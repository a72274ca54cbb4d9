#include "support/qt_test_registry.h"

#include "ui/answer_wait_notice.h"

#include <QLabel>
#include <QTest>

namespace {

// The window a person sees while a save waits for the server's answer.
class AnswerWaitNoticeWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A short wait goes unseen; a longer one names what waits, painted while it waits, and
    // the window goes with the wait.
    void aLongWaitIsShownWithTheOperationsName()
    {
        ui::installAnswerWaitNotice();
        ui::answerWaitNotice(QStringLiteral("保存单据"), 250);
        QVERIFY(!ui::answerWaitWindow());
        ui::answerWaitNotice(QStringLiteral("保存单据"), ui::AnswerWaitShownAfterMs);
        QLabel *shown = ui::answerWaitWindow();
        QVERIFY(shown);
        QCOMPARE(shown->text(),
                 QStringLiteral("正在保存单据，正在等候数据库服务器的回答，请稍候……"));
        ui::answerWaitNotice(QStringLiteral("保存单据"), ui::AnswerWaitShownAfterMs + 250);
        QCOMPARE(ui::answerWaitWindow(), shown);
        ui::answerWaitNotice(QStringLiteral("保存单据"), -1);
        QVERIFY(!ui::answerWaitWindow());
        ui::uninstallAnswerWaitNotice();
        QVERIFY(!ui::answerWaitWindow());
        ui::installAnswerWaitNotice();
    }
};

} // namespace

JXC_QTEST(AnswerWaitNoticeWindowTest)

#include "answer_wait_notice_window_test.moc"
