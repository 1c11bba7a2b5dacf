# kv_version: the generated header KvVersion.h with KV_VERSION, the one
# project version, for the programs' About box and --version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/KvVersion.h.in
    ${CMAKE_BINARY_DIR}/generated/KvVersion.h @ONLY)
add_library(kv_version INTERFACE)
target_include_directories(kv_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
