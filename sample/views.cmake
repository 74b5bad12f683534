# The still pictures of the sample's fixed views, at the screen's 1024 x 768 (tools/datatool/
# ViewArt.cpp): the workshop's desk seen from above, the way back along its bottom.
aldane_sample_output(CMN/CMN/Pics/Desk.jpg
  COMMAND datatool view-draw @OUTPUT@ 1024 768 --view desk)

# What lies on the desk's blotter: the key, the note and the mushroom, each the picture of the
# inventory object (hud.cmake draws it) as a sheet whose drawing offset is its place on the desk.
# The desk's sprite warps draw them flat, at the screen's corner plus that offset. The files'
# first two letters differ: a scene's sprite warps share saved states by them.
foreach(entry "KeyOnDesk|key|170,440" "NoteOnDesk|note|472,440" "MushroomOnDesk|mushroom|774,440")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 art)
  list(GET parts 2 place)
  aldane_sample_output(CMN/CMN/Spr/${file}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${hud_art}/${art}.png --offset ${place}
    DEPENDS ${hud_art}/${art}.png)
endforeach()

# A solved drawer of the cabinet carries a green seal near its top right corner (Cabinet.scp
# builds it with the scene once the drawer's puzzle is solved): the seal drawn by "datatool hud-art
# seal", one sheet per drawer whose drawing offset is the seal's place. The control box's drawer is
# never done and has none.
set(seal ${hud_art}/seal.png)
add_custom_command(OUTPUT ${seal}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${hud_art}
  COMMAND datatool hud-art seal ${seal}
  DEPENDS datatool
  VERBATIM)
foreach(entry "S1_SealTaps|420,76" "S2_SealGrid|900,76" "S3_SealLevers|420,348" "S4_SealShapes|900,348"
              "S5_SealEducator|420,580" "S6_SealScale|900,580")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 place)
  aldane_sample_output(CMN/CMN/Spr/${file}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${seal} --offset ${place}
    DEPENDS ${seal})
endforeach()
