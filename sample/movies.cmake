# The sample's movies, made by datatool: the main menu's two logos, the cut-scene that the hall's
# script starts and the stairs that the hall's staged zone plays, each with its sound (datatool tone) and its subtitles beside it, laid loose
# (movies are opened by path). The logo is where the main menu looks for its first logo movie
# (CMN/CMN/vid/qov.qmv); the cut-scene is CMN/CMN/Video/Intro.qmv.
set(movie_work ${CMAKE_CURRENT_BINARY_DIR}/movies)
set(movie_sounds
  "Logo|vid/qov|440+554+659:900 330+415+494:1100"
  "Logo2|vid/tavrel|660+880:700 0:600"
  "Intro|Video/Intro|110:700 98:700 0:600"
  "Stairs|Video/Stairs|90:120 0:200 100:120 0:200 110:120 0:200 120:120 0:300")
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
  add_custom_command(OUTPUT ${movie_dir}/${movie_name}.qmv ${movie_dir}/${movie_name}.srt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${movie_dir}
    COMMAND datatool vmv-build ${movie_work}/${name}.desc ${movie_dir}/${movie_name}.qmv
    DEPENDS datatool ${SOUND} ${movie_work}/${name}.desc ${CMAKE_CURRENT_SOURCE_DIR}/movies/${name}.desc.in
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY ALDANE_SAMPLE_OUTPUTS ${movie_dir}/${movie_name}.qmv ${movie_dir}/${movie_name}.srt)
endforeach()
