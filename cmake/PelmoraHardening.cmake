# The hardening Debian gives its own packages, for everything but the sanitizer builds:
# fortified library calls (they need an optimised build), a stack protector, and relocations
# made read-only with every symbol bound at start (bindnow).
if(NOT PELMORA_SANITIZE AND NOT PELMORA_FUZZ)
  add_compile_options(-fstack-protector-strong
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
  if(WIN32)
    # The stack protector's checks live in libssp there.
    add_link_options(-fstack-protector-strong)
  else()
    add_link_options(-Wl,-z,relro -Wl,-z,now)
  endif()
endif()
