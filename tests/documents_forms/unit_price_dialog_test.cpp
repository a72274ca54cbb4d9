#include "documents/forms/unit_price_dialog.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using documents::forms::Tnew_danjia_frm;

class UnitPriceDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void discountTypedThenEnterGivesTheNewPrice()
    {
        testsupport::ScriptedPrompts prompts;
        Tnew_danjia_frm dialog;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("单价"));
        QCOMPARE(dialog.RzEdit1()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.RzEdit2()->text(), QStringLiteral("1"));
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("0"));

        dialog.RzEdit1()->setFocus();
        dialog.RzEdit1()->selectAll();
        QTest::keyClicks(dialog.RzEdit1(), QStringLiteral("1a0-0"));
        QCOMPARE(dialog.RzEdit1()->text(), QStringLiteral("100"));  // letters and signs dropped
        QTest::keyClick(dialog.RzEdit1(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.RzEdit2());
        // Editing the old price does not recompute.
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("0"));

        dialog.RzEdit2()->selectAll();
        QTest::keyClicks(dialog.RzEdit2(), QStringLiteral("0.8"));
        // Each key computed from the text before it: "0." x 100 is the last one.
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("0"));
        QTest::keyClick(dialog.RzEdit2(), Qt::Key_Return);
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("80"));
        QCOMPARE(QApplication::focusWidget(), dialog.RzEdit3());
        QTest::keyClick(dialog.RzEdit3(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.RzBitBtn1()));
        QTest::mouseClick(dialog.RzBitBtn1(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newPrice(), QStringLiteral("80"));
        QVERIFY(prompts.entries().isEmpty());
    }

    void aTextThatIsNoNumberShowsTheError()
    {
        testsupport::ScriptedPrompts prompts;
        Tnew_danjia_frm dialog;
        dialog.show();
        dialog.RzEdit1()->setText(QStringLiteral("1.2.3"));
        dialog.RzEdit2()->setFocus();
        QTest::keyClick(dialog.RzEdit2(), Qt::Key_Return);
        QCOMPARE(prompts.lastText(), QStringLiteral("“1.2.3”不是有效的数值。"));
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.RzEdit1()->text(), QStringLiteral("1.2.3"));
    }
};

JXC_QTEST(UnitPriceDialogTest)
#include "unit_price_dialog_test.moc"
