#include <QCoreApplication>

#include <gtest/gtest.h>

// Logic tests need a Qt application object for the SQL drivers, never a screen.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
