# Translations. lupdate keeps the template translations/korvane-vantix_en.ts
# and every translation translations/korvane-vantix_<language>.ts current with
# the sources and forms (target update_translations); lrelease compiles the
# translations into .qm files, compiled into the program under ":/i18n/".
# The test translations_complete fails while the template or a translation
# misses a text of the sources or keeps one they no longer have, or a
# translation leaves one unfinished.

set(KV_TRANSLATION_TEMPLATE ${CMAKE_SOURCE_DIR}/translations/korvane-vantix_en.ts)
file(GLOB KV_TRANSLATIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/korvane-vantix_*.ts)
list(REMOVE_ITEM KV_TRANSLATIONS ${KV_TRANSLATION_TEMPLATE})

# Absolute paths of the C++ and form sources of the targets (a target's
# SOURCES property holds paths relative to its own source directory).
function(kv_translation_sources out_var)
    set(result "")
    foreach(target IN LISTS ARGN)
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.(h|cpp|ui)$")
                get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
                list(APPEND result "${path}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES result)
    set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# The lupdate target for `target` over the sources of `target` and of the
# libraries listed after it, and every form (uic finds some forms through
# search paths, so they are not all in a target's sources); the .qm files,
# compiled into the library `resources_target`; and the completeness tests.
function(kv_add_translations target resources_target)
    kv_translation_sources(sources ${target} ${ARGN})
    file(GLOB forms CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.ui)
    list(APPEND sources ${forms})
    list(REMOVE_DUPLICATES sources)
    set(includes "")
    foreach(library IN LISTS target ARGN)
        get_target_property(dir ${library} SOURCE_DIR)
        list(APPEND includes "${dir}")
    endforeach()
    set(lupdate_options -no-obsolete -locations none -source-language en)
    qt_add_lupdate(${target}
        TS_FILES ${KV_TRANSLATION_TEMPLATE} ${KV_TRANSLATIONS}
        SOURCES ${sources}
        INCLUDE_DIRECTORIES ${includes}
        OPTIONS ${lupdate_options})

    if(KV_TRANSLATIONS)
        qt_add_lrelease(${resources_target} TS_FILES ${KV_TRANSLATIONS}
            QM_FILES_OUTPUT_VARIABLE qm_files)
        qt_add_resources(${resources_target} kv_translations
            PREFIX "/i18n"
            BASE ${CMAKE_CURRENT_BINARY_DIR}
            FILES ${qm_files})
    endif()

    if(KV_BUILD_TESTS)
        set(check
            ${CMAKE_COMMAND}
            -DLUPDATE=$<TARGET_FILE:Qt6::lupdate>
            "-DLUPDATE_OPTIONS=${lupdate_options}"
            -DLUPDATE_PROJECT=${CMAKE_CURRENT_BINARY_DIR}/.lupdate/${target}_project.cmake
            -DPROJECT_SCRIPT=${_Qt6_LINGUIST_TOOLS_DIR}/GenerateLUpdateProject.cmake
            -DTEMPLATE=korvane-vantix_en.ts)
        add_test(NAME translations_complete
            COMMAND ${check}
                -DTS_DIR=${CMAKE_SOURCE_DIR}/translations
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/translations-check
                -P ${CMAKE_SOURCE_DIR}/translations/CheckTranslations.cmake)
        # The check itself: a translation with an unfinished text, and a
        # template that lacks the sources' texts and keeps a gone one, fail it.
        add_test(NAME translations_check_finds_unfinished
            COMMAND ${check}
                -DTS_DIR=${CMAKE_SOURCE_DIR}/tests/translations
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/translations-check-fixture
                -P ${CMAKE_SOURCE_DIR}/translations/CheckTranslations.cmake)
        add_test(NAME translations_check_finds_stale_template
            COMMAND ${check}
                -DTS_DIR=${CMAKE_SOURCE_DIR}/tests/translations/stale
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/translations-check-stale
                -P ${CMAKE_SOURCE_DIR}/translations/CheckTranslations.cmake)
        set_tests_properties(translations_complete translations_check_finds_unfinished
            translations_check_finds_stale_template PROPERTIES LABELS unit)
        # Each names what it found, and fails.
        set_tests_properties(translations_check_finds_unfinished PROPERTIES
            PASS_REGULAR_EXPRESSION "korvane-vantix_xx.ts: unfinished: Back\n.*texts are missing")
        set_tests_properties(translations_check_finds_stale_template PROPERTIES
            PASS_REGULAR_EXPRESSION "korvane-vantix_en.ts: missing: kv::MainWindow: Korvane Vantix\n.*korvane-vantix_en.ts: obsolete: kv::MainWindow: A text no source has\n.*texts are missing")
    endif()
endfunction()
