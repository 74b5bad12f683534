# The localised string file "Txt\ZP3.bin" of each language, from strings/<language>.txt
# (lines ID<TAB>NAME<TAB>TEXT; texts in the language's code page, other bytes as \xHH).
foreach(language FR UK)
  aldane_sample_output(LOC/${language}/CMN/Txt/ZP3.bin
    COMMAND datatool str-build strings/${language}.txt @OUTPUT@
    DEPENDS strings/${language}.txt)
endforeach()
