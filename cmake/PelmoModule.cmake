# One library target per source folder. The target's name is the folder's path with "/" and " "
# turned into "_" (Classes/Model/Database -> Classes_Model_Database). Sources are the folder's
# own .cpp files (not its subfolders'); a folder without sources yet is an interface target, so
# that its dependents link either way.
function(pelmo_target_name out path)
  string(REPLACE "/" "_" name "${path}")
  string(REPLACE " " "_" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(pelmo_module path)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  pelmo_target_name(target "${path}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${path}/*.cpp" "${CMAKE_SOURCE_DIR}/${path}/*.c")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_definitions(${target} PUBLIC PELMO_BUNDLE_DIR="${PELMO_BUNDLE_DIR}")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    target_compile_definitions(${target} INTERFACE PELMO_BUNDLE_DIR="${PELMO_BUNDLE_DIR}")
  endif()
endfunction()
