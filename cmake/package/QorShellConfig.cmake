# The Qor Shell module kit: find_package(QorShell), then
# qor_add_module(<key> <sources>...) builds plugins' <key>.pln from C or C++
# sources against the module contract (pln_interface.h).
get_filename_component(_qor_kit_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(QorShell_INCLUDE_DIR "${_qor_kit_prefix}/include/qorshell")
# qorshell_module.h's helpers, compiled into every C++ module.
set(QorShell_MODULE_SOURCE "${_qor_kit_prefix}/src/qorshell/qorshell_module.cc")
set(QorShell_FOUND TRUE)

function(qor_add_module key)
  add_library(${key} MODULE ${ARGN})
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.(cc|cpp|cxx)$")
      target_sources(${key} PRIVATE "${QorShell_MODULE_SOURCE}")
      break()
    endif()
  endforeach()
  set_target_properties(${key} PROPERTIES PREFIX "" SUFFIX ".pln" OUTPUT_NAME ${key}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${key} PRIVATE "${QorShell_INCLUDE_DIR}")
  set_target_properties(${key} PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF CXX_STANDARD 17 CXX_EXTENSIONS OFF)
  if(WIN32)
    # One self-contained file: the C and C++ run-times linked in.
    target_link_options(${key} PRIVATE -static)
  else()
    # The module binds its own symbols first, and finds its own libraries beside it.
    target_link_options(${key} PRIVATE -Wl,-Bsymbolic -Wl,-z,defs)
    set_target_properties(${key} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
    find_package(Threads REQUIRED)
    target_link_libraries(${key} PRIVATE Threads::Threads)
  endif()
endfunction()
