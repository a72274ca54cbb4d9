#pragma once

#include "support/account_fixture.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

class QWidget;

namespace uitest {

// A fresh account set for each window test; the test is skipped where the chosen backend
// cannot be reached.
class AccountHolder
{
public:
    // False (and the test should QSKIP) when the backend is not available.
    bool open();
    void close() { m_set.reset(); }
    db::Connection &conn() { return m_set->conn(); }
    testsupport::AccountSet &set() { return *m_set; }

private:
    std::unique_ptr<testsupport::AccountSet> m_set;
};

// Saves a picture of a window under $JXC_UI_SHOTS when that variable is set, so that a
// person can look at what the tests see.
void saveShot(QWidget *w, const QString &name);

} // namespace uitest
