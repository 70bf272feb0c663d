cmake_policy(VERSION 3.18)
# Checks that no source includes a header of a layer above its own.
#
#   cmake -DROOT=<source tree> -P cmake/CheckLayers.cmake
#
# The compiler already refuses most such includes (each library has only its
# own folder public), but not all: a header found next to the includer, a
# relative path, or a program that links everything. This check reads every
# source and header of the engine, the platform and the programs, resolves
# each quoted include the way the build does, and prints one line per include
# that goes up; it fails when there is any.
#
# The order, lowest first; a layer may include its own headers and those of
# the layers it lists.
set(layer_names boo bla framework bla_android physics xml shell platform apps tools)
set(allowed_boo "")
set(allowed_bla boo)
set(allowed_framework boo)
set(allowed_bla_android boo bla framework)
set(allowed_physics boo bla)
set(allowed_xml boo bla)
set(allowed_shell boo bla framework bla_android physics xml)
set(allowed_platform ${allowed_shell} shell)
set(allowed_apps ${allowed_platform} platform)
set(allowed_tools ${allowed_platform} platform)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: pass -DROOT=<source tree>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# The layer a path (relative to ROOT) belongs to, or "" outside the layers.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^Classes/Common/")
    set(layer boo)
  elseif(path MATCHES "^Classes/bla/")
    set(layer bla)
  elseif(path MATCHES "^Classes/framework/")
    set(layer framework)
  elseif(path MATCHES "^Classes/bla_android/")
    set(layer bla_android)
  elseif(path MATCHES "^Classes/physics/")
    set(layer physics)
  elseif(path MATCHES "^Classes/xml/")
    set(layer xml)
  elseif(path MATCHES "^Classes/[^/]+$")
    set(layer shell)
  elseif(path MATCHES "^platform/")
    set(layer platform)
  elseif(path MATCHES "^apps/")
    set(layer apps)
  elseif(path MATCHES "^tools/")
    set(layer tools)
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/Classes/*.h" "${ROOT}/Classes/*.cpp"
  "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp"
  "${ROOT}/apps/*.h" "${ROOT}/apps/*.cpp"
  "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp")

# Every header by file name: the build puts each layer's folders (and each room
# of bla) on the include path, so a bare name can come from any of them.
foreach(path ${sources})
  if(path MATCHES "\\.h$")
    get_filename_component(name "${path}" NAME)
    layer_of("${path}" layer)
    list(APPEND "by_name_${name}" "${layer}")
  endif()
endforeach()

set(problems 0)
foreach(path ${sources})
  layer_of("${path}" from)
  if(from STREQUAL "")
    continue()
  endif()
  get_filename_component(dir "${path}" DIRECTORY)
  file(STRINGS "${ROOT}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    # Next to the includer (or relative to it) first, as the compiler looks.
    set(owners "")
    get_filename_component(beside "${ROOT}/${dir}/${included}" ABSOLUTE)
    if(EXISTS "${beside}")
      file(RELATIVE_PATH beside_rel "${ROOT}" "${beside}")
      layer_of("${beside_rel}" owner)
      if(NOT owner STREQUAL "")
        set(owners ${owner})
      endif()
    else()
      get_filename_component(name "${included}" NAME)
      set(owners ${by_name_${name}})
    endif()
    if(NOT owners)
      continue()  # a system or generated header
    endif()
    # Fine when the name is the includer's own or a lower layer's header.
    set(ok FALSE)
    foreach(owner ${owners})
      if(owner STREQUAL from OR owner IN_LIST allowed_${from})
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      list(GET owners 0 owner)
      message("${path}: includes \"${included}\" of layer ${owner}, above ${from}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

if(problems GREATER 0)
  message(FATAL_ERROR "${problems} include(s) reach up a layer")
endif()
message(STATUS "layers: every include goes down or stays in its layer")
