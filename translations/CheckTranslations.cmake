# Fails when a translation in TS_DIR (every *.ts but TEMPLATE) misses a text
# of the sources or leaves one unfinished. Runs lupdate on a copy of each
# translation, so the sources' texts are merged in first; names each text.
#
# cmake -DLUPDATE=... -DLUPDATE_OPTIONS=... -DLUPDATE_PROJECT=<project .cmake>
#       -DPROJECT_SCRIPT=<GenerateLUpdateProject.cmake> -DTEMPLATE=<file name>
#       -DTS_DIR=... -DWORK_DIR=... -P CheckTranslations.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -DIN_FILE=${LUPDATE_PROJECT} -DOUT_FILE=${WORK_DIR}/project.json
        -P ${PROJECT_SCRIPT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot write the lupdate project")
endif()

file(GLOB translations "${TS_DIR}/*.ts")
list(REMOVE_ITEM translations "${TS_DIR}/${TEMPLATE}")
set(failures 0)
foreach(ts IN LISTS translations)
    get_filename_component(name "${ts}" NAME)
    file(COPY "${ts}" DESTINATION "${WORK_DIR}")
    execute_process(
        COMMAND ${LUPDATE} -silent -project ${WORK_DIR}/project.json ${LUPDATE_OPTIONS}
            -ts ${WORK_DIR}/${name}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "lupdate failed on ${name}")
    endif()
    file(READ "${WORK_DIR}/${name}" content)
    # Readable texts that keep the markup apart and hold no list separator.
    foreach(entity IN ITEMS "&quot\;|\"" "&apos\;|'" "&gt\;|>" "&lt\;|‹" "&amp\;|&")
        string(REPLACE "|" ";" pair "${entity}")
        list(GET pair 0 from)
        list(GET pair 1 to)
        string(REPLACE "${from}" "${to}" content "${content}")
    endforeach()
    string(REPLACE ";" "," content "${content}")
    # Each message: its source text, comments and its translation's type.
    string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<[a-z]*comment>[^<]*</[a-z]*comment>[^<]*)*<translation type=\"unfinished\""
        unfinished "${content}")
    foreach(entry IN LISTS unfinished)
        string(REGEX REPLACE "^<source>([^<]*)</source>.*" "\\1" text "${entry}")
        message("${name}: unfinished: ${text}")
        math(EXPR failures "${failures} + 1")
    endforeach()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} texts are not translated; run the target "
        "update_translations and translate them")
endif()
list(LENGTH translations count)
message("${count} translations complete")
