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
