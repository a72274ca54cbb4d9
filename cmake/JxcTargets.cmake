# Precompiled headers, made once for each kind of target and reused by every library and test
# of that kind: parsing the Qt and GoogleTest headers again in each of the 600 sources was much
# of the build's time. Sources still include what they use; a target whose flags do not fit its
# header simply parses as before.
option(JXC_PCH "Precompile the common Qt and standard headers" ON)
set(JXC_PCH_CORE_HEADERS
    <algorithm> <functional> <memory> <optional> <vector> <cmath>
    <QString> <QStringList> <QVariant> <QHash> <QVector> <QDate> <QDateTime> <QFile> <QDir>
    <QSqlQuery> <QSqlRecord> <QSqlError> <QSqlDatabase>)
set(JXC_PCH_WIDGETS_HEADERS ${JXC_PCH_CORE_HEADERS}
    <QWidget> <QDialog> <QPushButton> <QLineEdit> <QLabel> <QHBoxLayout> <QVBoxLayout>
    <QCheckBox> <QComboBox> <QKeyEvent> <QHeaderView> <QApplication> <QTableWidget>)
if(JXC_PCH)
    add_library(jxc_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_core.cpp)
    target_link_libraries(jxc_pch_core PUBLIC Qt6::Core Qt6::Sql)
    target_precompile_headers(jxc_pch_core PRIVATE ${JXC_PCH_CORE_HEADERS})
    add_library(jxc_pch_widgets STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_widgets.cpp)
    target_link_libraries(jxc_pch_widgets PUBLIC Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets)
    target_precompile_headers(jxc_pch_widgets PRIVATE ${JXC_PCH_WIDGETS_HEADERS})
endif()
# The compiler refuses a precompiled header wherever a macro its headers look at is
# defined otherwise than where it was made, and QtTest's header looks at three that vary
# between the window tests. Qt's test library hands every target its own build and source
# folders, for QTEST_MAIN and QFINDTESTDATA, which these tests do not use (one main runs
# every class; data files are named by definitions of their own): the options take them
# away again (they follow the definitions on the command line). And QtTest adds its network
# part where Qt's network library is linked, as the system windows' tests need it: every
# window test links it.
set(JXC_QTTEST_UNDEFINES -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
if(JXC_PCH AND JXC_BUILD_TESTS)
    # The tests' own: GoogleTest's and QtTest's headers cost as much again as Qt's.
    add_library(jxc_pch_gtest STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_core.cpp)
    target_link_libraries(jxc_pch_gtest PUBLIC Qt6::Core Qt6::Sql GTest::gtest)
    target_precompile_headers(jxc_pch_gtest PRIVATE ${JXC_PCH_CORE_HEADERS} <gtest/gtest.h>)
    add_library(jxc_pch_qttest STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/pch_widgets.cpp)
    target_link_libraries(jxc_pch_qttest PUBLIC Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets
        Qt6::Network Qt6::Test)
    target_compile_options(jxc_pch_qttest PRIVATE ${JXC_QTTEST_UNDEFINES})
    target_precompile_headers(jxc_pch_qttest PRIVATE ${JXC_PCH_WIDGETS_HEADERS} <QTest>)
endif()

function(jxc_use_pch name kind)
    if(JXC_PCH)
        target_precompile_headers(${name} REUSE_FROM jxc_pch_${kind})
    endif()
endfunction()

# Business logic links Qt Core and Qt SQL only, so that no rule can reach a window;
# windows live in a separate "forms" target per subsystem.
function(jxc_logic_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql)
    jxc_use_pch(${name} core)
endfunction()

function(jxc_forms_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets)
    jxc_use_pch(${name} widgets)
endfunction()

# One GoogleTest program per layer; each test case becomes a CTest test, once on SQLite
# and once more (prefix "pg.") on the PostgreSQL test server, where one is configured.
function(jxc_gtest name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest jxc_testsupport)
    jxc_use_pch(${name} gtest)
    # One variable each: the test discovery splits a list of them apart.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "JXC_TEST_BACKEND=sqlite")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "pg."
        PROPERTIES ENVIRONMENT "JXC_TEST_BACKEND=postgres")
endfunction()

# One QtTest program per window layer, on the offscreen platform. The classes register
# themselves with JXC_QTEST; the program runs once on SQLite and once on PostgreSQL.
function(jxc_qttest name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE jxc_qttestsupport Qt6::Test Qt6::Widgets Qt6::Network)
    target_compile_options(${name} PRIVATE ${JXC_QTTEST_UNDEFINES})
    jxc_use_pch(${name} qttest)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    add_test(NAME pg.${name} COMMAND ${name})
    set_tests_properties(pg.${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;JXC_TEST_BACKEND=postgres")
endfunction()
