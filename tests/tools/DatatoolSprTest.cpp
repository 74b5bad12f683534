// datatool sprite-art, spr-build, spw-build and spr-info run as the program.
#include "platform/spr/SprFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Fixture with a per-test folder. It keeps the stderr of the latest run, so assertions can print
// it through Err.
class DatatoolSprTest : public ::testing::Test
{
protected:
    // The exit code, stdout in out.
    int Run(const std::string& args, std::string* out = nullptr)
    {
        // stdout is copied only when the caller passes a place for it. stderr and the exit code
        // are kept for every run.
        const test::ToolRun run = test::Datatool(dir, args);
        if (out)
            *out = run.out;
        // This is overwritten on every call, so Err always shows the most recent run and never an
        // earlier one.
        m_Err = run.err;
        return run.code;
    }
    const std::string& Err() const { return m_Err; }
    // Wraps the full path in single quotes so that it stays one argument on the tool's command
    // line.
    std::string P(const std::string& name) { return "'" + (dir / name) + "'"; }
    // Reads the written file back and validates it with spr::CheckFile against the expected kind,
    // sheet or warp. The reason for a refusal is collected but not reported.
    bool Sound(const std::string& name, spr::FileKind kind)
    {
        const std::string bytes = test::ReadFile(dir / name);
        std::string why;
        return spr::CheckFile(bytes.data(), bytes.size(), kind, &why);
    }

    test::TempDir dir;
    std::string m_Err;
};

