# The credits (scp\Interface\Credits*.scp): four full-screen pictures of the sample's 1024 x 768
# screen, the score page's first, and the credits' music, a slow loop of chords.
# Each page has the main menu's backdrop, a darker panel where its text lies (the side its
# AddCredit gives) and, beside it, the title over a picture of the story: the house at dusk, the
# hall, the house at dawn. The score page's medal carries the score's word, made per language
# (pictures-with-words.txt).
foreach(page "1|right|house" "2|left|hall" "3|right|dawn")
  string(REPLACE "|" ";" parts "${page}")
  list(GET parts 0 number)
  list(GET parts 1 side)
  list(GET parts 2 picture)
  aldane_sample_output(CMN/CMN/Pics/Credits_${number}.jpg
    COMMAND datatool menu-art credits ${side} ${picture} @OUTPUT@)
endforeach()
aldane_sample_output(CMN/CMN/WAV/M_Credits.WAV
  COMMAND datatool tone @OUTPUT@ 22050 2 262+330+392:1200 220+262+330:1200 175+220+262:1200 196+247+294:1200)
