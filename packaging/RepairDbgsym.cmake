# Run by CPack after it has built the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack 3.25 writes the -dbgsym packages' md5sums with the build folder's
# absolute paths and gives their .debug files the programs' mode 0755: each
# .ddeb is unpacked, given relative sums and mode 0644, and packed again. Its
# documentation folder is a link to the package's own, as Debian's are.
find_program(KV_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(root ${package}.root)
    file(REMOVE_RECURSE ${root})
    execute_process(COMMAND ${KV_DPKG_DEB} --raw-extract ${package} ${root}
        COMMAND_ERROR_IS_FATAL ANY)
    file(STRINGS ${root}/DEBIAN/control name REGEX "^Package: ")
    string(REGEX REPLACE "^Package: (.+)-dbgsym$" "\\1" program_package "${name}")
    string(REGEX REPLACE "^Package: " "" name "${name}")
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/lib/*)
    list(SORT files)
    set(sums "")
    foreach(file IN LISTS files)
        file(CHMOD ${root}/${file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 ${root}/${file} sum)
        string(APPEND sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${sums}")
    file(MAKE_DIRECTORY ${root}/usr/share/doc)
    file(CREATE_LINK ${program_package} ${root}/usr/share/doc/${name} SYMBOLIC)
    execute_process(COMMAND ${KV_DPKG_DEB} --root-owner-group -Zgzip --build ${root} ${package}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${root})
endforeach()
