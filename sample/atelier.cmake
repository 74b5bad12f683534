# The workshop screen: its background laid out for 1024 x 768, the sheets of its tabs, buttons,
# avatar, key, objectives frame, shutter, question mark, marks and carrying cursor, and the
# pictures of the objects that the workshop's bench holds and that their combinations make, all
# drawn by "datatool atelier-art"; the signs between the combining slots are the history's
# "Spr\I_Formule.SPR" (documents-book.cmake). The page's eight sounds are tones. The background
# and the marks carry words and are made per language (pictures-with-words.txt).
foreach(name I_atelier_onglets.spr I_atelier_bouton1.SPR I_atelier_bouton2.SPR I_atelier_bouton3.SPR
             I_atelier_bouton4.SPR I_atelier_bouton5.SPR I_atelier_auto.spr I_atelier_const_haut.SPR
             I_atelier_const_bas.SPR I_Atelier_objectif.SPR I_atelier_avatar.SPR I_atelier_clef.SPR
             I_atelier_objectifs_cadre.SPR I_atelier_volet.SPR I_Interrogation.spr c_atelier.spr)
  aldane_sample_output(CMN/CMN/Spr/${name} COMMAND datatool atelier-art ${name} @OUTPUT@)
endforeach()

# The objects: on the bench (SangleCourte ... Caillou, the last two a pair that no rule takes)
# and the results of their rules. Each has its inventory picture "Spr\O_<name>.SPR" (made a core
# item by the in-game interface's script) and, for the bench's, a flat sheet placed on the
# picture of the bench in the slots it leaves (tools/datatool/ViewArt.cpp: six at the back, five
# in front, 160 pixels apart). The sheets' first two letters differ: a scene's sprite warps share
# saved states by them.
foreach(object SangleCourte SangleMoyenne SangleLongue Casserole FruitDeGladiata FruitDeVoracia
               MelangeGladiataVoracia BidonDAcide BidonVide CotonLunaire Fulmicoton TonneletDePoudre
               BarreDeFer PoudreAFusil Plume Caillou)
  aldane_sample_output(CMN/CMN/Spr/O_${object}.SPR COMMAND datatool atelier-art O_${object}.SPR @OUTPUT@)
endforeach()
foreach(entry "B0|SangleCourte|67,135" "B1|SangleMoyenne|227,135" "B2|Casserole|387,135" "B3|FruitDeGladiata|547,135"
              "B4|FruitDeVoracia|707,135" "B5|BidonDAcide|867,135" "B6|CotonLunaire|67,375" "B7|TonneletDePoudre|227,375"
              "B8|BarreDeFer|387,375" "B9|Plume|547,375" "BA|Caillou|707,375")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 prefix)
  list(GET parts 1 object)
  list(GET parts 2 place)
  aldane_sample_output(CMN/CMN/Spr/${prefix}_${object}OnBench.SPR
    COMMAND datatool atelier-art O_${object}.SPR @OUTPUT@ ${place})
endforeach()
# The bench seen from above, the way back along its bottom.
aldane_sample_output(CMN/CMN/Pics/Bench.jpg
  COMMAND datatool view-draw @OUTPUT@ 1024 768 --view bench)

# The page's sounds, short tones each.
aldane_sample_output(CMN/CMN/WAV/MauvaiseCombi.wav COMMAND datatool tone @OUTPUT@ 22050 1 220:120 165:200)
aldane_sample_output(CMN/CMN/WAV/AjoutEltCombi.wav COMMAND datatool tone @OUTPUT@ 22050 1 660:80 880:80)
aldane_sample_output(CMN/CMN/WAV/BonneCombi.wav COMMAND datatool tone @OUTPUT@ 22050 1 523:120 659:120 784:240)
aldane_sample_output(CMN/CMN/WAV/DemontageObjet.wav COMMAND datatool tone @OUTPUT@ 22050 1 784:100 523:100 392:160)
aldane_sample_output(CMN/CMN/WAV/OuvreZoneAssemblage.wav COMMAND datatool tone @OUTPUT@ 22050 1 300:60 400:60 500:60)
aldane_sample_output(CMN/CMN/WAV/FermeZoneAssemblage.wav COMMAND datatool tone @OUTPUT@ 22050 1 500:60 400:60 300:60)
aldane_sample_output(CMN/CMN/WAV/PrendreItem.wav COMMAND datatool tone @OUTPUT@ 22050 1 1000:40)
aldane_sample_output(CMN/CMN/WAV/Clic_Menu.wav COMMAND datatool tone @OUTPUT@ 22050 1 1500:25 1100:25)

# The player's line when the powder keg is broken open (text 2977, rule "Combi070"), named by the
# sound name of its string-table line.
aldane_sample_output(CMN/CMN/OGG/AT_Player_2977.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 294+440:200 silence:80 330+495:260 silence:100 262+392:400 silence:120
          294+440:200 silence:180 330+495:260 silence:120 262+392:400 silence:180 294+440:200 silence:120
          330+495:260 silence:180 262+392:400)
