# The sample's first 3D world, "db\Attic3D.db" (levels/Attic3D.db.txt), and its textures: pictures
# drawn by "datatool texture-draw" into the build tree and made into "tga\" textures by tga-build.
# Nothing in the game draws the world yet.
aldane_sample_output(CMN/CMN/Db/Attic3D.db
  COMMAND datatool db-build levels/Attic3D.db.txt @OUTPUT@
  DEPENDS levels/Attic3D.db.txt)
set(ALDANE_SAMPLE_TEXTURES ${CMAKE_CURRENT_BINARY_DIR}/textures)
foreach(texture chest boards glass)
  set(picture ${ALDANE_SAMPLE_TEXTURES}/${texture}.ppm)
  add_custom_command(OUTPUT ${picture}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ALDANE_SAMPLE_TEXTURES}
    COMMAND datatool texture-draw ${picture} ${texture}
    DEPENDS datatool
    VERBATIM)
  aldane_sample_output(CMN/CMN/Tga/${texture}.tga
    COMMAND datatool tga-build ${picture} @OUTPUT@
    DEPENDS ${picture})
endforeach()
