#pragma once

// What the till window's tests share: a set with goods in stock, a till over it, and the
// keys a cashier presses.

#include "pos/forms/cashier_window.h"
#include "pos/forms/checkout_dialog.h"
#include "pos/forms/held_invoice_picker.h"
#include "pos/forms/pos_options_dialog.h"

#include "core/balance_postings.h"
#include "core/window_registry.h"
#include "db/connection.h"
#include "documents/document_service.h"
#include "documents/invariant_checker.h"
#include "pos/exchange/pos_data_file.h"
#include "pos/pos_data_module.h"
#include "pos/pos_sale_engine.h"
#include "pos/pos_settings.h"
#include "pos/raw_output.h"
#include "pos/till_start_check.h"
#include "support/account_fixture.h"
#include "support/own_server.h"
#include "ui/data_grid.h"
#include "ui/grid_model.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"
#include "support/till_file.h"

#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace tilltest {

inline const QDate Today{2026, 12, 12};

// An account set with the till's warehouse, account, customer and handler and three goods
// in stock: A (barcode 690001, 12.50, 10 in stock), B (690002, 3.3333, 5) and C (690003,
// 12.37, 5).
inline std::unique_ptr<testsupport::AccountSet> openTillSet()
{
    if (!testsupport::testBackendAvailable())
        return nullptr;
    auto set = std::make_unique<testsupport::AccountSet>();
    db::Connection &c = set->conn();
    for (const char *sql : {
             "INSERT INTO ckbm (ckbm, ckmc) VALUES ('CK001', '门店')",
             "INSERT INTO wldwbm (dwbm, dwmc) VALUES ('CT00001', '零售客户')",
             "INSERT INTO xjyhbm (bm, mc, qcye, qmye) VALUES ('ZH0001', '现金', 100, 100)",
             "INSERT INTO ygbm (YGBM, YGMC) VALUES ('YG0001', '收银员')",
         })
        c.execute(QString::fromUtf8(sql));
    struct Goods
    {
        const char *spbm, *spmc, *sptm;
        double lsj, sl;
    };
    const Goods goods[] = {{"A", "可口可乐", "690001", 12.5, 10},
                           {"B", "矿泉水", "690002", 3.3333, 5},
                           {"C", "饼干", "690003", 12.37, 5}};
    db::Transaction tx(c);
    for (const Goods &g : goods) {
        c.execute(QStringLiteral("INSERT INTO spbm (spbm, spmc, sptm, lsj, cbsf) "
                                 "VALUES (?, ?, ?, ?, '加权平均法')"),
                  {QString::fromUtf8(g.spbm), QString::fromUtf8(g.spmc),
                   QString::fromUtf8(g.sptm), g.lsj});
        core::StockIn(c, QString::fromUtf8(g.spbm), QStringLiteral("CK001"), {}, {}, 5, g.sl);
    }
    tx.commit();
    return set;
}

// Runs `act` on the modal dialog of type T as soon as it shows.
template <class T>
void whenShown(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// The default settings with a site number of the till's own (the start check refuses the
// shipped one).
inline pos::PosSettings tillSettings()
{
    pos::PosSettings settings;
    settings.defaults.SiteID = QStringLiteral("MD01");
    return settings;
}

// A till over the set: its own connection, default settings.
struct Till
{
    explicit Till(testsupport::AccountSet &set, pos::PosSettings s = tillSettings())
        : settings(std::move(s)), dm(set.openAnother(), settings)
    {
        dm.engine().setToday([] { return Today; });
    }
    pos::PosSettings settings;
    pos::PosDataModule dm;
};

// The window shown, with its start check run.
inline void showTill(pos::TFrm_Main *w)
{
    w->show();
    w->activateWindow();
    // The start check may open the options over it at once.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(10);
}

inline void type(QWidget *w, const QString &text)
{
    for (const QChar ch : text)
        QTest::keyClick(w, ch.toLatin1());
}

inline void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

inline QVariant scalar(db::Connection &c, const char *sql, const QVariantList &params = {})
{
    return c.scalar(QString::fromUtf8(sql), params);
}

// Shown and active, so that the window's own keys (F3, F12, ...) reach it.
inline void showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

inline void saveShot(QWidget *w, const char *name)
{
    const QString folder = qEnvironmentVariable("JXC_POS_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
}

} // namespace tilltest
