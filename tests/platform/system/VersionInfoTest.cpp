// Version resources of the system files this layer stands in for.
#include "platform/system/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

// The test follows the usual order of calls: a size query, a fill of a block of that size, then
// VerQueryValueA on the translation and on a string path built from it.
TEST(VersionInfo, AnswersTheFileVersionThroughTheTranslation)
{
    // The handle starts at 1, so the check below shows that the size query writes 0 into it.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeA("C:\\Windows\\System\\DSOUND.DLL", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<char> block(size);
    // A full upper-case path and a bare lower-case name are expected to reach the same resource.
    ASSERT_TRUE(GetFileVersionInfoA("dsound.dll", 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, 4);
    // Written as four hex digits each, the two words make the "040904b0" key used in the string
    // paths below.
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
    EXPECT_EQ(std::string(static_cast<char*>(value)), "4.08.01.0881");
    // Only FileVersion is answered under that key.
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\ProductName", &value, &length));

    SetFileVersionText("dsound.dll", "4.03.00.1096");
    GetFileVersionInfoA("dsound.dll", 0, size, block.data());
    VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length);
    EXPECT_EQ(std::string(static_cast<char*>(value)), "4.03.00.1096");
    // An empty text makes the size query return 0, and nullptr brings back the default text.
    SetFileVersionText("dsound.dll", "");
    EXPECT_EQ(GetFileVersionInfoSizeA("dsound.dll", nullptr), 0u);
    SetFileVersionText("dsound.dll", nullptr);
    EXPECT_GT(GetFileVersionInfoSizeA("dsound.dll", nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA("unknown.dll", nullptr), 0u);
}
