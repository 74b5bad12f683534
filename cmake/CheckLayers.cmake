# The layering check, run as a test: every library of the tree stands on the layers below its own.
#
#   cmake -DSOURCE_DIR=... "-DLAYERS=platform/system;...;scene,views;..." -DLINKS=links.cmake
#         "-DOUTSIDE=tests;bench;fuzz" -P CheckLayers.cmake
#
# LAYERS lists the layers, bottom first. A layer is one folder, or several joined by commas (or
# colons) when their code calls each other. A folder holds the files under it, except those of a
# subfolder that is listed itself (sound/library is not part of sound).
# - A file may include headers of its own layer and of the layers below, never of a layer above;
#   a header of the tree that lies in no layer is refused too.
# - LINKS is a CMake file written by the configuration: LAYERED_TARGETS names the project's
#   libraries and programs, FOLDER_<target> the folder each is declared in and LINKS_<target> what
#   it links. A target links only libraries of its own layer and below; what is not one of the
#   project's targets (SDL2, Lua, a library file) is outside the check.
# - Every file of code and every target lies in a layer, except under the folders of OUTSIDE
#   (tests, benchmarks, fuzz targets) and the build folders.
# - No CMake file of the project may raise LINK_INTERFACE_MULTIPLICITY: the libraries would form
#   a cycle that the linker has to walk again.
cmake_minimum_required(VERSION 3.25)

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

# The layer of each listed folder (LAYER_OF_<folder>) and the layers as written (LAYER_<n>).
set(layer_count 0)
foreach(layer IN LISTS LAYERS)
  string(REGEX REPLACE "[ \t\r\n]" "" layer "${layer}")
  string(REGEX REPLACE "[,:]" ";" members "${layer}")
  string(REPLACE ";" "," layer "${members}")
  foreach(folder IN LISTS members)
    if(DEFINED LAYER_OF_${folder})
      problem("the folder ${folder} is listed in two layers")
    endif()
    set(LAYER_OF_${folder} ${layer_count})
  endforeach()
  set(LAYER_${layer_count} "${layer}")
  math(EXPR layer_count "${layer_count} + 1")
endforeach()

# The layer of a folder or of a file: that of the nearest listed folder holding it ("" for none).
function(layer_of path out)
  set(folder "${path}")
  while(NOT folder STREQUAL "")
    if(DEFINED LAYER_OF_${folder})
      set(${out} ${LAYER_OF_${folder}} PARENT_SCOPE)
      return()
    endif()
    string(FIND "${folder}" "/" slash REVERSE)
    if(slash LESS 0)
      break()
    endif()
    string(SUBSTRING "${folder}" 0 ${slash} folder)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Includes.
file(GLOB tops RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(files "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${SOURCE_DIR}/${top}" AND NOT top MATCHES "^(build|\\.)" AND NOT top IN_LIST OUTSIDE)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp"
         "${SOURCE_DIR}/${top}/*.inl" "${SOURCE_DIR}/${top}/*.c" "${SOURCE_DIR}/${top}/*.cpp")
    list(APPEND files ${found})
  endif()
endforeach()
set(include_pattern "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+/[^\">]+)[\">]")
foreach(file IN LISTS files)
  layer_of("${file}" own)
  if(own STREQUAL "")
    problem("${file} lies in no layer")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${include_pattern}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include_pattern}" line "${line}")
    set(header "${CMAKE_MATCH_1}")
    layer_of("${header}" level)
    if(level STREQUAL "")
      if(EXISTS "${SOURCE_DIR}/${header}")
        problem("${file} (layer ${LAYER_${own}}) includes \"${header}\", which lies in no layer")
      endif()
    elseif(level GREATER own)
      problem("${file} includes \"${header}\": layer ${LAYER_${level}} lies above layer ${LAYER_${own}}")
    endif()
  endforeach()
endforeach()

# Link lists.
include("${LINKS}")
foreach(target IN LISTS LAYERED_TARGETS)
  layer_of("${FOLDER_${target}}" own)
  if(own STREQUAL "")
    problem("library ${target} (folder ${FOLDER_${target}}) lies in no layer")
    continue()
  endif()
  # Link groups and link-only entries name their libraries inside a generator expression.
  string(REGEX REPLACE "\\$<[A-Z_]+:" "" items "${LINKS_${target}}")
  string(REGEX REPLACE "[,>]" ";" items "${items}")
  foreach(item IN LISTS items)
    if(item STREQUAL "" OR NOT DEFINED FOLDER_${item})
      continue()
    endif()
    layer_of("${FOLDER_${item}}" level)
    if(level STREQUAL "")
      problem("library ${target} (layer ${LAYER_${own}}) links ${item}, which lies in no layer")
    elseif(level GREATER own)
      problem("library ${target} links ${item}: layer ${LAYER_${level}} lies above layer ${LAYER_${own}}")
    endif()
  endforeach()
endforeach()

# No cycle left for the linker to repeat.
set(cmake_files "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${SOURCE_DIR}/${top}" AND NOT top MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/CMakeLists.txt" "${SOURCE_DIR}/${top}/*.cmake")
    list(APPEND cmake_files ${found})
  endif()
endforeach()
if(EXISTS "${SOURCE_DIR}/CMakeLists.txt")
  list(APPEND cmake_files CMakeLists.txt)
endif()
foreach(file IN LISTS cmake_files)
  if(file STREQUAL "cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "LINK_INTERFACE_MULTIPLICITY")
  if(lines)
    problem("${file} sets LINK_INTERFACE_MULTIPLICITY: the libraries it links form a cycle")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The layers are crossed (a layer may reach only its own and those below it):\n${problems}")
endif()
list(LENGTH files file_count)
list(LENGTH LAYERED_TARGETS target_count)
message(STATUS "Layering holds for ${file_count} files and ${target_count} libraries in ${layer_count} layers")
