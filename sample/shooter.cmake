# The shooter on the hall's shelf behind the player (the panorama's face 1, of 768 pixels): three
# cans, the ball resting under them, the ball thrown, which flies from the bottom of the screen to
# its middle wherever the player looks, and the puff shown where a can is hit. Pictures by
# "datatool shooter-art"; the thrown ball's flight through the hall is the .db track
# "db\Ba1Level1.db" (its sprite file's key, then the decor's .db name).
set(shooter_art ${CMAKE_CURRENT_BINARY_DIR}/shooter-art)

# aldane_shooter_picture(<out var> <art> <frame>): the picture <art>_<frame>.png under shooter-art/.
function(aldane_shooter_picture out_var art frame)
  set(out ${shooter_art}/${art}_${frame}.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shooter_art}
    COMMAND datatool shooter-art ${art} ${frame} ${out}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# aldane_shooter_sheet(<file> <art> <last frame> <spr-build placement option...>): a sheet of the
# art's frames 0 to the last, drawn flat on the screen.
function(aldane_shooter_sheet file art last)
  set(frames)
  foreach(frame RANGE ${last})
    aldane_shooter_picture(png ${art} ${frame})
    list(APPEND frames ${png})
  endforeach()
  aldane_sample_output(CMN/CMN/Spr/${file}
    COMMAND datatool spr-build @OUTPUT@ ${frames} ${ARGN}
    DEPENDS ${frames})
endfunction()

# aldane_shooter_warp(<file> <art> <first frame> <frames> <x> <y>): a sprite warp of face 1 whose
# frames are the art's frames from the first one on, each at (x, y) of the face.
function(aldane_shooter_warp file art first frames x y)
  set(desc ${shooter_art}/${file}.spwdesc)
  set(text "# ${file}: the frames of \"${art}\" on face 1\nface-size 768\n")
  set(pictures)
  math(EXPR last "${first} + ${frames} - 1")
  foreach(frame RANGE ${first} ${last})
    aldane_shooter_picture(png ${art} ${frame})
    list(APPEND pictures ${png})
    string(APPEND text "frame\npart 1 ${art}_${frame}.png ${x} ${y}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${desc} CONTENT "${text}" @ONLY)
  aldane_sample_output(CMN/CMN/Spw/${file}
    COMMAND datatool spw-build ${desc} @OUTPUT@
    DEPENDS ${pictures} ${desc})
endfunction()

# The cans stand at the horizon, 44 units apart at a distance of 300 (the .db nodes Ca1, Cb1 and
# Cc1): seen from behind, Ca1 is on the right.
aldane_shooter_warp(Ca_1.spw can 0 1 418 359)
aldane_shooter_warp(Cb_1.spw can 1 1 362 359)
aldane_shooter_warp(Cc_1.spw can 2 1 306 359)
# The ball at rest under the shelf, in the panorama.
aldane_shooter_warp(Br_1.spw ball 0 1 352 372)
# The ball thrown: a sheet drawn flat on the 1024 x 768 screen, its column's row 20 on the middle
# of the screen (frame 0 shows nothing).
aldane_shooter_sheet(Ba_1.SPR flight 11 --offset 480,364)
aldane_sample_output(CMN/CMN/Db/Ba1Level1.db
  COMMAND datatool db-build shooter/Ba1Level1.db.txt @OUTPUT@
  DEPENDS shooter/Ba1Level1.db.txt)

# The puff: a sheet centred on the point where the shooter places it.
aldane_shooter_sheet(Puff.SPR puff 5 --centre)
