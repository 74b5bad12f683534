# The menu object's options page: its background picture and the sprites of its list box (the
# panel, the scroll bar's arrows and thumb) and of its volume slider. The page itself is built by
# the scripts Scp/BUILDMENU.scp and Scp/Menu/.
# (Read after sprites.cmake, whose aldane_sprite_picture it uses: the parts are read in name order.)
aldane_sample_output(CMN/CMN/Pics/Menu.jpg
  COMMAND datatool view-draw @OUTPUT@ 640 480 --label MENU)

foreach(pair listpanel:MenuList barup:Test_ButtonUp bardown:Test_ButtonDown barthumb:Test_Slider knob:MenuKnob)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 art)
  list(GET pair 1 sheet)
  aldane_sprite_picture(${art} png)
  aldane_sample_output(CMN/CMN/Spr/${sheet}.spr
    COMMAND datatool spr-build @OUTPUT@ ${png}
    DEPENDS ${png})
endforeach()
