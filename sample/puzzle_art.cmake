# The puzzle screens' pictures: backgrounds laid out for 1024 x 768 and the sheets of their buttons,
# levers, bar and base-20 digits, drawn by "datatool puzzle-art" under the names the pages load.
# The backgrounds, the levers, the control box's displays, the weighing button and the clear and
# restart buttons carry words and are made per language (pictures-with-words.txt).
foreach(name E_Boutons_w25.SPR E_Boutons_w26.SPR PT_Boutons_w03.SPR
             E_Barre_puzzlew33.SPR SC_points_barre.SPR SL_points_barre.SPR SC_focus.SPR
             SC_valider.SPR SC_bouton01.SPR SC_bouton05.SPR SC_diode.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
# The shapes panel.
foreach(name PT_Formes_w04.SPR PT_Formes2_w04.SPR PT_Diodes_rondes_w04.SPR PT_Diodes_bleues_w04.SPR
             PT_Volet_terre_w04.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
# The harmonic educator.
foreach(name SV_boutons_lunaires.SPR SV_boutons_ideogrammes.SPR SV_barre_etat.SPR
             SV_diode_blanche.SPR SV_diode_bleue.SPR SV_diode_rouge.SPR SV_diode_verte.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
# The control box and the telescope's view.
foreach(name SP_Ai_G.SPR SP_Ai_D.SPR SP_FG_01.SPR SP_FD_01.SPR SP_FG_02.SPR SP_FD_02.SPR
             SP_LL.SPR E_B1E1025040.SPR E_Porteouverte_w40.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
# The scale.
foreach(name SL_ecran.SPR L_Isotopeleger_N.spr L_Isotopeleger_V.spr L_Isotopeleger_X.spr
             SL_isotope_04_G_.SPR SL_isotope_03_G_.SPR SL_isotope_02_G_.SPR SL_isotope_01_G_.SPR
             SL_isotope_04_D_.SPR SL_isotope_03_D_.SPR SL_isotope_02_D_.SPR SL_isotope_01_D_.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
# The vending machine and its goods.
foreach(name I_distributeur_Onglets.SPR O_Corde.SPR O_Lampe.SPR O_Loupe.SPR)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool puzzle-art ${name} @OUTPUT@)
endforeach()
