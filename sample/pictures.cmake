# The panoramas of Level1's three scenes (hall, workshop, attic): six generated faces each, every
# cube face its own colour with its number, a grid, "TOP" along its top edge, the scene's name and
# (on the side faces) a horizon line, so that a misplaced or turned face shows at a glance.
# Faces are drawn by "datatool face-draw" into the build tree and packed by "datatool jp6-build".
set(ALDANE_SAMPLE_FACES ${CMAKE_CURRENT_BINARY_DIR}/faces)
foreach(scene Warp_1 Warp_2 Warp_3)
  string(TOUPPER ${scene} label)
  set(faces)
  foreach(face 0 1 2 3 4 5)
    set(out ${ALDANE_SAMPLE_FACES}/${scene}_${face}.ppm)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ALDANE_SAMPLE_FACES}
      COMMAND datatool face-draw ${out} ${face} --size 768 --label ${label}
      DEPENDS datatool
      VERBATIM)
    list(APPEND faces ${out})
  endforeach()
  aldane_sample_output(CMN/CMN/Pano/${scene}.jp6
    COMMAND datatool jp6-build @OUTPUT@ ${faces}
    DEPENDS ${faces})
endforeach()
