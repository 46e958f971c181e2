# tulvaro_add_programs(PATTERN LIBRARIES...): each source file that PATTERN matches becomes one
# program named after the file, linked to the libraries.
function(tulvaro_add_programs pattern)
  file(GLOB sources CONFIGURE_DEPENDS ${pattern})
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARGN})
  endforeach()
endfunction()
