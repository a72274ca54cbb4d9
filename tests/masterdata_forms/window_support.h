#pragma once

#include "support/account_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mdtest {

// A fresh account set per test function, the administrator logged in; empty when the
// backend cannot be reached.
inline std::unique_ptr<testsupport::AccountSet> openAccountSet()
{
    if (!testsupport::testBackendAvailable())
        return nullptr;
    auto set = std::make_unique<testsupport::AccountSet>();
    testsupport::logInAdministrator(set->conn());
    return set;
}

// Runs `act` on the modal window that opens next (once the event loop runs it).
inline void onNextModal(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget *w = QApplication::activeModalWidget();
        act(w);
    });
}

inline qint64 count(db::Connection &conn, const QString &sql, const QVariantList &params = {})
{
    return conn.scalar(sql, params).toLongLong();
}

} // namespace mdtest

#define MD_OPEN_SET(var)                                                                  \
    auto var##Holder = mdtest::openAccountSet();                                          \
    if (!var##Holder)                                                                     \
        QSKIP("no PostgreSQL test server configured");                                    \
    db::Connection &var = var##Holder->conn();
