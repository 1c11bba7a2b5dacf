# Warnings for every target of the project; KV_WERROR makes them errors (the
# presets and scripts/test switch it on; a distribution's newer compiler may
# warn where ours does not, so it stays off by default).
option(KV_WERROR "Treat compiler warnings as errors" OFF)
if(MSVC)
    add_compile_options(/W4 $<$<BOOL:${KV_WERROR}>:/WX>)
else()
    add_compile_options(-Wall -Wextra $<$<BOOL:${KV_WERROR}>:-Werror>)
endif()
