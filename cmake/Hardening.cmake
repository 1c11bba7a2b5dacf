# Hardened code generation and linking on ELF platforms, the same set that
# Debian's build flags give: stack protector, stack clash and control-flow
# protection, fortified libc calls, PIE and full RELRO.
option(KV_HARDEN "Build with hardened code generation and linking" ON)
if(NOT KV_HARDEN OR WIN32 OR APPLE)
    return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

include(CheckCXXCompilerFlag)
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "KV_CXX_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
        add_compile_options(${flag})
    endif()
endforeach()

# glibc fortifies only optimised code and warns on the rest; the sanitizers
# and libFuzzer intercept the plain calls, not the checked ones. A value that
# the caller's flags already give (a distribution's build) is kept.
if(NOT KV_SANITIZE AND NOT KV_BUILD_FUZZERS AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

add_link_options(LINKER:-z,relro LINKER:-z,now)
