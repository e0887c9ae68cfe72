# Test sources compiled a few to a translation unit.
#
# A test source is small, but it reads the engine, Boost and googletest
# headers and compiles their inline code again: in the Debug + sanitizer build
# some 12 s of a 13 s compile. Four end-to-end sources of the world took 66 s
# one by one and 22 s as one unit (gcc 12, idle 8-core machine).
#
# cubeclient_unity_sources(<out-var> <name> <base-dir> <group-size> <source>...)
#
# Writes <name>_<k>.cpp files under the build tree, each including up to
# <group-size> of the sources by their paths below <base-dir> (which must be on
# the target's include path), and sets <out-var> to them. The paths are
# relative, so a group file reads the same in every checkout and the compiler
# cache serves one checkout's objects to another. A group file is written only
# when its list changes (ninja follows the included sources through the
# compiler's dependency file).
#
# The sources of a group share one unit: two of them must not define the same
# name at file scope, anonymous namespace included, nor leave a `using
# namespace` that makes a neighbour's name ambiguous. Sources that cannot share
# (X11's headers define None, Bool, Status... as macros) are passed alone.
option(CUBECLIENT_UNITY_TESTS "Compile the test sources a few to a unit" ON)
set(CUBECLIENT_UNITY_GROUP 4 CACHE STRING "Test sources to a unit")

function(cubeclient_unity_sources out name base size)
  if(NOT CUBECLIENT_UNITY_TESTS)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/unity")
  set(files "")
  list(LENGTH ARGN total)
  set(start 0)
  while(start LESS total)
    list(SUBLIST ARGN ${start} ${size} group)
    set(content "")
    foreach(src ${group})
      file(RELATIVE_PATH rel "${base}" "${src}")
      string(APPEND content "#include \"${rel}\"\n")
    endforeach()
    list(LENGTH files index)
    set(file "${dir}/${name}_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
    list(APPEND files "${file}")
    math(EXPR start "${start} + ${size}")
  endwhile()
  # Groups left from a longer list would only be stale files: remove them.
  file(GLOB old "${dir}/${name}_*.cpp")
  foreach(f ${old})
    if(NOT f IN_LIST files)
      file(REMOVE "${f}")
    endif()
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# gcc warns of a class with a base in an anonymous namespace when the class is
# defined outside the unit's main file, as every test fixture's test classes
# now are.
function(cubeclient_unity_options target)
  if(CUBECLIENT_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
