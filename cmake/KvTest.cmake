# kv_add_test(NAME name SOURCES ... LIBS ... LABELS unit|gui|e2e [threaded])
# Builds one Qt Test executable and registers it with ctest; the threaded
# ones are collected for the threaded_tests target (the TSan build). GUI suites run
# offscreen; every suite gets its own temporary configuration directory.
# Suites start helper programs with QProcess while threads run; the child
# execs at once, so forking there is safe under TSan (die_after_fork=0).
# In the Windows cross build the suites run under wine, in the build's own
# wine prefix, with the DLLs and plugins of KV_WINDOWS_DEPS.
set(KV_TEST_ENVIRONMENT "")
if(CMAKE_CROSSCOMPILING)
    set(KV_TEST_ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all")
    if(KV_WINDOWS_DEPS)
        list(APPEND KV_TEST_ENVIRONMENT "WINEPATH=Z:${KV_WINDOWS_DEPS}/bin"
            "QT_PLUGIN_PATH=Z:${KV_WINDOWS_DEPS}/plugins")
    endif()
endif()

function(kv_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config;TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:die_after_fork=0;${KV_TEST_ENVIRONMENT}")
    if("threaded" IN_LIST T_LABELS)
        set_property(GLOBAL APPEND PROPERTY KV_THREADED_TESTS ${T_NAME})
    endif()
endfunction()
