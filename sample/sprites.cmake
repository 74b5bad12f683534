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
  # A picture used by two files is drawn once.
  get_property(drawn GLOBAL PROPERTY ALDANE_SPRITE_PICTURES)
  if(NOT out IN_LIST drawn)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${sprite_art}
      COMMAND datatool sprite-art ${args} ${out}
      DEPENDS datatool
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY ALDANE_SPRITE_PICTURES ${out})
  endif()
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
# The list of saved games, narrower, beside their thumbnail on the save and load pages.
aldane_sprite_picture(slotback slotback_png)
aldane_sample_output(CMN/CMN/Spr/SlotBack.spr
  COMMAND datatool spr-build @OUTPUT@ ${slotback_png}
  DEPENDS ${slotback_png})

# The cursor over an object that can be taken (slot 10): an open hand, centred.
aldane_sprite_picture(take take_png)
aldane_sample_output(CMN/CMN/Spr/C_Take.SPR
  COMMAND datatool spr-build @OUTPUT@ ${take_png} --offset -16,-16
  DEPENDS ${take_png})

# The cursor over a thing that is used where it stands (slot 12): a cogwheel, centred.
aldane_sprite_picture(use act_png)
aldane_sample_output(CMN/CMN/Spr/C_Act.SPR
  COMMAND datatool spr-build @OUTPUT@ ${act_png} --offset -16,-16
  DEPENDS ${act_png})

# aldane_sample_warp(<file> <art> <frames> <face> <x> <y>): a sprite warp of the panorama's first
# scene (faces of 768 pixels): frame k of the art "<art>" at (x, y) of the face, written through
# a spw-build description laid beside the pictures.
function(aldane_sample_warp file art frames face x y)
  set(desc ${sprite_art}/${art}.spwdesc)
  set(text "# ${file}: the frames of \"${art}\" on face ${face}\nface-size 768\n")
  set(pictures)
  math(EXPR last "${frames} - 1")
  foreach(frame RANGE ${last})
    aldane_sprite_picture(${art} png FRAME ${frame})
    list(APPEND pictures ${png})
    string(APPEND text "frame\npart ${face} ${art}_${frame}.png ${x} ${y}\n")
  endforeach()
  # Written only when its text changes: a new time on it would rebuild the data.
  file(CONFIGURE OUTPUT ${desc} CONTENT "${text}" @ONLY)
  aldane_sample_output(CMN/CMN/Spw/${file}
    COMMAND datatool spw-build ${desc} @OUTPUT@
    DEPENDS ${pictures} ${desc})
endfunction()

# The hall's fan, right of the door at the horizon, and its clock, high on the left.
aldane_sample_warp(Fan_1.spw fan 8 0 560 300)
aldane_sample_warp(Clock_1.spw clock 4 0 150 200)
