# Business logic links Qt Core and Qt SQL only, so that no rule can reach a window;
# windows live in a separate "forms" target per subsystem.
function(jxc_logic_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql)
endfunction()

function(jxc_forms_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Sql Qt6::Gui Qt6::Widgets)
endfunction()

# One GoogleTest program per layer; each test case becomes a CTest test, once on SQLite
# and once more (prefix "pg.") on the PostgreSQL test server, where one is configured.
function(jxc_gtest name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE GTest::gtest jxc_testsupport)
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
    target_link_libraries(${name} PRIVATE jxc_qttestsupport Qt6::Test Qt6::Widgets)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    add_test(NAME pg.${name} COMMAND ${name})
    set_tests_properties(pg.${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;JXC_TEST_BACKEND=postgres")
endfunction()
