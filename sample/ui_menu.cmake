# The menu object's pages: their background picture, and the options page's volume slider, its
# thumb and the track it runs along (the list box's background and scroll bar sheets are made in
# sprites.cmake). The page itself is built by
# the scripts Scp/BUILDMENU.scp and Scp/Menu/.
# (Read after sprites.cmake, whose aldane_sprite_picture it uses: the parts are read in name order.)
# The background is the main menu's backdrop with its rule under the pages' titles.
aldane_sample_output(CMN/CMN/Pics/Menu.jpg
  COMMAND datatool menu-art page @OUTPUT@)

aldane_sprite_picture(knob knob_png)
aldane_sample_output(CMN/CMN/Spr/MenuKnob.spr
  COMMAND datatool spr-build @OUTPUT@ ${knob_png}
  DEPENDS ${knob_png})

aldane_sprite_picture(slidertrack track_png)
aldane_sample_output(CMN/CMN/Spr/MenuTrack.spr
  COMMAND datatool spr-build @OUTPUT@ ${track_png}
  DEPENDS ${track_png})
