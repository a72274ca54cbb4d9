#pragma once

#include "db/connection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// A fresh account set made from the template, in a temporary folder of its own.
class AccountSet
{
public:
    AccountSet();

    db::Connection &conn() { return *m_conn; }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // A second, independent connection to the same account set.
    std::unique_ptr<db::Connection> openAnother() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Connection> m_conn;
};

// GoogleTest fixture owning one fresh account set per test.
class AccountTest : public ::testing::Test
{
protected:
    db::Connection &conn() { return m_set->conn(); }
    AccountSet &accountSet() { return *m_set; }
    void SetUp() override { m_set = std::make_unique<AccountSet>(); }
    void TearDown() override { m_set.reset(); }

private:
    std::unique_ptr<AccountSet> m_set;
};

} // namespace testsupport
