# The scale puzzle: the insect's voices (named by the sound names of the string table's lines
# 3060, 3061, 3068, 3069, 3070 and 3836), each as long as its line takes to read (hud.cmake), and
# the weighing button's sound.
aldane_sample_output(CMN/CMN/WAV/N_SL_BoutonBalance.wav
  COMMAND datatool tone @OUTPUT@ 22050 1 noise:30 90:120 silence:30 70:160)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_1.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 660+990:120 silence:40 720+1080:150 silence:60 600+900:180 silence:100
          660+990:140 silence:40 780+1170:200 silence:120 660+990:120 silence:180 720+1080:150 silence:120
          600+900:180 silence:180 660+990:140 silence:120 780+1170:200 silence:180 660+990:120 silence:120
          720+1080:150 silence:180 600+900:180 silence:120 660+990:140 silence:180 780+1170:200 silence:120
          660+990:120 silence:180 720+1080:150 silence:120 600+900:180 silence:180 660+990:140 silence:120
          780+1170:200 silence:180 660+990:120 silence:120 720+1080:150 silence:180 600+900:180)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_2.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 720+1080:120 silence:50 660+990:160 silence:80 600+900:220 silence:120
          720+1080:120 silence:180 660+990:160 silence:120 600+900:220 silence:180 720+1080:120 silence:120
          660+990:160 silence:180 600+900:220 silence:120 720+1080:120 silence:180 660+990:160)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_3.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 600+900:100 silence:30 800+1200:100 silence:30 1000+1500:250
          silence:120 600+900:100 silence:180 800+1200:100 silence:120 1000+1500:250 silence:180 600+900:100
          silence:120 800+1200:100 silence:180 1000+1500:250 silence:120 600+900:100 silence:180 800+1200:100
          silence:120 1000+1500:250 silence:180 600+900:100 silence:120 800+1200:100)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_4.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 660+990:150 silence:50 880+1320:220 silence:120 660+990:150 silence:180
          880+1320:220 silence:120 660+990:150 silence:180 880+1320:220 silence:120 660+990:150 silence:180
          880+1320:220 silence:120 660+990:150 silence:180 880+1320:220)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_5.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 600+900:200 silence:80 560+840:200 silence:80 660+990:260 silence:120
          600+900:200 silence:180 560+840:200 silence:120 660+990:260 silence:180 600+900:200 silence:120
          560+840:200 silence:180 660+990:260 silence:120 600+900:200 silence:180 560+840:200 silence:120
          660+990:260 silence:180 600+900:200 silence:120 560+840:200)
aldane_sample_output(CMN/CMN/OGG/Balance_Insecte_6.ogg
  COMMAND datatool tone @OUTPUT@ 22050 1 700+1050:140 silence:40 640+960:140 silence:40 580+870:140 silence:40
          520+780:300 silence:120 700+1050:140 silence:180 640+960:140 silence:120 580+870:140 silence:180
          520+780:300 silence:120 700+1050:140 silence:180 640+960:140 silence:120 580+870:140 silence:180
          520+780:300 silence:120 700+1050:140 silence:180 640+960:140 silence:120 580+870:140 silence:180
          520+780:300 silence:120 700+1050:140 silence:180 640+960:140)
