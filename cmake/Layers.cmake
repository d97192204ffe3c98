# The source folders are layers, lowest first: io, model/common, model/input (the input
# readers), then model/processes, model/mesh and model/solver, then model/control, then driver.
# Each layer is one static library that links the layers it builds on. A layer compiles
# against a staging include directory holding links to its own folder and to the folders of the
# layers below it only, so an include of a higher layer's header is a compile error ("No such
# file or directory"). Every header of a layer (those of its subfolders too) is also compiled once against that directory,
# which catches an upward include in a header that no source file of the layer includes.

set(VORDELMAX_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
set(VORDELMAX_FOLDERS io model/common model/input model/processes model/mesh model/solver model/control driver)

# vordelmax_layer(<target> <folder> [BELOW <layer targets...>]): the library of one layer.
# Its sources are listed by the folder's own CMakeLists.txt (target_sources on <target>).
# A target that links the layer sees the same headers: its own layer's and those below.
function(vordelmax_layer name folder)
  cmake_parse_arguments(LAYER "" "" "BELOW" ${ARGN})
  set(visible ${folder})
  foreach(lower IN LISTS LAYER_BELOW)
    get_property(lower_visible TARGET ${lower} PROPERTY VORDELMAX_VISIBLE)
    list(APPEND visible ${lower_visible})
  endforeach()
  list(REMOVE_DUPLICATES visible)

  set(stage ${VORDELMAX_LAYER_ROOT}/${name})
  foreach(f IN LISTS VORDELMAX_FOLDERS)
    set(link ${stage}/${f})
    set(target ${CMAKE_SOURCE_DIR}/src/${f})
    set(current "")
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
    endif()
    if(NOT current STREQUAL "" AND (NOT f IN_LIST visible OR NOT current STREQUAL target))
      file(REMOVE ${link})  # removes the link only, never the folder it points to
      set(current "")
    endif()
    if(f IN_LIST visible AND current STREQUAL "")
      cmake_path(GET link PARENT_PATH parent)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${target} ${link} SYMBOLIC)
    endif()
  endforeach()

  add_library(${name} STATIC)
  set_property(TARGET ${name} PROPERTY VORDELMAX_VISIBLE ${visible})
  set_property(TARGET ${name} PROPERTY VORDELMAX_STAGE ${stage})
  target_include_directories(${name} PUBLIC ${stage})
  target_link_libraries(${name} PUBLIC ${LAYER_BELOW})

  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.hpp)
  set(includes "")
  foreach(h IN LISTS headers)
    string(APPEND includes "#include \"${h}\"\n")
  endforeach()
  set(check ${VORDELMAX_LAYER_ROOT}/${name}_headers.cpp)
  file(CONFIGURE OUTPUT ${check} CONTENT "${includes}")
  add_library(${name}_headers OBJECT ${check})
  target_include_directories(${name}_headers PRIVATE ${stage})
  add_dependencies(${name} ${name}_headers)

  add_subdirectory(${CMAKE_SOURCE_DIR}/src/${folder} ${CMAKE_BINARY_DIR}/src/${folder})
endfunction()

# vordelmax_layer_tests(): for every layer and every folder above it, a test that compiling
# an include of that folder's first header against the layer's staging directory fails.
function(vordelmax_layer_tests)
  set(probes ${VORDELMAX_LAYER_ROOT}/probes)
  foreach(layer IN ITEMS io model_common model_input model_processes model_mesh model_solver model_control)
    get_property(visible TARGET ${layer} PROPERTY VORDELMAX_VISIBLE)
    get_property(stage TARGET ${layer} PROPERTY VORDELMAX_STAGE)
    foreach(f IN LISTS VORDELMAX_FOLDERS)
      if(f IN_LIST visible)
        continue()
      endif()
      file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/${f}/*.hpp)
      list(GET headers 0 header)
      string(REPLACE "/" "_" tag ${f})
      set(probe ${probes}/${layer}_includes_${tag}.cpp)
      file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"${header}\"\n")
      add_test(NAME Layers.${layer}_cannot_include_${tag}
               COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${stage} ${probe})
      set_tests_properties(Layers.${layer}_cannot_include_${tag} PROPERTIES
        PASS_REGULAR_EXPRESSION "${header}'?:? (No such file or directory|file not found)")
    endforeach()
  endforeach()
endfunction()

# vordelmax_static_state_tests(<python>): a test that the model keeps no mutable variable of
# static storage (thread_local ones included) outside its blocks (their definitions in
# model/common/blocks.cpp, and in model/common/blkcon.hpp the values at the current integration
# point that each thread keeps), the model's thread count and its two pools, the process's and
# the companion's (model/common/threads.cpp), the solver's and the mesh reader's own state
# (model/solver/solver_state.cpp, model/mesh/geom_decode_cache.cpp), the Reference guards
# (model/solver/parallel/tuned.cpp), COEF2's lanes (model/solver/parallel/coef2_lanes.cpp: the
# shape tables of the two rules, made once, and work space of each thread) and the element
# pass's ring of results (model/solver/parallel/element_pass.cpp: work space of the pass), the
# element results kept for reuse (model/solver/parallel/element_reuse.cpp: the solver's own
# state, each result kept with the words it was computed from), and a test that the check
# reports every kind of such variable in its cases and nothing else there. Every other file of
# model/common is checked like the rest of the model.
function(vordelmax_static_state_tests python)
  set(check ${CMAKE_SOURCE_DIR}/cmake/static_state.py)
  add_test(NAME Layers.model_keeps_lasting_state_in_blocks
           COMMAND ${python} ${check} --exclude src/model/common/blocks.cpp
                   --exclude src/model/common/blkcon.hpp --exclude src/model/common/threads.cpp
                   --exclude src/model/solver/solver_state.cpp --exclude src/model/mesh/geom_decode_cache.cpp
                   --exclude src/model/solver/parallel/tuned.cpp
                   --exclude src/model/solver/parallel/coef2_lanes.cpp
                   --exclude src/model/solver/parallel/element_pass.cpp
                   --exclude src/model/solver/parallel/element_reuse.cpp
                   src/model
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  add_test(NAME Layers.static_state_check_reports_each_case
           COMMAND ${python} ${check} --expect ${CMAKE_SOURCE_DIR}/tests/data/static_state/cases.cpp)
endfunction()
