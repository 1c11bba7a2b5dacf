# The translation template: lupdate reads the sources of the given targets
# and keeps translations/korvane-vantix_en.ts current (target
# update_translations, or <target>_lupdate).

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

# Adds the lupdate target for `target` over the sources of `target` and of
# the libraries listed after it, and every form (uic finds some forms through
# search paths, so they are not all in a target's sources).
function(kv_add_translation_template target)
    kv_translation_sources(sources ${target} ${ARGN})
    file(GLOB forms CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.ui)
    list(APPEND sources ${forms})
    list(REMOVE_DUPLICATES sources)
    set(includes "")
    foreach(library IN LISTS target ARGN)
        get_target_property(dir ${library} SOURCE_DIR)
        list(APPEND includes "${dir}")
    endforeach()
    qt_add_lupdate(${target}
        TS_FILES ${CMAKE_SOURCE_DIR}/translations/korvane-vantix_en.ts
        SOURCES ${sources}
        INCLUDE_DIRECTORIES ${includes}
        OPTIONS -no-obsolete -locations none -source-language en)
endfunction()
