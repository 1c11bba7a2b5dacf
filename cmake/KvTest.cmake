# kv_add_test(NAME name SOURCES ... LIBS ... LABELS unit|gui|e2e [threaded])
# Builds one Qt Test executable and registers it with ctest; the threaded
# ones are collected for the threaded_tests target (the TSan build). GUI suites run
# offscreen; every suite gets configuration and state directories of its own
# in the build, so runs of other builds on the machine never share its logs.
# Suites start helper programs with QProcess while threads run; the child
# execs at once, so forking there is safe under TSan (die_after_fork=0).
# In the Windows cross build the suites run under wine, in the build's own
# wine prefix (made by the fixture wine_prefix), with the DLLs and plugins of
# KV_WINDOWS_DEPS; kv_wine_test(NAME) sets that up for a test.
set(KV_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEPATH=Z:${KV_WINDOWS_DEPS}/bin QT_PLUGIN_PATH=Z:${KV_WINDOWS_DEPS}/plugins)

# The keychain's DLL from the tool chain's layer beside the suites, which
# the build puts into the build folder.
if(CMAKE_CROSSCOMPILING AND EXISTS ${KV_WINDOWS_LAYER}/bin/libqt6keychain.dll)
    file(COPY ${KV_WINDOWS_LAYER}/bin/libqt6keychain.dll DESTINATION ${CMAKE_BINARY_DIR})
endif()

function(kv_wine_test name)
    if(CMAKE_CROSSCOMPILING)
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${KV_WINE_ENVIRONMENT})
        set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
    endif()
endfunction()

function(kv_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config;XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.state;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:die_after_fork=0")
    kv_wine_test(${T_NAME})
    # Under wine the window suites share one desktop, where one window at a
    # time is active and has the keyboard: they take turns.
    if(CMAKE_CROSSCOMPILING AND "gui" IN_LIST T_LABELS)
        set_property(TEST ${T_NAME} PROPERTY RESOURCE_LOCK wine_desktop)
    endif()
    if("threaded" IN_LIST T_LABELS)
        set_property(GLOBAL APPEND PROPERTY KV_THREADED_TESTS ${T_NAME})
    endif()
endfunction()
