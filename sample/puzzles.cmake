# The zoom views' documents and the cabinet of puzzles, drawn by "datatool view-draw" (the puzzle
# screens' own pictures come from puzzle_art.cmake). The puzzles' sound events are tones.

# The documents.
aldane_sample_output(CMN/CMN/Pics/LettreDechiree.jpg COMMAND datatool view-draw @OUTPUT@ 400 300 --label LETTER)
aldane_sample_output(CMN/CMN/Pics/PapierBrule.jpg COMMAND datatool view-draw @OUTPUT@ 400 300 --label ASHES)
aldane_sample_output(CMN/CMN/Pics/LivresFormules.jpg COMMAND datatool view-draw @OUTPUT@ 640 480 --label BOOKS)

# The cabinet of optional puzzles.
aldane_sample_output(CMN/CMN/Pics/Cabinet.jpg
  COMMAND datatool view-draw @OUTPUT@ 640 480 --label CABINET --exit 0,400,640,480)

# The puzzles' sound events.
aldane_sample_output(CMN/CMN/WAV/P_ButtonClick.wav COMMAND datatool tone @OUTPUT@ 22050 1 1200:30)
aldane_sample_output(CMN/CMN/WAV/P_Echec.wav COMMAND datatool tone @OUTPUT@ 22050 1 220:120 165:180)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_Marche.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:60 silence:40 noise:80)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_MarchePas.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:40 110:200)
