#include "support/process_state.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Fails a test that leaves the process changed for the tests after it.
class ProcessStateKept : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_before = testsupport::ProcessState::now();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const QString &change : testsupport::ProcessState::now().changesSince(m_before))
            ADD_FAILURE() << "left changed: " << change.toStdString();
    }

    testsupport::ProcessState m_before;
};

} // namespace

// Logic tests need a Qt application object for the SQL drivers, never a screen.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateKept);
    return RUN_ALL_TESTS();
}
