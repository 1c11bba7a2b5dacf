# Cross build for Windows with mingw-w64 (posix threads); ctest runs the result under wine.
# KV_WINDOWS_DEPS is the prefix with the cross-built Qt, Crypto++ and libargon2 that
# scripts/windows-deps makes; by default the cache folder named in windows-deps.env.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT KV_WINDOWS_DEPS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/windows-deps.env)
    file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/windows-deps.env kv_key REGEX "^KV_WINDOWS_DEPS_KEY=")
    string(REPLACE "KV_WINDOWS_DEPS_KEY=" "" kv_key "${kv_key}")
    set(kv_root /var/cache/kv-windows-deps)
    if(DEFINED ENV{KV_WINDOWS_DEPS_ROOT})
        set(kv_root $ENV{KV_WINDOWS_DEPS_ROOT})
    endif()
    set(KV_WINDOWS_DEPS ${kv_root}/${kv_key} CACHE PATH "Cross-built Qt, Crypto++ and libargon2")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KV_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${KV_WINDOWS_DEPS})
set(CMAKE_PREFIX_PATH ${KV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${KV_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
