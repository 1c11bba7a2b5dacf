# KV_SANITIZE=address,undefined or KV_SANITIZE=thread instruments the whole build.
if(KV_SANITIZE)
    add_compile_options(-fsanitize=${KV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KV_SANITIZE})
endif()
