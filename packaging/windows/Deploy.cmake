# cmake -P Deploy.cmake: copies PROGRAMS, the PLUGINS of QT_PREFIX/plugins,
# TRANSLATIONS and QT_CONF into DEPLOY_DIR, then every DLL those load that
# is found in DLL_DIRS. DLLs found nowhere must be the system's own.
file(REMOVE_RECURSE ${DEPLOY_DIR})
file(MAKE_DIRECTORY ${DEPLOY_DIR}/translations)
file(COPY ${PROGRAMS} ${QT_CONF} DESTINATION ${DEPLOY_DIR})
file(COPY ${TRANSLATIONS} DESTINATION ${DEPLOY_DIR}/translations)

set(plugin_files)
foreach(plugin IN LISTS PLUGINS)
    get_filename_component(folder ${plugin} DIRECTORY)
    file(COPY ${QT_PREFIX}/plugins/${plugin} DESTINATION ${DEPLOY_DIR}/plugins/${folder})
    list(APPEND plugin_files ${QT_PREFIX}/plugins/${plugin})
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${PROGRAMS}
    LIBRARIES ${plugin_files}
    DIRECTORIES ${DLL_DIRS}
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    RESOLVED_DEPENDENCIES_VAR dlls
    UNRESOLVED_DEPENDENCIES_VAR system_dlls)
file(COPY ${dlls} DESTINATION ${DEPLOY_DIR})
foreach(dll IN LISTS system_dlls)
    if(dll MATCHES "^(Qt6|lib)")
        message(FATAL_ERROR "${dll} is needed but was not found in ${DLL_DIRS}")
    endif()
endforeach()
