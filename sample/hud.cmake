# The in-game display: the pictures of its panels, counters, dialogue background, buttons and
# object frames, and the sample's inventory objects, drawn by "datatool hud-art" and made into
# sheets by "datatool spr-build"; its click sound; and the dialogue's voices, tones written as
# Ogg Vorbis by "datatool tone" (the stand-in voice "wav\Blabla.wav" as WAV).
set(hud_art ${CMAKE_CURRENT_BINARY_DIR}/hud-art)

# aldane_hud_sheet(<sheet path under CMN/CMN> <art name> [frame...]): one sheet of the frames
# of that picture (no frame: a single picture), each frame centred on the sprite's point.
function(aldane_hud_sheet sheet art)
  set(pngs)
  set(frames ${ARGN})
  if(NOT frames)
    set(frames "-")
  endif()
  foreach(frame ${frames})
    if(frame STREQUAL "-")
      set(png ${hud_art}/${art}.png)
      set(args ${art})
    else()
      set(png ${hud_art}/${art}_${frame}.png)
      set(args ${art} ${frame})
    endif()
    get_property(made GLOBAL PROPERTY ALDANE_HUD_ART)
    if(NOT png IN_LIST made)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${hud_art}
        COMMAND datatool hud-art ${args} ${png}
        DEPENDS datatool
        VERBATIM)
      set_property(GLOBAL APPEND PROPERTY ALDANE_HUD_ART ${png})
    endif()
    list(APPEND pngs ${png})
  endforeach()
  # The page's sprites and buttons are drawn around their point: every frame is centred on it.
  aldane_sample_output(CMN/CMN/${sheet} COMMAND datatool spr-build @OUTPUT@ --centre ${pngs} DEPENDS ${pngs})
endfunction()

# Gauges and counters.
aldane_hud_sheet(Spr/I_saut_fond.SPR panel)
aldane_hud_sheet(Spr/I_saut_barre.SPR bar-jump)
aldane_hud_sheet(Spr/I_Saut_slider.SPR slider)
aldane_hud_sheet(Spr/I_atelier_bulles_fond.SPR panel)
aldane_hud_sheet(Spr/I_atelier_bulles_barre.SPR bar-water)
aldane_hud_sheet(Spr/I_Atelier_sablier_fond.SPR panel)
aldane_hud_sheet(Spr/I_Atelier_sablier_barre.SPR bar-sand)
aldane_hud_sheet(Spr/I_Atelier_sablier.SPR hourglass 0 1 2 3)
aldane_hud_sheet(Spr/I_Atelier_Altimetre_fond.SPR panel)
aldane_hud_sheet(Spr/I_Atelier_Altimetre_slider.SPR slider)
aldane_hud_sheet(Spr/I_Atelier_vitesse_fond.SPR panel)
aldane_hud_sheet(Spr/I_Atelier_vitesse_aiguille.SPR needle 0 1 2 3 4 5 6 7)
aldane_hud_sheet(Spr/I_Argent.spr money)
foreach(n 1 2 3 4)
  aldane_hud_sheet(Spr/I_Argent${n}.spr digit 0 1 2 3 4 5 6 7 8 9)
endforeach()
aldane_hud_sheet(Spr/I_Atelier_QI.SPR qi 0 1 2 3)
foreach(n 1 2 3)
  aldane_hud_sheet(Spr/I_atelier_compteur_A_${n}.SPR digit 0 1 2 3 4 5 6 7 8 9)
endforeach()
# Dialogue background, buttons and object frames.
aldane_hud_sheet(Spr/I_zonetexte.SPR text-back)
aldane_hud_sheet(Spr/I_Quitter.SPR quit 0 1 2 3)
aldane_hud_sheet(Spr/I_Fermer.SPR close 0 1 2 3)
aldane_hud_sheet(Spr/I_atelier_txt_haut.SPR up 0 1)
aldane_hud_sheet(Spr/I_atelier_txt_bas.SPR down 0 1)
aldane_hud_sheet(Spr/A_Cadre_objet_tenu.SPR hold)
aldane_hud_sheet(Spr/A_prise_objet.SPR take)
# The objects found on the desk.
aldane_hud_sheet(Spr/O_Cle.SPR key)
aldane_hud_sheet(Spr/O_Note.SPR note)
aldane_hud_sheet(Spr/O_Champignon.SPR mushroom)

# Sounds of the page and the dialogue's voices (named by the sound names of the string table's
# lines 5101 to 5104). Every voice whose line shows a subtitle lasts as long as the line takes to
# read, in either language: 1.5 s at least, and a second for every 15 characters; the stand-in
# voice serves many lines and lasts as long as the longest of them.
aldane_sample_output(CMN/CMN/wav/I_Clic_Retour.wav COMMAND datatool tone @OUTPUT@ 22050 1 1200:30 800:30)
aldane_sample_output(CMN/CMN/wav/Blabla.wav
  COMMAND datatool tone @OUTPUT@ 22050 1 180+270:150 silence:50 200+300:150 silence:50 160+240:200 silence:120
          180+270:150 silence:180 200+300:150 silence:120 160+240:200 silence:180 180+270:150 silence:120
          200+300:150 silence:180 160+240:200 silence:120 180+270:150 silence:180 200+300:150 silence:120
          160+240:200 silence:180 180+270:150)
aldane_sample_output(CMN/CMN/OGG/Attic_Gardien_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 220+330:250 silence:80 247+370:300 silence:120 196+294:400 silence:200
          220+330:300 silence:100 247+370:350 silence:100 196+294:450)
aldane_sample_output(CMN/CMN/OGG/NVAttic_Player_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 330+495:200 silence:80 294+440:260 silence:100 349+523:300 silence:200
          330+495:250 silence:80 294+440:300 silence:100 262+392:400 silence:120 330+495:200 silence:180
          294+440:260)
aldane_sample_output(CMN/CMN/OGG/Attic_Gardien_2.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 262+392:300 silence:100 233+350:350 silence:200 262+392:300 silence:100
          220+330:350 silence:100 196+294:500 silence:120 262+392:300 silence:180 233+350:350 silence:120
          262+392:300 silence:180 220+330:350 silence:120 196+294:450)
aldane_sample_output(CMN/CMN/OGG/Attic_Gardien_3.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 196+294:300 silence:100 175+262:350 silence:200 196+294:300 silence:100
          220+330:350 silence:100 175+262:500 silence:120 196+294:300 silence:180 175+262:350 silence:120
          196+294:300 silence:180 220+330:350)
# The guardian's greeting when the player comes back (text 5107).
aldane_sample_output(CMN/CMN/OGG/Attic_Gardien_5.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 220+330:300 silence:100 262+392:300 silence:150 220+330:400 silence:120
          220+330:300 silence:180 262+392:300 silence:120 220+330:400 silence:180 220+330:300)
