# The panoramas of Level1's three scenes: the hall, the workshop and the attic, drawn as rooms by
# "datatool face-draw --room --unmarked" (tools/datatool/RoomArt.cpp: the furniture where the zones
# of levels/Level1.txt lie), as the player sees them: without the numbered patches that the
# panorama's own test draws on its copy to show a misplaced or turned face. Faces are drawn into
# the build tree and packed by "datatool jp6-build".
set(ALDANE_SAMPLE_FACES ${CMAKE_CURRENT_BINARY_DIR}/faces)
foreach(entry "Warp_1|hall" "Warp_2|workshop" "Warp_3|attic")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 scene)
  list(GET parts 1 room)
  set(faces)
  foreach(face 0 1 2 3 4 5)
    set(out ${ALDANE_SAMPLE_FACES}/${scene}_${face}.ppm)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ALDANE_SAMPLE_FACES}
      COMMAND datatool face-draw ${out} ${face} --size 768 --room ${room} --unmarked
      DEPENDS datatool
      VERBATIM)
    list(APPEND faces ${out})
  endforeach()
  aldane_sample_output(CMN/CMN/Pano/${scene}.jp6
    COMMAND datatool jp6-build @OUTPUT@ ${faces}
    DEPENDS ${faces})
endforeach()
