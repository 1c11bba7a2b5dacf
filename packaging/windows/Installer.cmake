# cmake -P Installer.cmake: the Windows installer OUTPUT (an MSI) of version
# VERSION from WXS, installing the files of the deploy folder DEPLOY_DIR,
# with ICON as the uninstall entry's icon. wixl-heat lists the files; wixl
# reads them relative to the folder above DEPLOY_DIR.
cmake_minimum_required(VERSION 3.25)
get_filename_component(work ${DEPLOY_DIR} DIRECTORY)
get_filename_component(source ${DEPLOY_DIR} NAME)
file(RELATIVE_PATH icon ${work} ${ICON})
get_filename_component(fragment ${OUTPUT} NAME_WE)
set(fragment ${work}/${fragment}-files.wxs)

file(GLOB_RECURSE files RELATIVE ${work} ${DEPLOY_DIR}/*)
list(SORT files)
list(JOIN files "\n" listing)
file(WRITE ${fragment}.in "${listing}\n")
execute_process(COMMAND ${WIXL_HEAT} --prefix ${source}/ --directory-ref INSTALLDIR
        --component-group InstalledFiles --var var.SourceDir --win64
    INPUT_FILE ${fragment}.in OUTPUT_FILE ${fragment} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WIXL} --arch x64 -D Version=${VERSION} -D Win64=yes
        -D SourceDir=${source} -D Icon=${icon} -o ${OUTPUT} ${WXS} ${fragment}
    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE ${fragment}.in ${fragment})
