# The pictures that carry words (pictures-with-words.txt), once per language: each line's datatool
# command, given the language's string listing, writes the picture into LOC/<language>/CMN/.
set(words_list ${CMAKE_CURRENT_SOURCE_DIR}/pictures-with-words.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${words_list})
file(STRINGS ${words_list} words_lines REGEX "^[^#]")
foreach(line ${words_lines})
  separate_arguments(words_command UNIX_COMMAND "${line}")
  list(POP_FRONT words_command words_path)
  foreach(language FR UK)
    aldane_sample_output(LOC/${language}/CMN/${words_path}
      COMMAND datatool ${words_command} --strings strings/${language}.txt
      DEPENDS strings/${language}.txt)
  endforeach()
endforeach()
