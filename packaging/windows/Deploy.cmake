# cmake -P Deploy.cmake: copies PROGRAMS, the PLUGINS of QT_PREFIX/plugins,
# TRANSLATIONS and QT_CONF into DEPLOY_DIR, LICENSE as LICENSE.txt and the
# copyright files of NOTICES_DIR/*/ (one per shipped library) as
# THIRD-PARTY-NOTICES.txt, then every DLL of DLL_DIRS that
# those load, directly or through another, and strips the programs and DLLs
# with STRIP, the programs' debug information kept first in DEBUG_DIR
# (PROGRAM.debug, with OBJCOPY; each program names its file in a debug
# link). A DLL found nowhere must be the system's own. Windows matches DLL
# names without regard to case, so the names are compared in lower case.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${DEPLOY_DIR} ${DEBUG_DIR})
file(MAKE_DIRECTORY ${DEBUG_DIR})
file(MAKE_DIRECTORY ${DEPLOY_DIR}/translations)
file(COPY ${PROGRAMS} ${QT_CONF} DESTINATION ${DEPLOY_DIR})
file(COPY ${TRANSLATIONS} DESTINATION ${DEPLOY_DIR}/translations)
file(COPY_FILE ${LICENSE} ${DEPLOY_DIR}/LICENSE.txt)

file(GLOB notices LIST_DIRECTORIES false ${NOTICES_DIR}/*/copyright)
if(NOT notices)
    message(FATAL_ERROR "no copyright files in ${NOTICES_DIR}: run scripts/windows-deps")
endif()
set(text "The Windows programs ship these libraries, under these terms:\n")
foreach(notice IN LISTS notices)
    get_filename_component(library ${notice} DIRECTORY)
    get_filename_component(library ${library} NAME)
    file(READ ${notice} terms)
    string(APPEND text "\n======== ${library} ========\n\n${terms}")
endforeach()
file(WRITE ${DEPLOY_DIR}/THIRD-PARTY-NOTICES.txt "${text}")

set(pending ${PROGRAMS})
foreach(plugin IN LISTS PLUGINS)
    get_filename_component(folder ${plugin} DIRECTORY)
    file(COPY ${QT_PREFIX}/plugins/${plugin} DESTINATION ${DEPLOY_DIR}/plugins/${folder})
    list(APPEND pending ${QT_PREFIX}/plugins/${plugin})
endforeach()

# Every DLL on offer, by its lower-case name.
foreach(dir IN LISTS DLL_DIRS)
    file(GLOB dlls ${dir}/*.dll)
    foreach(dll IN LISTS dlls)
        get_filename_component(name ${dll} NAME)
        string(TOLOWER ${name} key)
        set(offer_${key} ${dll})
    endforeach()
endforeach()

set(seen)
while(pending)
    list(POP_FRONT pending file)
    execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
        string(REPLACE "DLL Name: " "" name "${import}")
        string(TOLOWER ${name} key)
        if(key IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${key})
        if(DEFINED offer_${key})
            file(COPY ${offer_${key}} DESTINATION ${DEPLOY_DIR})
            list(APPEND pending ${offer_${key}})
        elseif(key MATCHES "^(qt6|lib)")
            message(FATAL_ERROR "${name}, loaded by ${file}, is not in ${DLL_DIRS}")
        endif()
    endforeach()
endwhile()

file(GLOB programs ${DEPLOY_DIR}/*.exe)
foreach(program IN LISTS programs)
    get_filename_component(name ${program} NAME_WE)
    execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${program} ${DEBUG_DIR}/${name}.debug
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB_RECURSE binaries ${DEPLOY_DIR}/*.exe ${DEPLOY_DIR}/*.dll)
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)
foreach(program IN LISTS programs)
    get_filename_component(name ${program} NAME_WE)
    execute_process(COMMAND ${OBJCOPY} --add-gnu-debuglink=${name}.debug ${program}
        WORKING_DIRECTORY ${DEBUG_DIR} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
