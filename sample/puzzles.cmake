# The attic door's keypad and the zoom views of the documents, with stand-in pictures made by the
# sample's existing drawing commands: backgrounds and documents by "datatool view-draw", the
# keypad's buttons, digits and diode from the in-game display's pictures ("datatool hud-art",
# hud.cmake's aldane_hud_sheet drawing). Sheets of the keypad are placed for the 640 x 480 screen
# the sample plays on. The puzzles' sound events are tones.

# The keypad's backgrounds (the attic door's variant and the other) and the documents.
foreach(picture SC_puzzle_fond SL_puzzle_fond)
  aldane_sample_output(CMN/CMN/Jpg/${picture}.jpg COMMAND datatool view-draw @OUTPUT@ 640 480 --label KEYPAD)
endforeach()
aldane_sample_output(CMN/CMN/Pics/LettreDechiree.jpg COMMAND datatool view-draw @OUTPUT@ 400 300 --label LETTER)
aldane_sample_output(CMN/CMN/Pics/PapierBrule.jpg COMMAND datatool view-draw @OUTPUT@ 400 300 --label ASHES)
aldane_sample_output(CMN/CMN/Pics/LivresFormules.jpg COMMAND datatool view-draw @OUTPUT@ 640 480 --label BOOKS)

# aldane_puzzle_sheet(<sheet> <offset X,Y or "centre"> <art frame>...): a sheet of hud-art
# pictures (ART or ART:FRAME), each frame drawn at the offset or centred on the sprite's point.
function(aldane_puzzle_sheet sheet place)
  set(pngs)
  foreach(entry ${ARGN})
    string(REPLACE ":" ";" parts ${entry})
    string(REPLACE ":" "_" stem ${entry})
    set(png ${hud_art}/${stem}.png)
    get_property(made GLOBAL PROPERTY ALDANE_HUD_ART)
    if(NOT png IN_LIST made)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${hud_art}
        COMMAND datatool hud-art ${parts} ${png}
        DEPENDS datatool
        VERBATIM)
      set_property(GLOBAL APPEND PROPERTY ALDANE_HUD_ART ${png})
    endif()
    list(APPEND pngs ${png})
  endforeach()
  if(place STREQUAL "centre")
    set(where --centre)
  else()
    set(where --offset ${place})
  endif()
  aldane_sample_output(CMN/CMN/Spr/${sheet}.SPR COMMAND datatool spr-build @OUTPUT@ ${pngs} ${where} DEPENDS ${pngs})
endfunction()

# The base-20 digits 0 to 19: until their own dot-and-bar pictures, the counters' digits, the
# units digit of the number.
set(digit_frames)
foreach(d RANGE 19)
  math(EXPR units "${d} % 10")
  list(APPEND digit_frames digit:${units})
endforeach()
aldane_puzzle_sheet(SC_points_barre centre ${digit_frames})
# Buttons: released and pressed, at their widgets' places.
aldane_puzzle_sheet(SC_annuler 263,263 quit:0 quit:3)
aldane_puzzle_sheet(SC_valider 347,262 quit:0 quit:3)
aldane_puzzle_sheet(SC_bouton01 264,224 up:0 up:1)
aldane_puzzle_sheet(SC_bouton05 347,226 down:0 down:1)
# The diode beside the answer: right, then wrong.
aldane_puzzle_sheet(SC_diode 420,200 up:1 down:1)

# The cabinet of optional puzzles, the taps' boards and the ideogram grid (their buttons are left
# to their own pictures: until then the background's grid shows where they lie).
aldane_sample_output(CMN/CMN/Pics/Cabinet.jpg
  COMMAND datatool view-draw @OUTPUT@ 640 480 --label CABINET --exit 0,400,640,480)
aldane_sample_output(CMN/CMN/Jpg/PT_ideogrammes.jpg COMMAND datatool view-draw @OUTPUT@ 640 480 --label IDEOGRAMS)
foreach(board 25 26)
  aldane_sample_output(CMN/CMN/Jpg/E_Puzzle_robinet_w${board}.jpg
    COMMAND datatool view-draw @OUTPUT@ 640 480 --label TAPS)
endforeach()

# The puzzles' sound events.
aldane_sample_output(CMN/CMN/WAV/P_ButtonClick.wav COMMAND datatool tone @OUTPUT@ 22050 1 1200:30)
aldane_sample_output(CMN/CMN/WAV/P_Echec.wav COMMAND datatool tone @OUTPUT@ 22050 1 220:120 165:180)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_Marche.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:60 silence:40 noise:80)
aldane_sample_output(CMN/CMN/WAV/P_Serrure_MarchePas.wav COMMAND datatool tone @OUTPUT@ 22050 1 noise:40 110:200)
