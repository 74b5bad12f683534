# The layering check, run as a test: the lower block stays below everything else.
#
#   cmake -DSOURCE_DIR=... -DLOWER_BLOCK="platform;core;resources;..." -DLINKS=links.cmake -P CheckLayers.cmake
#
# LOWER_BLOCK lists the folders of the lower block, bottom first. A file of one of them may include
# headers of its own folder and of the folders before it, never of a later folder, of the engine (engine/)
# (the core's top) or of a folder outside the block; likewise its library links only libraries of
# its own folder and the folders before it (and outside libraries such as SDL2 or Lua). LINKS is a
# CMake file written at generate time that sets LINKS_<target> to each lower library's link list.
# No CMake file of the project may raise LINK_INTERFACE_MULTIPLICITY.
cmake_minimum_required(VERSION 3.25)

set(problems "")

# The position of a path's folder in the lower block ("" when it lies above or outside it).
function(block_level path out)
  set(level "")
  if(NOT path MATCHES "^engine(/|$)")
    string(REGEX MATCH "^[^/]+" top "${path}")
    list(FIND LOWER_BLOCK "${top}" index)
    if(index GREATER -1)
      set(level ${index})
    endif()
  endif()
  set(${out} "${level}" PARENT_SCOPE)
endfunction()

# The position of a library target in the lower block ("" above it); "external" for what is not
# one of the project's libraries.
function(target_level name out)
  if(name MATCHES "::" OR name MATCHES "^[-/$]" OR name MATCHES "^(Threads|m|dl|pthread)$")
    set(${out} external PARENT_SCOPE)
  elseif(name MATCHES "^platform_")
    set(${out} 0 PARENT_SCOPE)
  else()
    list(FIND LOWER_BLOCK "${name}" index)
    if(index GREATER -1)
      set(${out} ${index} PARENT_SCOPE)
    else()
      set(${out} "" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Includes.
foreach(folder IN LISTS LOWER_BLOCK)
  list(FIND LOWER_BLOCK "${folder}" own)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    if(file MATCHES "^engine/")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
      block_level("${header}" level)
      if(level STREQUAL "" OR level GREATER own)
        string(APPEND problems "  ${file} includes \"${header}\", which lies above ${folder}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Link lists.
include("${LINKS}")
foreach(target IN LISTS LOWER_TARGETS)
  target_level("${target}" own)
  foreach(item IN LISTS LINKS_${target})
    target_level("${item}" level)
    if(level STREQUAL "external")
      continue()
    endif()
    if(level STREQUAL "" OR level GREATER own)
      string(APPEND problems "  library ${target} links ${item}, which lies above it\n")
    endif()
  endforeach()
endforeach()

# No cycle left for the linker to repeat.
file(GLOB tops RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(cmake_files CMakeLists.txt)
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${SOURCE_DIR}/${top}" AND NOT top MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/CMakeLists.txt" "${SOURCE_DIR}/${top}/*.cmake")
    list(APPEND cmake_files ${found})
  endif()
endforeach()
foreach(file IN LISTS cmake_files)
  if(file STREQUAL "cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "LINK_INTERFACE_MULTIPLICITY")
  if(lines)
    string(APPEND problems "  ${file} sets LINK_INTERFACE_MULTIPLICITY: the libraries it links form a cycle\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The lower block (${LOWER_BLOCK}) reaches above itself:\n${problems}")
endif()
list(LENGTH LOWER_TARGETS count)
message(STATUS "Layering holds for ${count} libraries of the lower block")
