# Cursors and sprite sheets: pictures drawn by "datatool sprite-art" at build time, made into
# ".SPR" sheets by "datatool spr-build" (platform/spr/README.md).
set(sprite_art ${CMAKE_CURRENT_BINARY_DIR}/sprite-art)

# aldane_sprite_picture(<name> [FRAME n]): the picture <name>[_n].png under sprite-art/.
function(aldane_sprite_picture name out_var)
  cmake_parse_arguments(A "" "FRAME" "" ${ARGN})
  if(DEFINED A_FRAME)
    set(out ${sprite_art}/${name}_${A_FRAME}.png)
    set(args ${name} ${A_FRAME})
  else()
    set(out ${sprite_art}/${name}.png)
    set(args ${name})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${sprite_art}
    COMMAND datatool sprite-art ${args} ${out}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The cursors: one sheet each. The arrow's tip is its hot spot; the others are centred.
aldane_sprite_picture(arrow arrow_png)
aldane_sample_output(CMN/CMN/Spr/C_Arrow.SPR
  COMMAND datatool spr-build @OUTPUT@ ${arrow_png} --offset -2,-2
  DEPENDS ${arrow_png})
foreach(cursor neutral go turn0 turn1 turn2 turn3 turn4 turn5 turn6 turn7)
  aldane_sprite_picture(${cursor} png)
  string(SUBSTRING ${cursor} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${cursor} 1 -1 rest)
  aldane_sample_output(CMN/CMN/Spr/C_${first}${rest}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${png} --offset -16,-16
    DEPENDS ${png})
endforeach()

# An animated sheet: the fan turning, eight frames centred on its hub.
set(fan_frames)
foreach(frame RANGE 7)
  aldane_sprite_picture(fan png FRAME ${frame})
  list(APPEND fan_frames ${png})
endforeach()
aldane_sample_output(CMN/CMN/Spr/A_Fan.SPR
  COMMAND datatool spr-build @OUTPUT@ ${fan_frames} --offset -32,-32
  DEPENDS ${fan_frames})

# The list box's scroll bar (arrows and thumb, each at rest, under the mouse and pressed) and the
# list's background, as the list box commands and the menus load them.
foreach(piece ButtonUp ButtonDown Slider)
  string(TOLOWER ${piece} art)
  set(piece_frames)
  foreach(frame RANGE 2)
    aldane_sprite_picture(${art} png FRAME ${frame})
    list(APPEND piece_frames ${png})
  endforeach()
  aldane_sample_output(CMN/CMN/Spr/Test_${piece}.spr
    COMMAND datatool spr-build @OUTPUT@ ${piece_frames}
    DEPENDS ${piece_frames})
endforeach()
aldane_sprite_picture(listback listback_png)
aldane_sample_output(CMN/CMN/Spr/ListBack.spr
  COMMAND datatool spr-build @OUTPUT@ ${listback_png}
  DEPENDS ${listback_png})
