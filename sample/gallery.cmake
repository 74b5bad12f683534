# The bonus gallery (scp\Interface\MediaViewer*.scp): the frames around its thumbnails and its page
# buttons, drawn by "datatool gallery-art"; the thumbnails of the entries the story unlocks and the
# full-screen picture of the hall's face; the logo movie's subtitles where the gallery looks for
# them ("txt\" + the movie's name + ".srt"), in each language's folder.
set(gallery_art ${CMAKE_CURRENT_BINARY_DIR}/gallery-art)

function(aldane_gallery_picture out_var name frame)
  set(out ${gallery_art}/${name}_${frame}.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gallery_art}
    COMMAND datatool gallery-art ${name} ${frame} ${out}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The nine frames share two faces: at rest and under the mouse, centred on their widget.
aldane_gallery_picture(frame_rest frame 0)
aldane_gallery_picture(frame_lit frame 1)
foreach(n RANGE 1 9)
  aldane_sample_output(CMN/CMN/Spr/I_BD_cadre${n}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${frame_rest} ${frame_lit} --offset -85,-66
    DEPENDS ${frame_rest} ${frame_lit})
endforeach()

# The page buttons: four faces each, centred on the button's point.
foreach(entry "start|debut" "previous|precedent" "next|suivant" "end|fin")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 art)
  list(GET parts 1 sheet)
  set(faces)
  foreach(face RANGE 3)
    aldane_gallery_picture(png ${art} ${face})
    list(APPEND faces ${png})
  endforeach()
  aldane_sample_output(CMN/CMN/Spr/I_journal_${sheet}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${faces} --offset -9,-8
    DEPENDS ${faces})
endforeach()

# Thumbnails: 256 x 192 on the 1024 x 768 layout, drawn at the sample's 640 x 480.
foreach(entry "Hall|HALL" "Logo|LOGO" "Fan|FAN" "Comics|COMICS")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 label)
  aldane_sample_output(CMN/CMN/Pics/Bonus_${name}_Mini.jpg
    COMMAND datatool view-draw @OUTPUT@ 160 120 --label ${label})
endforeach()
# The hall's front face, as large as the gallery's full-screen place is high (560 of 768).
aldane_sample_output(CMN/CMN/Pics/Bonus_Hall.jpg
  COMMAND datatool face-draw @OUTPUT@ 0 --size 350 --label WARP_1)
foreach(language FR UK)
  aldane_sample_output(LOC/${language}/CMN/txt/qov.srt
    COMMAND datatool srt-build movies/Logo.${language}.subtitles @OUTPUT@
    DEPENDS movies/Logo.${language}.subtitles)
endforeach()
