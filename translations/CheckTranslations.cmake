# Fails when a .ts file in TS_DIR is not current with the sources: when the
# template TEMPLATE or a translation lacks a text of the sources or keeps one
# they no longer have, or a translation leaves a text unfinished. Runs
# lupdate on a copy of each file and compares the copy's texts with the
# file's; names each text.
#
# cmake -DLUPDATE=... -DLUPDATE_OPTIONS=... -DLUPDATE_PROJECT=<project .cmake>
#       -DPROJECT_SCRIPT=<GenerateLUpdateProject.cmake> -DTEMPLATE=<file name>
#       -DTS_DIR=... -DWORK_DIR=... -P CheckTranslations.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/updated")
execute_process(
    COMMAND ${CMAKE_COMMAND} -DIN_FILE=${LUPDATE_PROJECT} -DOUT_FILE=${WORK_DIR}/project.json
        -P ${PROJECT_SCRIPT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot write the lupdate project")
endif()

# The content of a .ts file as readable texts that keep the markup apart and
# hold no list separator or bracket (which would join list elements).
function(kv_readable_ts file out_var)
    file(READ "${file}" content)
    foreach(entity IN ITEMS "&quot\;|\"" "&apos\;|'" "&gt\;|>" "&lt\;|‹" "&amp\;|&")
        string(REPLACE "|" ";" pair "${entity}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        string(REPLACE "${from}" "${to}" content "${content}")
    endforeach()
    string(REPLACE ";" "," content "${content}")
    string(REPLACE "[" "(" content "${content}")
    string(REPLACE "]" ")" content "${content}")
    set(${out_var} "${content}" PARENT_SCOPE)
endfunction()

# The texts of a .ts file, each as "context: source (comment)".
function(kv_ts_texts file out_var)
    kv_readable_ts("${file}" content)
    set(texts "")
    string(REGEX MATCHALL "<context>.*</context>" contexts "${content}")
    string(REPLACE "</context>" "</context>;" contexts "${contexts}")
    foreach(context IN LISTS contexts)
        string(REGEX REPLACE "^[^<]*<context>[^<]*<name>([^<]*)</name>.*" "\\1" name "${context}")
        string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>)?"
            messages "${context}")
        foreach(message IN LISTS messages)
            string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" text "${message}")
            if(message MATCHES "<comment>([^<]*)</comment>")
                string(APPEND text " (${CMAKE_MATCH_1})")
            endif()
            list(APPEND texts "${name}: ${text}")
        endforeach()
    endforeach()
    set(${out_var} "${texts}" PARENT_SCOPE)
endfunction()

file(GLOB files "${TS_DIR}/*.ts")
set(failures 0)
foreach(ts IN LISTS files)
    get_filename_component(name "${ts}" NAME)
    file(COPY "${ts}" DESTINATION "${WORK_DIR}/updated")
    set(updated "${WORK_DIR}/updated/${name}")
    execute_process(
        COMMAND ${LUPDATE} -silent -project ${WORK_DIR}/project.json ${LUPDATE_OPTIONS}
            -ts ${updated}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${name}")
    endif()

    kv_ts_texts("${ts}" kept)
    kv_ts_texts("${updated}" current)
    set(missing ${current})
    list(REMOVE_ITEM missing ${kept})
    set(obsolete ${kept})
    list(REMOVE_ITEM obsolete ${current})
    foreach(text IN LISTS missing)
        message("${name}: missing: ${text}")
        math(EXPR failures "${failures} + 1")
    endforeach()
    foreach(text IN LISTS obsolete)
        message("${name}: obsolete: ${text}")
        math(EXPR failures "${failures} + 1")
    endforeach()

    if(NOT name STREQUAL TEMPLATE)
        kv_readable_ts("${updated}" content)
        # Each message: its source text, comments and its translation's type.
        string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<[a-z]*comment>[^<]*</[a-z]*comment>[^<]*)*<translation type=\"unfinished\""
            unfinished "${content}")
        foreach(entry IN LISTS unfinished)
            string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" text "${entry}")
            message("${name}: unfinished: ${text}")
            math(EXPR failures "${failures} + 1")
        endforeach()
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} texts are missing, obsolete or not translated; run the "
        "target update_translations and translate what is new")
endif()
list(LENGTH files count)
message("${count} translation files current")
