# The control box's and the telescope's player lines (texts 2076, 3905, 2034, 2026 and 2025 of the
# string tables, named by their sound names): tones of syllables, each as long as its line takes
# to read (hud.cmake).
aldane_sample_output(CMN/CMN/OGG/NVMiroir_Player_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 300+450:250 silence:80 280+420:300 silence:100 260+390:400 silence:120
          300+450:250 silence:180 280+420:300 silence:120 260+390:400 silence:180 300+450:250 silence:120
          280+420:300 silence:180 260+390:400 silence:120 300+450:250 silence:180 280+420:300)
aldane_sample_output(CMN/CMN/OGG/NVMiroir_Player_2.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 320+480:250 silence:80 300+450:300 silence:100 340+510:300 silence:80
          280+420:400 silence:120 320+480:250 silence:180 300+450:300 silence:120 340+510:300 silence:180
          280+420:400 silence:120 320+480:250 silence:180 300+450:300 silence:120 340+510:300 silence:180
          280+420:400)
aldane_sample_output(CMN/CMN/OGG/NVMiroir_Player_3.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 392+588:250 silence:60 440+660:300 silence:80 523+784:450 silence:120
          392+588:250 silence:180 440+660:300 silence:120 523+784:450)
aldane_sample_output(CMN/CMN/OGG/NVLunette_Player_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 262+392:300 silence:100 294+440:300 silence:120 247+370:500 silence:120
          262+392:300 silence:180 294+440:300 silence:120 247+370:500)
aldane_sample_output(CMN/CMN/OGG/NVLunette_Player_2.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 330+495:250 silence:80 294+440:300 silence:100 262+392:300 silence:80
          220+330:450 silence:120 330+495:250 silence:180 294+440:300 silence:120 262+392:300 silence:180
          220+330:450)
