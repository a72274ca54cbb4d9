#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include "core/prompt_port.h"
#include "db/db_error.h"
#include "ui/application_setup.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// What the program's application does with an error a window's handler lets through.
class ApplicationErrorsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A button whose work fails on the database: the error is shown in the program's error
    // box, the window stays open, and the next press runs again.
    void anErrorLetThroughIsShownAndTheWindowStays()
    {
        testsupport::ScriptedPrompts prompts;
        QDialog window;
        auto *button = new QPushButton(QStringLiteral("保存"), &window);
        (new QVBoxLayout(&window))->addWidget(button);
        int presses = 0;
        QObject::connect(button, &QPushButton::clicked, [&presses] {
            ++presses;
            throw db::DbError(QStringLiteral("与数据库服务器的连接已断开"));
        });
        window.show();
        button->setFocus();
        // The keys as the program's application delivers them.
        for (int i = 0; i < 2; ++i) {
            ui::Application::deliverShowingErrors([button] {
                QTest::keyClick(button, Qt::Key_Space);
                return true;
            });
        }
        QCOMPARE(presses, 2);
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("与数据库服务器的连接已断开"),
                                               QStringLiteral("与数据库服务器的连接已断开")}));
        QCOMPARE(prompts.entries().first().caption, core::programTitle());
        QVERIFY(window.isVisible());
    }
};

} // namespace

JXC_QTEST(ApplicationErrorsWindowTest)

#include "application_errors_window_test.moc"
