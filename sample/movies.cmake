# The sample's movies, made by datatool: the main menu's two logos, the cut-scene that the hall's
# script starts, the stairs that the hall's staged zone plays and the ending that the attic's door
# opens on, each with its sound (datatool tone), laid loose (movies are opened by path). The logo
# is where the main menu looks for its first logo movie (CMN/CMN/vid/qov.qmv); the cut-scene is
# CMN/CMN/Video/Intro.qmv, the house at dusk, the ending CMN/CMN/Video/Ending.qmv, the house
# at dawn, and the stairs CMN/CMN/Video/Stairs.qmv, the hall's stairs up. Each lasts as long as its subtitles take to read (1.5 s a line at least, a second for every
# 15 characters). The logo's and the cut-scene's subtitles lie beside them in each language's folder
# (LOC/FR, LOC/UK), where the file manager finds the game's language first; those without words
# (the second logo's name, the stairs' dots) lie in the common folder.
set(movie_work ${CMAKE_CURRENT_BINARY_DIR}/movies)
set(HOUSE ${movie_work}/House.png)
add_custom_command(OUTPUT ${HOUSE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${movie_work}
  COMMAND datatool view-draw ${HOUSE} 640 480 --view house
  DEPENDS datatool
  VERBATIM)
set(DAWN ${movie_work}/Dawn.png)
add_custom_command(OUTPUT ${DAWN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${movie_work}
  COMMAND datatool view-draw ${DAWN} 640 480 --view dawn
  DEPENDS datatool
  VERBATIM)
set(STAIRS ${movie_work}/Stairs.png)
add_custom_command(OUTPUT ${STAIRS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${movie_work}
  COMMAND datatool view-draw ${STAIRS} 320 240 --view stairs
  DEPENDS datatool
  VERBATIM)
set(movie_sounds
  "Logo|vid/qov|440+554+659:900 330+415+494:1450"
  "Logo2|vid/tavrel|660+880:700 0:1300"
  "Intro|Video/Intro|110:3400 98:3400 0:200"
  "Ending|Video/Ending|131:3900 165:3900 0:200"
  "Stairs|Video/Stairs|90:120 0:200 100:120 0:200 110:120 0:200 120:120 0:750")
foreach(entry ${movie_sounds})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 target)
  list(GET parts 2 segments)
  get_filename_component(movie_dir ${ALDANE_SAMPLE_GEN}/CMN/CMN/${target} DIRECTORY)
  get_filename_component(movie_name ${target} NAME)
  separate_arguments(segments UNIX_COMMAND "${segments}")
  set(SOUND ${movie_work}/${name}.wav)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/movies/${name}.desc.in ${movie_work}/${name}.desc @ONLY)
  add_custom_command(OUTPUT ${SOUND}
    COMMAND datatool tone ${SOUND} 22050 1 ${segments}
    DEPENDS datatool
    VERBATIM)
  # A description with its own subtitle lines gets them written beside the movie.
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/movies/${name}.desc.in subtitle_lines REGEX "^subtitle ")
  set(movie_outputs ${movie_dir}/${movie_name}.qmv)
  if(subtitle_lines)
    list(APPEND movie_outputs ${movie_dir}/${movie_name}.srt)
  endif()
  add_custom_command(OUTPUT ${movie_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${movie_dir}
    COMMAND datatool vmv-build ${movie_work}/${name}.desc ${movie_dir}/${movie_name}.qmv
    DEPENDS datatool ${SOUND} ${HOUSE} ${DAWN} ${STAIRS} ${movie_work}/${name}.desc ${CMAKE_CURRENT_SOURCE_DIR}/movies/${name}.desc.in
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ALDANE_SAMPLE_OUTPUTS ${movie_outputs})
endforeach()

# The subtitles, by datatool srt-build: per language for the logo, the cut-scene and the ending,
# common for the second logo.
foreach(language FR UK)
  aldane_sample_output(LOC/${language}/CMN/vid/qov.srt
    COMMAND datatool srt-build movies/Logo.${language}.subtitles @OUTPUT@
    DEPENDS movies/Logo.${language}.subtitles)
  foreach(cut Intro Ending)
    aldane_sample_output(LOC/${language}/CMN/Video/${cut}.srt
      COMMAND datatool srt-build movies/${cut}.${language}.subtitles @OUTPUT@
      DEPENDS movies/${cut}.${language}.subtitles)
  endforeach()
endforeach()
aldane_sample_output(CMN/CMN/vid/tavrel.srt
  COMMAND datatool srt-build movies/Logo2.subtitles @OUTPUT@
  DEPENDS movies/Logo2.subtitles)
