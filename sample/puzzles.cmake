# The zoom views' pictures, drawn by "datatool zoom-art" for the 1024 x 768 screen (the documents
# on black in its middle, the bookcase filling it), and the cabinet of puzzles, drawn by "datatool
# view-draw" (the puzzle screens' own pictures come from puzzle_art.cmake). The puzzles' sound
# events are tones.

# The close-ups: the torn letter from the chest, the hearth with the paper that burns in it, the
# uncle's bookcase.
foreach(picture LettreDechiree.jpg PapierBrule.jpg LivresFormules.jpg)
  aldane_sample_output(CMN/CMN/Pics/${picture} COMMAND datatool zoom-art ${picture} @OUTPUT@)
endforeach()
aldane_sample_output(CMN/CMN/Spr/CA_lettre_brulee.SPR COMMAND datatool zoom-art CA_lettre_brulee.SPR @OUTPUT@)

# The cabinet of optional puzzles, its drawers each with the sign of its puzzle.
aldane_sample_output(CMN/CMN/Pics/Cabinet.jpg
  COMMAND datatool view-draw @OUTPUT@ 1024 768 --view cabinet)

# The puzzles' sound events.
aldane_sample_output(CMN/CMN/WAV/P_ButtonClick.wav COMMAND datatool tone @OUTPUT@ 22050 1 1200:30)
aldane_sample_output(CMN/CMN/WAV/P_Echec.wav COMMAND datatool tone @OUTPUT@ 22050 1 220:120 165:180)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_Marche.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:60 silence:40 noise:80)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_MarchePas.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:40 110:200)

# The shapes puzzle's sound events.
aldane_sample_output(CMN/CMN/WAV/P_PT_Touche.wav COMMAND datatool tone @OUTPUT@ 22050 1 900:40)
aldane_sample_output(CMN/CMN/WAV/P_PT_BonneReponse.wav COMMAND datatool tone @OUTPUT@ 22050 1 660:90 880:90 1320:160)
aldane_sample_output(CMN/CMN/WAV/P_PT_MauvaiseReponse.wav COMMAND datatool tone @OUTPUT@ 22050 1 330:120 247:120 196:220)

# The harmonic educator's sixteen notes, "P_EH_<row><column>": the C major scale from C4 up two
# octaves and a step, row by row.
set(_eh_notes 1A:262 1B:294 1C:330 1D:349 2A:392 2B:440 2C:494 2D:523 3A:587 3B:659 3C:698 3D:784 4A:880 4B:988
              4C:1047 4D:1175)
foreach(note ${_eh_notes})
  string(REPLACE ":" ";" _eh ${note})
  list(GET _eh 0 _eh_name)
  list(GET _eh 1 _eh_hz)
  aldane_sample_output(CMN/CMN/WAV/P_EH_${_eh_name}.wav COMMAND datatool tone @OUTPUT@ 22050 1 ${_eh_hz}:450)
endforeach()
