# Runs the layering check (CHECK) on a small tree made in WORK, once clean and once with each
# fault the check exists for, and compares its verdicts.
#
# The tree has two layers: "low,peer" (two folders that include each other) below "high". high
# includes low and links it; a test folder outside the layers includes anything.
cmake_minimum_required(VERSION 3.25)

set(layers "low,peer;high")

function(make_tree)
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/low/Low.h" "#pragma once\n#include \"peer/Peer.h\"\n#include <vector>\n")
  file(WRITE "${WORK}/low/Low.cpp" "#include \"low/Low.h\"\n#include <sys/types.h>\n")
  file(WRITE "${WORK}/peer/Peer.h" "#pragma once\n#include \"low/Low.h\"\n")
  file(WRITE "${WORK}/high/High.h" "#pragma once\n#include \"low/Low.h\"\n")
  file(WRITE "${WORK}/high/High.cpp" "#include \"high/High.h\"\n#include \"peer/Peer.h\"\n")
  file(WRITE "${WORK}/tests/HighTest.cpp" "#include \"high/High.h\"\n")
  file(WRITE "${WORK}/CMakeLists.txt" "add_subdirectory(low)\n")
  set(LINKS_low "peer;Threads::Threads" PARENT_SCOPE)
  set(LINKS_peer "" PARENT_SCOPE)
  set(LINKS_high "$<LINK_GROUP:RESCAN,low,peer>;PkgConfig::SDL2;/usr/lib/libexternal.a" PARENT_SCOPE)
endfunction()

# Writes the link lists and runs the check; "result" is "holds" or the check's message.
function(run_check)
  set(content "set(LAYERED_TARGETS [==[low;peer;high]==])\n")
  foreach(target low peer high)
    string(APPEND content "set(FOLDER_${target} ${target})\nset(LINKS_${target} [==[${LINKS_${target}}]==])\n")
  endforeach()
  file(WRITE "${WORK}/links.cmake" "${content}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} "-DLAYERS=${layers}" -DOUTSIDE=tests -DLINKS=${WORK}/links.cmake
            -P ${CHECK}
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(code EQUAL 0)
    set(result holds PARENT_SCOPE)
  else()
    set(result "${output}" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
function(expect case expected)
  if(expected STREQUAL "holds")
    if(NOT result STREQUAL "holds")
      string(APPEND failures "${case}: the check fails on a sound tree:\n${result}\n")
    endif()
  elseif(result STREQUAL "holds")
    string(APPEND failures "${case}: the check passes, expected \"${expected}\"\n")
  else()
    string(FIND "${result}" "${expected}" at)
    if(at LESS 0)
      string(APPEND failures "${case}: expected \"${expected}\" in:\n${result}\n")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The clean tree, then each fault on a fresh copy of it.
make_tree()
run_check()
expect("clean tree" holds)

make_tree()
file(APPEND "${WORK}/peer/Peer.h" "#include \"high/High.h\"\n")
run_check()
expect("upward include" "peer/Peer.h includes \"high/High.h\": layer high lies above layer low,peer")

make_tree()
set(LINKS_low "peer;high")
run_check()
expect("upward link" "library low links high: layer high lies above layer low,peer")

make_tree()
set(LINKS_peer "$<LINK_GROUP:RESCAN,low,high>")
run_check()
expect("upward link inside a link group" "library peer links high: layer high lies above layer low,peer")

make_tree()
file(WRITE "${WORK}/stray/Stray.cpp" "#include \"low/Low.h\"\n")
run_check()
expect("code outside the layers" "stray/Stray.cpp lies in no layer")

make_tree()
file(WRITE "${WORK}/stray/Stray.h" "#pragma once\n")
file(APPEND "${WORK}/low/Low.cpp" "#include \"stray/Stray.h\"\n")
run_check()
expect("a header outside the layers" "low/Low.cpp (layer low,peer) includes \"stray/Stray.h\", which lies in no layer")

make_tree()
# The property's name is put together so that this file does not trip the rule itself.
string(CONCAT property "LINK_INTERFACE_" "MULTIPLICITY")
file(WRITE "${WORK}/high/CMakeLists.txt" "set_property(TARGET high PROPERTY ${property} 3)\n")
run_check()
expect("repeated link cycle" "high/CMakeLists.txt sets ${property}")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
