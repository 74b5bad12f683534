# The picture story told when the player first looks into the attic's chest ("PlayComics"
# "Scp\Comics\Coffre.scp"): four panels drawn by "datatool comics-art", made into one sheet of
# four frames centred on the middle of the screen; the story's sound; the voices of its voice-over
# and of its spoken line (named by the sound names of the string table's lines 5260 and 5261).
set(comics_art ${CMAKE_CURRENT_BINARY_DIR}/comics-art)
set(comics_frames)
foreach(n RANGE 3)
  set(png ${comics_art}/panel_${n}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${comics_art}
    COMMAND datatool comics-art panel ${n} ${png}
    DEPENDS datatool
    VERBATIM)
  list(APPEND comics_frames ${png})
endforeach()
aldane_sample_output(CMN/CMN/Spr/Comics_Coffre.SPR
  COMMAND datatool spr-build @OUTPUT@ --centre ${comics_frames}
  DEPENDS ${comics_frames})

# A slow chord a panel, ten seconds in all.
aldane_sample_output(CMN/CMN/WAV/Comics_Coffre.wav
  COMMAND datatool tone @OUTPUT@ 22050 1 220+277+330:2500 196+247+294:2500 175+220+262:2500 196+247+330:2500)
# The voice-over of the first panel (four seconds, as long as its line takes to read: it goes on
# over the second panel) and the spoken line of the last (four seconds, longer than its panel: the
# story waits for its end).
aldane_sample_output(CMN/CMN/OGG/Comics_Coffre_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 262+392:300 silence:100 294+440:350 silence:150 247+370:400 silence:100
          262+392:500 silence:120 262+392:300 silence:180 294+440:350 silence:120 247+370:400 silence:180
          262+392:500)
aldane_sample_output(CMN/CMN/OGG/NVComics_Coffre_2.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 330+495:300 silence:100 349+523:400 silence:200 294+440:500 silence:150
          330+495:450 silence:200 262+392:500 silence:150 294+440:500 silence:100 330+495:450)
