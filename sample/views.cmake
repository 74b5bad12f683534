# The still pictures of the sample's fixed views: the workshop's desk, with a lighter band along
# the bottom where the zone back to the workshop lies.
aldane_sample_output(CMN/CMN/Pics/Desk.jpg
  COMMAND datatool view-draw @OUTPUT@ 640 480 --label DESK --exit 0,400,640,480)

# What lies on the desk: the key, the note and the mushroom, each the picture of the inventory
# object (hud.cmake draws it) as a sheet whose drawing offset is its place on the 640 x 480 desk.
# The desk's sprite warps draw them flat, at the screen's corner plus that offset. The files'
# first two letters differ: a scene's sprite warps share saved states by them.
foreach(entry "KeyOnDesk|key|110,270" "NoteOnDesk|note|280,270" "MushroomOnDesk|mushroom|450,270")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 art)
  list(GET parts 2 place)
  aldane_sample_output(CMN/CMN/Spr/${file}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${hud_art}/${art}.png --offset ${place}
    DEPENDS ${hud_art}/${art}.png)
endforeach()
