# The message boxes: the game's question box (Spr\I_popup_*.SPR, scp\Interface\MsgBox*.scp)
# and the engine's modal box (spr\I_popup_H*.SPR), drawn by "datatool popup-art", with the
# sounds of the box's opening and of a choice.
set(popup_art ${CMAKE_CURRENT_BINARY_DIR}/popup-art)

function(aldane_popup_picture out_var)
  string(REPLACE ";" "_" name "${ARGN}")
  set(out ${popup_art}/${name}.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${popup_art}
    COMMAND datatool popup-art ${ARGN} ${out}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The panel hangs from its centre, as the box places it.
aldane_popup_picture(panel_png popup)
foreach(sheet I_popup_ecran I_popup_H)
  aldane_sample_output(CMN/CMN/Spr/${sheet}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${panel_png} --offset -232,-118
    DEPENDS ${panel_png})
endforeach()

# The buttons: four faces each (normal, under the mouse, disabled, pressed), centred. The
# question box screen places its own; the engine's box puts its buttons in its lower corners,
# where a clear margin around each keeps it off the box's frame.
set(button_faces)
set(corner_faces)
foreach(face RANGE 3)
  aldane_popup_picture(png button ${face})
  list(APPEND button_faces ${png})
  aldane_popup_picture(png corner-button ${face})
  list(APPEND corner_faces ${png})
endforeach()
foreach(sheet I_popup_oui I_popup_non)
  aldane_sample_output(CMN/CMN/Spr/${sheet}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${button_faces} --offset -75,-22
    DEPENDS ${button_faces})
endforeach()
foreach(sheet I_popup_H_boutonG I_popup_H_boutonD)
  aldane_sample_output(CMN/CMN/Spr/${sheet}.SPR
    COMMAND datatool spr-build @OUTPUT@ ${corner_faces} --offset -89,-34
    DEPENDS ${corner_faces})
endforeach()

aldane_sample_output(CMN/CMN/WAV/ouverturemenu.wav COMMAND datatool tone @OUTPUT@ 22050 1 523+659:90 784:120)
aldane_sample_output(CMN/CMN/WAV/choixmenu.wav COMMAND datatool tone @OUTPUT@ 22050 1 880:40)
