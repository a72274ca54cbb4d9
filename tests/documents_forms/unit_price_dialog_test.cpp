#include "documents/forms/unit_price_dialog.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <utility>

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
        // The price follows the old price at once.
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("100"));

        dialog.RzEdit2()->selectAll();
        QTest::keyClicks(dialog.RzEdit2(), QStringLiteral("0.8"));
        // Computed after the last character landed: the price shown is the one returned.
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("80"));
        // Enter in the discount takes the price it gives, as 确定 does.
        QTest::keyClick(dialog.RzEdit2(), Qt::Key_Return);
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("80"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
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
        // 确定 computes once more: the error again, and the dialog stays open.
        QTest::keyClick(dialog.RzBitBtn1(), Qt::Key_Space);
        QCOMPARE(prompts.texts().size(), 2);
        QVERIFY(dialog.isVisible());
    }

    // 确定 pressed right after the last character returns the price of the whole discount;
    // a price typed by hand after the discount is returned as typed.
    void okReturnsThePriceShown()
    {
        testsupport::ScriptedPrompts prompts;
        {
            Tnew_danjia_frm dialog;
            dialog.show();
            dialog.RzEdit1()->setText(QStringLiteral("50"));
            dialog.RzEdit2()->setFocus();
            dialog.RzEdit2()->selectAll();
            QTest::keyClicks(dialog.RzEdit2(), QStringLiteral("0.75"));
            dialog.RzBitBtn1()->setFocus();
            QTest::keyClick(dialog.RzBitBtn1(), Qt::Key_Return);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.newPrice(), QStringLiteral("37.5"));
        }
        Tnew_danjia_frm dialog;
        dialog.show();
        dialog.RzEdit1()->setText(QStringLiteral("50"));
        dialog.RzEdit2()->setText(QStringLiteral("0.5"));
        dialog.RzEdit3()->setFocus();
        dialog.RzEdit3()->selectAll();
        QTest::keyClicks(dialog.RzEdit3(), QStringLiteral("26"));
        QTest::keyClick(dialog.RzEdit3(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newPrice(), QStringLiteral("26"));
        QVERIFY(prompts.entries().isEmpty());
    }

    // As an operator meets it: the box shows 0 and typing 4 replaces it (not "04"); 4 and
    // two Enters, through the discount, take 4; the discount typed over its 1 likewise.
    void typingReplacesTheValueShownAndTwoEntersTakeIt()
    {
        testsupport::ScriptedPrompts prompts;
        for (const auto &[discount, expected] :
             {std::pair<QString, QString>{QString(), QStringLiteral("4")},
              std::pair<QString, QString>{QStringLiteral("0.5"), QStringLiteral("2")}}) {
            Tnew_danjia_frm dialog;
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTRY_COMPARE(dialog.RzEdit1()->selectedText(), QStringLiteral("0"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
            QCOMPARE(dialog.RzEdit1()->text(), QStringLiteral("4"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), dialog.RzEdit2());
            QTRY_COMPARE(dialog.RzEdit2()->selectedText(), QStringLiteral("1"));
            for (const QChar ch : discount)
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.newPrice(), expected);
        }
        QVERIFY(prompts.entries().isEmpty());
    }

    // A caller may start from the line's own price: the new price follows it, and two
    // Enters take it unchanged.
    void startsFromAGivenPrice()
    {
        testsupport::ScriptedPrompts prompts;
        Tnew_danjia_frm dialog;
        dialog.setOldPrice(QStringLiteral("12.5"));
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.RzEdit1()->text(), QStringLiteral("12.5"));
        QCOMPARE(dialog.RzEdit3()->text(), QStringLiteral("12.5"));
        dialog.RzEdit1()->setFocus();
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newPrice(), QStringLiteral("12.5"));
        QVERIFY(prompts.entries().isEmpty());
    }
};

JXC_QTEST(UnitPriceDialogTest)
#include "unit_price_dialog_test.moc"
