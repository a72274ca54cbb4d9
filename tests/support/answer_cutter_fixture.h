#pragma once

#include "support/account_fixture.h"
#include "support/answer_cutter.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// `Base`'s tests with every connection to the test server going through an AnswerCutter,
// which a test arms to lose the answer to one round trip; PostgreSQL only.
template <class Base>
class ThroughCutter : public Base
{
protected:
    void SetUp() override
    {
        if (testBackend() != db::Backend::Postgres || !testBackendAvailable())
            GTEST_SKIP() << "an answer lost on its way back: PostgreSQL only";
        m_cutter = std::make_unique<AnswerCutter>(testServer().port);
        if (!m_cutter->listening())
            GTEST_SKIP() << "no port for the proxy";
        m_environment.set("JXC_PG_HOST", "127.0.0.1");
        m_environment.set("JXC_PG_PORT", QByteArray::number(m_cutter->port()));
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        m_environment.putBack();
        m_cutter.reset();
    }

    AnswerCutter &cutter() { return *m_cutter; }

private:
    std::unique_ptr<AnswerCutter> m_cutter;
    EnvironmentChange m_environment;
};

} // namespace testsupport
