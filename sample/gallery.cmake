# The bonus gallery (scp\Interface\MediaViewer*.scp) on the sample's 1024 x 768 screen: the frames
# around its thumbnails, drawn by "datatool gallery-art" (its page buttons are the journal's,
# documents.cmake); the thumbnails of the entries the story unlocks and the full-screen picture of
# the hall's face; the logo movie's subtitles where the gallery looks for them ("txt\" + the movie's
# name + ".srt", in each language's folder); the music its sound entry plays.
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
    COMMAND datatool spr-build @OUTPUT@ ${frame_rest} ${frame_lit} --offset -137,-106
    DEPENDS ${frame_rest} ${frame_lit})
endforeach()

# Behind them, the menu's backdrop without its title.
aldane_sample_output(CMN/CMN/Pics/Bonus_Fond.jpg COMMAND datatool menu-art backdrop @OUTPUT@)

# The thumbnails (256 x 192, the size of their places) carry each language's word: they are made
# per language (pictures-with-words.txt).
# The hall's picture: its front face as the player sees it, as large as the gallery's full-screen
# place is high (560 of 768).
aldane_sample_output(CMN/CMN/Pics/Bonus_Hall.jpg
  COMMAND datatool face-draw @OUTPUT@ 0 --size 560 --room hall --unmarked)
foreach(language FR UK)
  aldane_sample_output(LOC/${language}/CMN/txt/qov.srt
    COMMAND datatool srt-build movies/Logo.${language}.subtitles @OUTPUT@
    DEPENDS movies/Logo.${language}.subtitles)
endforeach()
# The music of the gallery's sound entry (unlocked by the hall's fan): a slow tune whose end leads
# back to its start, for the gallery plays it in a loop.
aldane_sample_output(CMN/CMN/WAV/M_Bonus.WAV
  COMMAND datatool tone @OUTPUT@ 22050 2 392+196:500 440+220:500 494+247:500 523+262:1000 494+247:500 440+220:500
          392+196:1000 330+165:500 349+175:500 392+196:500 440+220:1000 392+196:500 349+175:500 330+165:500
          294+147:1000)
