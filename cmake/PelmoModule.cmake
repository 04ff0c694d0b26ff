# One library target per source folder. The target's name is the folder's path with "/" and " "
# turned into "_" (Classes/Model/Database -> Classes_Model_Database). Sources are the folder's
# own .cpp files (not its subfolders', and not a main.cpp, which is an entry point); a folder
# without sources yet is an interface target, so that its dependents link either way.
function(pelmo_target_name out path)
  string(REPLACE "/" "_" name "${path}")
  string(REPLACE " " "_" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# pelmo_module(<folder> [USES <folder>...] [LIBS <system target>...])
# USES names the source folders whose code this one calls, each declared before it (the order of
# the declarations is the order of the layers, which scripts/check-layers holds the includes to);
# LIBS names the system libraries it calls. Both pass on to whoever links the folder.
function(pelmo_module path)
  cmake_parse_arguments(ARG "" "" "USES;LIBS" ${ARGN})
  pelmo_target_name(target "${path}")
  set(deps ${ARG_LIBS})
  foreach(used IN LISTS ARG_USES)
    pelmo_target_name(used_target "${used}")
    if(NOT TARGET ${used_target})
      message(FATAL_ERROR "${path} uses ${used}, which is not declared before it")
    endif()
    list(APPEND deps ${used_target})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${path}/*.cpp" "${CMAKE_SOURCE_DIR}/${path}/*.c")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    set(scope PUBLIC)
    add_library(${target} STATIC ${sources})
  else()
    set(scope INTERFACE)
    add_library(${target} INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${deps})
  target_compile_definitions(${target} ${scope} PELMO_BUNDLE_DIR="${PELMO_BUNDLE_DIR}")
endfunction()
