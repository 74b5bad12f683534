// datatool media-list: one line per gallery entry, "TYPE "FIRST" "SECOND" NUMBER", texts quoted
// as the save listings quote them; a file that cannot be read fails with a message.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(DatatoolMediaList, ListsTheEntriesTheGalleryMakes)
{
    test::TempDir dir;
    test::WriteFile(dir / "Media.ini", "Picture Pics\\A.jpg Pics\\a.jpg 1\r\n"
                                       "bd \"Gr\xe9nier\" T.jpg\n"
                                       "\n" +
                                           std::string(300, 'x') + "\nSound " + std::string(64, 's') +
                                           " t 3\nvideo vid\\L.qmv T.jpg -2");
    const test::ToolRun run = test::Datatool(dir, "media-list " + dir / "Media.ini");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "0 \"Pics\\\\A.jpg\" \"Pics\\\\a.jpg\" 1\n"
                       "3 \"\\\"Gr\\xe9nier\\\"\" \"T.jpg\" -1\n"
                       "1 \"vid\\\\L.qmv\" \"T.jpg\" -2\n");

    test::WriteFile(dir / "empty.ini", "");
    const test::ToolRun empty = test::Datatool(dir, "media-list " + dir / "empty.ini");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "");
}

TEST(DatatoolMediaList, AFileThatCannotBeOpenedFails)
{
    test::TempDir dir;
    const test::ToolRun run = test::Datatool(dir, "media-list " + dir / "missing.ini");
    EXPECT_GE(run.code, 1);
    EXPECT_LE(run.code, 127);
    EXPECT_NE(run.err.find("missing.ini"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}
