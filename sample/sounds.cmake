# The sample's sounds: tones, chords, noise and silences written by "datatool tone" as 16-bit
# WAV or APC (the ending picks the format). In the game they are "Snd\...": ambiences for the
# house (a low hum heard in every room) and its three rooms, the clock's tick, the fan's start,
# loop and stop, the shooter's throw, hit, miss and last can, the two speakers' voices (loud
# syllables between pauses, so that the faces move with them) and the interface's click. An
# ambience lasts whole periods of its notes, so that its passes join where they loop.
function(aldane_sample_sound name)
  aldane_sample_output(CMN/CMN/Snd/${name} COMMAND datatool tone @OUTPUT@ ${ARGN})
endfunction()

aldane_sample_sound(Amb/House.apc 22050 1 55+82.5:4000)
aldane_sample_sound(Amb/Hall.apc 22050 2 110+165+220:4000)
aldane_sample_sound(Amb/Workshop.apc 22050 2 noise:1500 98+147:2500)
aldane_sample_sound(Amb/Attic.apc 22050 1 noise:4000)
aldane_sample_sound(Clock.wav 22050 1 1800:25 silence:475)
aldane_sample_sound(FanStart.wav 22050 1 80:150 120:150 160:200)
aldane_sample_sound(FanLoop.wav 22050 1 160+240:1000)
aldane_sample_sound(FanStop.wav 22050 1 160:200 120:150 80:150)
aldane_sample_sound(Throw.wav 22050 1 400:40 600:40 800:60)
aldane_sample_sound(CanHit.wav 22050 1 1400+2100:50 700+1050:90)
aldane_sample_sound(BallMiss.wav 22050 1 150:60 100:120)
aldane_sample_sound(CansDown.wav 22050 1 523:120 659:120 784:120 1047:320)
aldane_sample_sound(Voice1.wav 22050 1 220+330:180 silence:60 247+370:220 silence:400 196+294:300)
aldane_sample_sound(Voice2.apc 22050 1 330+495:200 silence:80 294+440:160 silence:500 349+523:260)
aldane_sample_sound(Click.wav 22050 1 1000:30)
