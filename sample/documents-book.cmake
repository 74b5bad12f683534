# The ideogram book and the combination history: their backgrounds, page buttons, the history's
# signs and frame, and the picture of the ideogram the attic's guardian teaches, drawn by
# "datatool book-art". The buttons and the frame are not placed by their widgets: their sheets
# carry their place on the 1024 x 768 screen.
set(book_art ${CMAKE_CURRENT_BINARY_DIR}/book-art)

# aldane_book_picture(<out var> <file name> <art name> [frame]): one picture of the art.
function(aldane_book_picture out_var file)
  set(png ${book_art}/${file})
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${book_art}
    COMMAND datatool book-art ${ARGN} ${png}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${png} PARENT_SCOPE)
endfunction()

aldane_sample_output(CMN/CMN/jpg/I_livre_fond.jpg COMMAND datatool book-art book @OUTPUT@)
aldane_sample_output(CMN/CMN/jpg/I_BricolageFond.jpg COMMAND datatool book-art workbench @OUTPUT@)

# The page buttons: four faces each (normal, over, disabled, pressed), at the button's place.
# <sheet>:<art>:<x>,<y> for the book's buttons, then the history's.
foreach(button
    I_livre_debut:first:235,666 I_livre_precedent:prev:277,666 I_livre_suivant:next:719,666
    I_livre_fin:last:759,666
    I_bricolage_debut:first:433,682 I_bricolage_precedent:prev:475,682 I_bricolage_suivant:next:518,682
    I_bricolage_fin:last:558,682)
  string(REPLACE ":" ";" parts ${button})
  list(GET parts 0 sheet)
  list(GET parts 1 art)
  list(GET parts 2 place)
  set(faces)
  foreach(face RANGE 3)
    aldane_book_picture(png ${sheet}_${face}.png ${art} ${face})
    list(APPEND faces ${png})
  endforeach()
  aldane_sample_output(CMN/CMN/Spr/${sheet}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${faces} --offset ${place}
    DEPENDS ${faces})
endforeach()

# The history's signs (plus, equals), centred in their widgets, and its frame around the panel.
aldane_book_picture(plus_png sign_0.png sign 0)
aldane_book_picture(equals_png sign_1.png sign 1)
aldane_sample_output(CMN/CMN/Spr/I_Formule.SPR
  COMMAND datatool spr-build @OUTPUT@ ${plus_png} ${equals_png} --centre
  DEPENDS ${plus_png} ${equals_png})
aldane_book_picture(frame_png frame.png frame)
aldane_sample_output(CMN/CMN/Spr/I_bricolage_cadre.SPR
  COMMAND datatool spr-build @OUTPUT@ ${frame_png} --offset 195,55
  DEPENDS ${frame_png})

# The alphabet's signs as the book shows them once learned (the guardian, the uncle's notebook and
# the attic's keypad teach some), drawn as the puzzles draw them: I_alphabet_<word>.SPR for the
# signs 0 to 20.
set(_signs nourriture vie aller eau vaincre mort air vide lumiere tenebres faim terre grandlunaire voir argent feu
           dard carnivore epee liane spores)
foreach(number RANGE 20)
  list(GET _signs ${number} word)
  aldane_book_picture(sign_png sign_${word}.png ideogram ${number})
  aldane_sample_output(CMN/CMN/Spr/I_alphabet_${word}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${sign_png} --centre
    DEPENDS ${sign_png})
endforeach()

# The guardian's voice for the line that teaches the ideogram (text 5106).
aldane_sample_output(CMN/CMN/OGG/Attic_Gardien_4.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 247+370:300 silence:100 220+330:300 silence:150 262+392:350 silence:100
          196+294:450 silence:120 247+370:300 silence:180 220+330:300 silence:120 262+392:350 silence:180
          196+294:450 silence:120 247+370:300 silence:180 220+330:300 silence:120 262+392:350 silence:180
          196+294:450 silence:120 247+370:300 silence:180 220+330:300)
