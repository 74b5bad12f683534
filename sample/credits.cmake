# The credits (scp\Interface\Credits*.scp): four full-screen pictures of the sample's 1024 x 768
# screen, the score page's first, and the credits' music, a slow loop of chords.
# Each picture carries a short mark in its middle, clear of the texts on either half: the pages'
# numbers, and the score's word, made per language (pictures-with-words.txt).
foreach(page 1 2 3)
  aldane_sample_output(CMN/CMN/Pics/Credits_${page}.jpg
    COMMAND datatool view-draw @OUTPUT@ 1024 768 --label ${page})
endforeach()
aldane_sample_output(CMN/CMN/WAV/M_Credits.WAV
  COMMAND datatool tone @OUTPUT@ 22050 2 262+330+392:1200 220+262+330:1200 175+220+262:1200 196+247+294:1200)
