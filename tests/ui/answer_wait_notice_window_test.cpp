#include "support/qt_test_registry.h"

#include "ui/answer_wait_notice.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

QLabel *waitWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("answerWait") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    }
    return nullptr;
}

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
        QVERIFY(!waitWindow());
        ui::answerWaitNotice(QStringLiteral("保存单据"), ui::AnswerWaitShownAfterMs);
        QLabel *shown = waitWindow();
        QVERIFY(shown);
        QCOMPARE(shown->text(),
                 QStringLiteral("正在保存单据，正在等候数据库服务器的回答，请稍候……"));
        ui::answerWaitNotice(QStringLiteral("保存单据"), ui::AnswerWaitShownAfterMs + 250);
        QCOMPARE(waitWindow(), shown);
        ui::answerWaitNotice(QStringLiteral("保存单据"), -1);
        QVERIFY(!waitWindow());
        ui::uninstallAnswerWaitNotice();
        QVERIFY(!waitWindow());
        ui::installAnswerWaitNotice();
    }
};

} // namespace

JXC_QTEST(AnswerWaitNoticeWindowTest)

#include "answer_wait_notice_window_test.moc"