TEST_F(DatatoolSprTest, SheetsFromPictures)
{
    // sprite-art draws test pictures: "fan" takes a frame number, and "go" has none.
    ASSERT_EQ(Run("sprite-art fan 0 " + P("f0.png")), 0) << Err();
    ASSERT_EQ(Run("sprite-art fan 5 " + P("f5.png")), 0) << Err();
    ASSERT_EQ(Run("sprite-art go " + P("go.png")), 0) << Err();
    // The --offset sits between the two pictures, yet spr-info below shows -32,-30 on both frames.
    // The offset applies to the whole sheet, not only to the pictures after it.
    ASSERT_EQ(Run("spr-build " + P("fan.spr") + " " + P("f0.png") + " --offset -32,-30 " + P("f5.png")), 0) << Err();
    EXPECT_TRUE(Sound("fan.spr", spr::FileKind::Sheet));
    std::string info;
    ASSERT_EQ(Run("spr-info " + P("fan.spr"), &info), 0) << Err();
    EXPECT_EQ(info, "sheet: 2 frames\n"
                    "frame 0: 64 x 64, offset -32,-30, blended\n"
                    "frame 1: 64 x 64, offset -32,-30, blended\n");
    // With no --offset, a single 32 x 32 picture gets offset 0,0.
    ASSERT_EQ(Run("spr-build " + P("go.spr") + " " + P("go.png")), 0) << Err();
    ASSERT_EQ(Run("spr-info " + P("go.spr"), &info), 0);
    EXPECT_EQ(info, "sheet: 1 frames\nframe 0: 32 x 32, offset 0,0, blended\n");
    // Centred: every frame around its point.
    ASSERT_EQ(Run("spr-build " + P("centred.spr") + " --centre " + P("go.png") + " " + P("f0.png")), 0) << Err();
    // --centre sets each frame's offset to minus half its size: 32 x 32 gives -16,-16 and 64 x 64
    // gives -32,-32.
    ASSERT_EQ(Run("spr-info " + P("centred.spr"), &info), 0);
    EXPECT_EQ(info, "sheet: 2 frames\nframe 0: 32 x 32, offset -16,-16, blended\n"
                    "frame 1: 64 x 64, offset -32,-32, blended\n");

    // Bad arguments answer 2, bad files 1; a failed build leaves the old output as it was.
    const std::string before = test::ReadFile(dir / "go.spr");
    // A build with no picture is a usage error. So are an offset with one coordinate and an offset
    // whose y is out of range.
    EXPECT_EQ(Run("spr-build " + P("go.spr")), 2);
    EXPECT_EQ(Run("spr-build " + P("go.spr") + " " + P("go.png") + " --offset 3"), 2);
    EXPECT_EQ(Run("spr-build " + P("go.spr") + " " + P("go.png") + " --offset 1,99999"), 2);
    // A picture that is missing is a file error, and the message names the picture.
    EXPECT_EQ(Run("spr-build " + P("go.spr") + " " + P("missing.png")), 1);
    EXPECT_NE(Err().find("missing.png"), std::string::npos);
    test::WriteFile(dir / "text.png", "not a picture");
    EXPECT_EQ(Run("spr-build " + P("go.spr") + " " + P("text.png")), 1);
    // After all these failed builds, go.spr still holds the first build's bytes. The folder scan
    // then checks that no name containing ".tmp" was left behind.
    EXPECT_EQ(test::ReadFile(dir / "go.spr"), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // An unknown art name, frame 9 of the fan, and "slider" with a frame are all refused as usage
    // errors.
    EXPECT_EQ(Run("sprite-art kite " + P("k.png")), 2);
    EXPECT_EQ(Run("sprite-art fan 9 " + P("k.png")), 2);
    EXPECT_EQ(Run("sprite-art slider 3 " + P("k.png")), 2);
}

// A PNG whose header announces more pixels than its data can fill is refused before its rows
// are allocated (here 8000 x 8000 pixels from a few hundred bytes).
TEST_F(DatatoolSprTest, PicturesLargerThanTheirDataAreRefused)
{
    // Starts from a valid picture and changes only the width and height in its header chunk.
    ASSERT_EQ(Run("sprite-art go " + P("go.png")), 0) << Err();
    std::string png = test::ReadFile(dir / "go.png");
    ASSERT_GT(png.size(), 33u);
    // A PNG starts with an 8-byte signature and then the first chunk's 4-byte length. Bytes 12 to
    // 15 are therefore the chunk type, and width and height follow at 16 and 20.
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    // Writes v big-endian, as PNG stores its integers.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, 8000);
    put32(20, 8000);
    // Recomputes the chunk's CRC-32 over its type and 13 data bytes, bytes 12 to 28, and stores
    // its complement at 29. This leaves the oversized header as the file's only fault, instead of
    // a checksum mismatch.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 12; i < 29; ++i)
    {
        crc ^= uint8_t(png[i]);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    put32(29, ~crc);
    test::WriteFile(dir / "huge.png", png);
    // A refused picture is a file error, and the message gives the announced 8000 x 8000.
    EXPECT_EQ(Run("spr-build " + P("huge.spr") + " " + P("huge.png")), 1);
    EXPECT_NE(Err().find("huge.png: the PNG's size (8000 x 8000) is more than its data can hold"), std::string::npos)
        << Err();
}

TEST_F(DatatoolSprTest, InfoRefusesDamagedFiles)
{
    // Builds a valid one-frame sheet and then damages copies of its bytes in two ways.
    ASSERT_EQ(Run("sprite-art neutral " + P("n.png")), 0) << Err();
    ASSERT_EQ(Run("spr-build " + P("n.spr") + " " + P("n.png")), 0) << Err();
    std::string bytes = test::ReadFile(dir / "n.spr");
    // Dropping the last 3 bytes makes the file shorter than its header describes.
    test::WriteFile(dir / "cut.spr", bytes.substr(0, bytes.size() - 3));
    EXPECT_EQ(Run("spr-info " + P("cut.spr")), 1);
    EXPECT_NE(Err().find("the header gives"), std::string::npos) << Err();
    bytes[spr::HEADER_SIZE + spr::FRAME_ROWS] = char(0x20); // a row table inside the header
    test::WriteFile(dir / "bad.spr", bytes);
    // The damaged field belongs to the first frame, so the message must say "frame 0".
    EXPECT_EQ(Run("spr-info " + P("bad.spr")), 1);
    EXPECT_NE(Err().find("frame 0"), std::string::npos) << Err();
    // A missing file is a file error, while no argument at all is a usage error.
    EXPECT_EQ(Run("spr-info " + P("none.spr")), 1);
    EXPECT_EQ(Run("spr-info"), 2);
}

TEST_F(DatatoolSprTest, WarpsFromADescription)
{
    ASSERT_EQ(Run("sprite-art fan 0 " + P("fan0.png")), 0) << Err();
    ASSERT_EQ(Run("sprite-art fan 1 " + P("fan1.png")), 0) << Err();
    // Each "part" gives a face, a picture, and a position on that face, with an optional width and
    // height. Without them the whole 64 x 64 picture is used. A frame may have no parts, as frame
    // 1 shows, and "#" starts a comment even at the end of a line.
    test::WriteFile(dir / "fan.txt", "# the fan over the seam of faces 0 and 4\n"
                                     "face-size 512\n"
                                     "frame\n"
                                     "part 0 fan0.png 448 100   # the whole picture\n"
                                     "part 4 fan1.png 0 10 20 30\n"
                                     "frame\n"
                                     "frame\n"
                                     "part 5 fan1.png 0 0\n");
    ASSERT_EQ(Run("spw-build " + P("fan.txt") + " " + P("fan.spw")), 0) << Err();
    EXPECT_TRUE(Sound("fan.spw", spr::FileKind::Warp));
    std::string info;
    ASSERT_EQ(Run("spr-info " + P("fan.spw"), &info), 0) << Err();
    EXPECT_EQ(info, "warp: 3 frames, face size 512\n"
                    "frame 0: 2 parts\n"
                    "  face 0: 448,100 64 x 64\n"
                    "  face 4: 0,10 20 x 30\n"
                    "frame 1: 0 parts\n"
                    "frame 2: 1 parts\n"
                    "  face 5: 0,0 64 x 64\n");

    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"face-size 512\nframe\npart 0 fan0.png 449 0\n", "does not fit the face"},
        {"face-size 600\nframe\npart 0 fan0.png 0 0\n", "face size 600"},
        {"face-size 512\nframe\npart 0 fan0.png 0 0\npart 0 fan1.png 100 0\n", "given twice"},
        {"face-size 512\npart 0 fan0.png 0 0\n", "fan.txt:2: a part before the first frame"},
        {"face-size 512\nframe\npart 0 fan0.png 60 60 10 10\n", "fan.txt:3: the rectangle does not lie inside"},
        {"face-size 512\nframes\n", "fan.txt:2: unknown word 'frames'"},
        {"face-size 512\nframe\npart 0 lost.png 0 0\n", "lost.png"},
        {"face-size 512\n", "1 to 16777215 frames"},
    };
    for (const Case& c : cases)
    {
        test::WriteFile(dir / "fan.txt", c.text);
        EXPECT_EQ(Run("spw-build " + P("fan.txt") + " " + P("bad.spw")), 1) << c.text;
        EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
        // A failed build must not leave any bad.spw behind.
        EXPECT_FALSE(test::Exists(dir / "bad.spw"));
    }
    // spw-build without an output path is a usage error.
    EXPECT_EQ(Run("spw-build " + P("fan.txt")), 2);
}
} // namespace

