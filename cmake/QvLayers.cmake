# Each target exposes only its own headers, still included from the source
# root ("kit/DebugLog.h"): qv_public_headers(target dir) makes a folder of the
# build tree, inc/<target>, holding one link named like `dir` that points at
# the sources, and gives the target that folder as its public include path.
# A target then sees only the headers of the targets it links, so a layer
# that includes a header of one it does not link fails to build.
#
#   qv_public_headers(qv_kit kit)
#   qv_public_headers(qv_platform_ui platform/ui)
function(qv_public_headers target dir)
  set(root ${CMAKE_BINARY_DIR}/inc/${target})
  get_filename_component(parent ${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${root}/${parent})
  if(NOT IS_SYMLINK ${root}/${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A build check that the layers hold: compiles `source` against `libs` only
# and passes when the compiler cannot find `header`.
function(qv_layer_check name source libs header)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(${name} PRIVATE ${libs})
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${name})
  # One build at a time in the build tree.
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 RESOURCE_LOCK qv_build_tree
    PASS_REGULAR_EXPRESSION "${header}: No such file or directory")
endfunction()
