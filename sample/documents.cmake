# The document screens: the journal (the note's picture among its news) and the investigation
# board, drawn by "datatool doc-art" at their place on the 1024 x 768 screen; their module and
# page scripts are in data/CMN/CMN/Scp/Interface. Each picture lies in the folder its page names
# (the board's background in "jpg", the journal's in "Jpg"): a development-mode run reads loose
# files, where a folder name written exactly is taken before one of another letter case. The
# journal's and the board's backgrounds and the note carry words and are made per language
# (pictures-with-words.txt).
aldane_sample_output(CMN/CMN/Spr/I_journal_cadre.SPR COMMAND datatool doc-art journal-frame @OUTPUT@)
foreach(entry "debut|start" "precedent|prev" "suivant|next" "fin|end")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 kind)
  aldane_sample_output(CMN/CMN/Spr/I_journal_${file}.SPR COMMAND datatool doc-art journal-button ${kind} @OUTPUT@)
endforeach()

foreach(n RANGE 1 16)
  string(LENGTH "${n}" digits)
  if(digits EQUAL 1)
    set(n2 "0${n}")
  else()
    set(n2 "${n}")
  endif()
  aldane_sample_output(CMN/CMN/Spr/I_EnqueteCache${n2}.SPR COMMAND datatool doc-art cover ${n} @OUTPUT@)
endforeach()
aldane_sample_output(CMN/CMN/Spr/I_enquete_interrogation.SPR COMMAND datatool doc-art marks @OUTPUT@)
aldane_sample_output(CMN/CMN/Spr/I_IndicesEnquetes_small.spr COMMAND datatool doc-art clues-small @OUTPUT@)
aldane_sample_output(CMN/CMN/Spr/I_IndicesEnquetes.spr COMMAND datatool doc-art clues-large @OUTPUT@)
aldane_sample_output(CMN/CMN/Spr/I_EnqueteCacheG.SPR COMMAND datatool doc-art clue-frame @OUTPUT@)
