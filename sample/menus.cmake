# The main menu's data: its pictures and sprites drawn by "datatool menu-art", its sounds made by
# "datatool tone", and the second logo movie. The scripts are scp/Interface/Menus.scp (the module)
# and scp/Interface/MenusInterface2.scp (the page) under data/.
set(menu_art ${CMAKE_CURRENT_BINARY_DIR}/menu-art)

# aldane_menu_picture(<out var> <file name> <menu-art arguments...>)
function(aldane_menu_picture out_var file)
  set(out ${menu_art}/${file})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${menu_art}
    COMMAND datatool menu-art ${ARGN} ${out}
    DEPENDS datatool
    VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# aldane_menu_sheet(<sheet> <offset> <picture>...): one sprite sheet of the menu.
function(aldane_menu_sheet sheet offset)
  aldane_sample_output(CMN/CMN/Spr/${sheet}
    COMMAND datatool spr-build @OUTPUT@ ${ARGN} --offset ${offset}
    DEPENDS ${ARGN})
endfunction()

# Buttons: rest, hovered, disabled, pressed, then six frames of the opening animation; a button's
# point is the centre of its sprite.
set(frames)
foreach(frame RANGE 9)
  aldane_menu_picture(png button_${frame}.png button ${frame})
  list(APPEND frames ${png})
endforeach()
aldane_menu_sheet(M_Button.SPR -150,-28 ${frames})

aldane_menu_picture(png knob.png knob)
aldane_menu_sheet(M_Knob.SPR -12,-20 ${png})

# Avatars: selected, hovered, normal, blocked; the large one shows the chosen avatar.
foreach(avatar RANGE 1 5)
  set(frames)
  foreach(frame RANGE 3)
    aldane_menu_picture(png avatar${avatar}_${frame}.png avatar ${avatar} ${frame})
    list(APPEND frames ${png})
  endforeach()
  aldane_menu_sheet(M_Avatar${avatar}.SPR -48,-48 ${frames})
endforeach()
set(frames)
foreach(frame RANGE 4)
  aldane_menu_picture(png zoom_${frame}.png zoom ${frame})
  list(APPEND frames ${png})
endforeach()
aldane_menu_sheet(M_AvatarZoom.SPR -80,-80 ${frames})

foreach(picture background track)
  if(picture STREQUAL "background")
    set(name M_Fond.jpg)
  else()
    set(name M_Volume.jpg)
  endif()
  aldane_sample_output(CMN/CMN/Pics/${name}
    COMMAND datatool menu-art ${picture} @OUTPUT@)
endforeach()

# The menu's sounds: the opening, a choice, the way back, and the menu music.
aldane_sample_output(CMN/CMN/WAV/ouverturemenu.wav COMMAND datatool tone @OUTPUT@ 22050 1 330:80 440:80 660:160)
aldane_sample_output(CMN/CMN/WAV/choixmenu.wav COMMAND datatool tone @OUTPUT@ 22050 1 880:60)
aldane_sample_output(CMN/CMN/WAV/Clic_Retour.wav COMMAND datatool tone @OUTPUT@ 22050 1 660:50 440:70)
aldane_sample_output(CMN/CMN/WAV/M_interface.WAV
  COMMAND datatool tone @OUTPUT@ 22050 2 220+277+330:1500 196+247+294:1500 175+220+262:1500 196+247+294:1500)
