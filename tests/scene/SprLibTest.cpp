// The sprite library's start-up: the pixel-format descriptor of each screen format, the one-time
// set-up and release, and the file callbacks over the core's file manager.
#include "core/Core.h"
#include "core/Log.h"
#include "display/PixelFormat.h"
#include "platform/spr/Spr.h"
#include "platform/spr/SprWriter.h"
#include "resources/FileManager.h"
#include "scene/SprLib.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each screen format maps to seven descriptor bytes; 24-bit R8G8B8 differs from X8R8G8B8 only in
// the first byte, and the last two cases mask out one or two colour channels.
TEST(SprLib, DescriptorOfEachScreenFormat)
{
    struct Case
    {
        CPixelFormat format;
        std::vector<int> expected;
        const char* name;
    } cases[] = {
        {CPixelFormat::FromId(PF_R5G6B5), {0, 11, 3, 5, 2, 0, 3}, "5-6-5"},
        {CPixelFormat::FromId(PF_R5G5B5), {1, 10, 3, 5, 3, 0, 3}, "5-5-5"},
        {CPixelFormat::FromId(PF_X8R8G8B8), {2, 16, 0, 8, 0, 0, 0}, "32 bits"},
        {CPixelFormat::FromId(PF_R8G8B8), {1, 16, 0, 8, 0, 0, 0}, "24 bits is not 32"},
        {CPixelFormat(16, PF_FLAG_RGB, 0, 0xF800, 0, 0x001F, 0), {1, 11, 3, 0, 8, 0, 3}, "no green"},
        {CPixelFormat(16, PF_FLAG_RGB, 0, 0, 0x07E0, 0, 0), {0, 0, 8, 5, 2, 0, 8}, "green only"},
    };
    for (const Case& c : cases)
    {
        // Zero-filled, so any byte the builder leaves unwritten compares as 0.
        uint8_t d[7] = {};
        BuildSprDescriptor(c.format, d);
        EXPECT_EQ(std::vector<int>(d, d + 7), c.expected) << c.name;
    }
}

// Each test gets a new core whose file manager reads loose files under the temporary folder's
// Datas, and Put writes under Datas/CMN/CMN/ so that relative names resolve there.
class SprLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = new CCore();
        CCore::SetCore(core);
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((dir / "Datas").c_str());
        files->SetDataFolder("");
    }
    void TearDown() override
    {
        // Releases the library so that the next test starts uninitialized.
        ReleaseSprLib();
        CCore::SetCore(nullptr);
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        test::WriteFile(dir / ("Datas/CMN/CMN/" + relative), std::string(bytes.begin(), bytes.end()));
    }

    test::TempDir dir;
    CCore* core = nullptr;
};

TEST_F(SprLibTest, StartsOnceAndLoadsThroughTheFileManager)
{
    // Set before start-up, since the next test shows that start-up builds its descriptor from the
    // screen format.
    core->SetScreenFormat(CPixelFormat::FromId(PF_R5G6B5));
    // Three 4 x 2 frames of 8 pixels each, all of one colour.
    std::vector<spr::SheetFrameSource> frames(3);
    for (auto& f : frames)
        f.picture = {4, 2, std::vector<uint32_t>(8, 0xFFFF8000u)};
    const std::vector<uint8_t> bytes = spr::WriteSheet(frames);
    Put("Spr/Sheet.SPR", bytes);

    // The load buffer is made as large as the whole sheet file.
    std::vector<uint8_t> block(bytes.size());
    EXPECT_FALSE(IsSprLibInitialized());
    InitializeSprLib();
    EXPECT_TRUE(IsSprLibInitialized());
    // Spr_Load returns 0 on success and non-zero on failure.
    ASSERT_EQ(Spr_Load("Spr\\Sheet.SPR", block.data()), 0); // any case, either separator
    EXPECT_EQ(Spr_GetNb(block.data()), 3);
    InitializeSprLib(); // a second call does nothing
    // A lower-case path with forward slashes finds the same file.
    EXPECT_EQ(Spr_Load("spr/sheet.spr", block.data()), 0);

    // A missing file: the open callback logs and the load fails.
    test::DebugCapture capture;
    core->SetLog(true);
    EXPECT_NE(Spr_Load("Spr\\Missing.SPR", block.data()), 0);
    core->SetLog(false);
    EXPECT_NE(capture.Text().find("Erreur( CSpr \\ OpenSpriteCB ) : Ouverture fichier impossible !\n"),
              std::string::npos)
        << capture.Text();

    ReleaseSprLib();
    EXPECT_FALSE(IsSprLibInitialized());
    // After release, even a file that exists no longer loads.
    EXPECT_NE(Spr_Load("Spr\\Sheet.SPR", block.data()), 0);
    ReleaseSprLib(); // a second release does nothing
}

TEST_F(SprLibTest, ARefusedDescriptorIsLoggedAndStartUpGoesOn)
{
    core->SetScreenFormat(CPixelFormat::FromId(PF_R8G8B8)); // 24 bits: no layout of the library
    test::DebugCapture capture;
    core->SetLog(true);
    InitializeSprLib();
    core->SetLog(false);
    // Start-up counts as done even though the descriptor was refused.
    EXPECT_TRUE(IsSprLibInitialized());
    EXPECT_NE(capture.Text().find("Erreur( InitializeSprLib ) : Erreur initialisation lib de sprite( les Dlls "
                                  "doivent être à coté de l'EXE !\n"),
              std::string::npos)
        << capture.Text();
}

// A byte count of 0 reads the rest of the file in chunks of 256000 bytes.
TEST_F(SprLibTest, ReadCallbackDeliversTheRestOfTheFileInChunks)
{
    std::vector<uint8_t> bytes(600000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 31 + i / 1000);
    Put("Big.bin", bytes);
    CFileManager* files = core->GetFileManager();
    const intptr_t handle = CSpr::OpenSpriteCB("Big.bin", files);
    ASSERT_GT(handle, 0);
    // The 16 extra bytes keep 0xEE, which shows that nothing is written past the file's end.
    std::vector<uint8_t> out(bytes.size() + 16, 0xEE);
    EXPECT_EQ(CSpr::ReadSpriteCB(handle, out.data(), 10, files), 10u);
    // The 600000 - 10 = 599990 remaining bytes arrive in chunks of 256000, 256000 and 87990.
    EXPECT_EQ(CSpr::ReadSpriteCB(handle, out.data() + 10, 0, files), 599990u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
    EXPECT_EQ(out[600000], 0xEE);
    EXPECT_EQ(CSpr::ReadSpriteCB(handle, out.data(), 0, files), 0u); // nothing left
    CSpr::CloseSpriteCB(handle, files);
    // A handle the file manager does not know delivers nothing.
    EXPECT_EQ(CSpr::ReadSpriteCB(handle, out.data(), 100, files), 0u);
    // Reading through a closed handle or an unknown one returns 0 bytes.
    EXPECT_EQ(CSpr::ReadSpriteCB(9999, out.data(), 0, files), 0u);
}
} // namespace
