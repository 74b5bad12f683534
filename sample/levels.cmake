# Levels and the .db scene files of their decors, written from text descriptions (levels/README.md).
aldane_sample_output(CMN/CMN/Lvl/Level1.lvl
  COMMAND datatool level-build levels/Level1.txt @OUTPUT@
  DEPENDS levels/Level1.txt)
aldane_sample_output(CMN/CMN/Db/Level1.db
  COMMAND datatool db-build levels/Level1.db.txt @OUTPUT@
  DEPENDS levels/Level1.db.txt)