TEST_F(DatatoolSprTest, PopupPicturesMakeTheMessageBoxSheets)
{
    // popup-art draws the message box's pictures: one popup, buttons numbered 0 to 3 and a corner
    // button.
    ASSERT_EQ(Run("popup-art popup " + P("p.png")), 0) << Err();
    ASSERT_EQ(Run("popup-art button 0 " + P("b0.png")), 0) << Err();
    ASSERT_EQ(Run("popup-art button 3 " + P("b3.png")), 0) << Err();
    ASSERT_EQ(Run("popup-art corner-button 1 " + P("c1.png")), 0) << Err();
    // The offset -75,-22 is minus half of the 150 x 44 button, so both frames are drawn around
    // their centre.
    ASSERT_EQ(Run("spr-build " + P("b.spr") + " " + P("b0.png") + " " + P("b3.png") + " --offset -75,-22"), 0)
        << Err();
    std::string info;
    ASSERT_EQ(Run("spr-build " + P("p.spr") + " " + P("p.png")), 0) << Err();
    ASSERT_EQ(Run("spr-info " + P("p.spr"), &info), 0);
    EXPECT_EQ(info, "sheet: 1 frames\nframe 0: 464 x 236, offset 0,0, blended\n");
    ASSERT_EQ(Run("spr-info " + P("b.spr"), &info), 0);
    EXPECT_EQ(info, "sheet: 2 frames\n"
                    "frame 0: 150 x 44, offset -75,-22, blended\n"
                    "frame 1: 150 x 44, offset -75,-22, blended\n");
    // The corner button is the same face in a clear margin.
    ASSERT_EQ(Run("spr-build " + P("c.spr") + " " + P("c1.png") + " --offset -89,-34"), 0) << Err();
    ASSERT_EQ(Run("spr-info " + P("c.spr"), &info), 0);
    EXPECT_EQ(info, "sheet: 1 frames\nframe 0: 178 x 68, offset -89,-34, blended\n");
    // The list covers a missing kind, a popup given an index, a button with no index or one
    // outside 0 to 3, a corner button with index 9 and an unknown kind. Each is a usage error.
    for (const char* bad : {"", "popup 1 ", "button ", "button 4 ", "button -1 ", "button x ", "corner-button 9 ", "kite "})
        EXPECT_EQ(Run(std::string("popup-art ") + bad + P("x.png")), 2) << bad;
}
