#pragma once

#include "support/own_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// `Base`'s tests on a server of the test's own, which a test stops and starts again;
// skipped, with the reason, where none can be started.
template <class Base, OwnServer::Durability durability = OwnServer::Durability::Fast>
class OnOwnServer : public Base
{
protected:
    void SetUp() override
    {
        QString skip;
        m_server = ownServerForTheTests(&skip, durability);
        if (!m_server)
            GTEST_SKIP() << skip.toStdString();
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        m_server.reset();
    }

    OwnServer &server() { return *m_server; }

private:
    std::unique_ptr<OwnServer> m_server;
};

} // namespace testsupport
