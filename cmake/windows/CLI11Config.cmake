# CLI11 for the cross build: the host's header-only package, its folder alone.
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${TANDREL_HOST_HEADERS})
endif()
set(CLI11_FOUND TRUE)
