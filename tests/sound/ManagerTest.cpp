// The sound library's manager: handshake, errors and their texts, trace, devices, opening.
#include "SoundTestSupport.h"

#include "platform/system/Debug.h"
#include "platform/system/VersionInfo.h"
#include "support/TestSupport.h"

#include <string>

using namespace soundtest;

namespace
{
// Only the address of this variable is used, as the window passed to Open.
int g_Window;
}

// The code is right-aligned in at least four columns, so 0 prints as "   0". Where a message shows
// the detail, it is printed as eight hex digits; unknown codes get "Undefined error.".
TEST(SoundManagerErrors, FormatErrorGivesThePrefixAndTheMessage)
{
    struct Case
    {
        int32_t code;
        uint32_t detail;
        const char* text;
    } cases[] = {
        {-1360, 2, "SoundManager Error -1360\tUndefined error."},
        {-1220, 0x88780096u, "SoundManager Error -1220\tset volume failed (88780096)."},
        {-1060, 0, "SoundManager Error -1060\tSound manager not opened"},
        {-1010, 0, "SoundManager Error -1010\tSound Manager already Opened. Can't open twice."},
        {-1410, 3, "SoundManager Error -1410\tUnsupported DirectSound Version (3)."},
        {-1520, 1, "SoundManager Error -1520\tUndefined error."},
        {0, 0, "SoundManager Error    0\tUndefined error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CSoundManager::FormatError(c.code, c.detail)), c.text);
    // The shared text stays within its 256 characters whatever the code.
    EXPECT_LT(std::string(CSoundManager::FormatError(INT32_MIN, 0xFFFFFFFFu)).size(), 256u);
}

// Nothing is written until SetDebugTrace(1). Each line then goes out as two pieces, the text and
// then "\n", and text longer than the limit is cut to 4095 characters.
TEST(SoundManagerTrace, WritesBoundedLinesOnlyWhenAsked)
{
    test::DebugCapture capture;
    CSoundManager manager;
    manager.Trace("quiet %d", 1);
    EXPECT_EQ(capture.Text(), "");
    manager.SetDebugTrace(1);
    manager.Trace("Playing 2D sound %s", "door");
    std::string longName(5000, 'x');
    manager.Trace("%s", longName.c_str());
    std::vector<std::string> pieces = capture.Pieces();
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], "Playing 2D sound door");
    EXPECT_EQ(pieces[1], "\n");
    EXPECT_EQ(pieces[2], std::string(4095, 'x'));
    EXPECT_EQ(pieces[3], "\n");
}

TEST(SoundManagerInitialize, WarnsOnAnotherVersionAndChecksDirectSoundOnRequest)
{
    std::vector<std::string> boxes;
    // Records each box as caption|text and answers IDOK.
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
        boxes.push_back(caption + "|" + text);
        return IDOK;
    });
    {
        CSoundManager manager;
        EXPECT_TRUE(manager.Initialize(SOUND_LIBRARY_VERSION, 0));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(std::string(manager.GetVersionText()), "Vexo Sound Library Version 1.10.0 (DX8 SDK compiled)");
        // 110007 differs from the header's 110008, so Initialize shows one warning box and still
        // succeeds.
        EXPECT_TRUE(manager.Initialize(110007, 0));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "WARNING...|VEXOSND.H reports to be at version 110008\nand LIBRARY indicates version "
                            "110007.\nCheck out for updated library\nat technical direction offices.");
        // Initialising again lists the devices anew.
        EXPECT_EQ(manager.GetDeviceCount(), 1);
    }
    // Resetting the handler keeps later tests from being recorded here.
    SetMessageBoxHandler(nullptr);

    // With check flag 1, the cases give these results for the faked dsound.dll version: 4.05 and
    // above pass, older versions give -1410, a single-part version gives -1440, and an empty one
    // gives -1430.
    struct Case
    {
        const char* version;
        int32_t code;
        uint32_t detail;
    } cases[] = {{"4.03.00.1096", -1410, 3}, {"3.9", -1410, 0},  {"4.05.00.0000", 0, 0}, {"5.0", 0, 0},
                 {"4.08.01.0881", 0, 0},     {"4", -1440, 1},    {"", -1430, 0}};
    for (const Case& c : cases)
    {
        SetFileVersionText("dsound.dll", c.version);
        soundtest::CTestManager manager;
        // Initialize returns 1 only in the cases that set no error code.
        EXPECT_EQ(manager.Initialize(SOUND_LIBRARY_VERSION, 1), c.code == 0 ? 1 : 0) << c.version;
        EXPECT_EQ(manager.GetLastErrorCode(), c.code) << c.version;
        EXPECT_EQ(manager.LastErrorDetail(), c.detail) << c.version;
    }
    // Resetting the text gives later tests the default version again.
    SetFileVersionText("dsound.dll", nullptr);
}

TEST(SoundManagerDevices, DevicesThatCannotOpenAreDropped)
{
    // The fourth field is false only for Card B, which is the device left out of the list below.
    SoundDeviceForTest extra[] = {{{0xA, 1, 1, {1}}, "Card A", "a.sys", true},
                                  {{0xB, 1, 1, {2}}, "Card B", "b.sys", false},
                                  {{0xC, 1, 1, {3}}, "Card C", "c.sys", true}};
    SetExtraSoundDevices(extra, 3);
    CSoundManager manager;
    ASSERT_TRUE(manager.Initialize(SOUND_LIBRARY_VERSION, 0));
    // Clearing the list right after Initialize does not change the count, so the device list is
    // built during Initialize.
    SetExtraSoundDevices(nullptr, 0);
    ASSERT_EQ(manager.GetDeviceCount(), 3);
    EXPECT_STREQ(manager.GetDevice(0)->description, "Primary Sound Driver");
    EXPECT_EQ(manager.GetDevice(0)->guid, nullptr);
    EXPECT_STREQ(manager.GetDevice(1)->description, "Card A");
    EXPECT_STREQ(manager.GetDevice(2)->description, "Card C");
    // Any index past the end, or a negative one, gives null.
    EXPECT_EQ(manager.GetDevice(3), nullptr);
    EXPECT_EQ(manager.GetDevice(-1), nullptr);
    ASSERT_NE(manager.GetDevice(0)->caps, nullptr);
    EXPECT_EQ(manager.GetDevice(0)->caps->dwSize, 96u);
    EXPECT_EQ(manager.GetDevice(0)->speakerConfig, DSSPEAKER_STEREO);
    EXPECT_FALSE(manager.GetDeviceCaps(nullptr));
    EXPECT_EQ(manager.GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
}

// Flags 0x3, 0x0 and 0x30 are all refused with an argument error and detail 0. A null window is
// refused as well, and a failed Open leaves no DirectSound object.
TEST_F(SoundLibraryTest, OpenRefusesTwiceAndBadFlagsCloseRefusesWhenClosed)
{
    EXPECT_FALSE(m->Close());
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_NOT_OPEN_TO_CLOSE);
    for (uint32_t flags : {0x3u, 0x0u, 0x30u})
    {
        EXPECT_FALSE(m->Open(&g_Window, m->GetDevice(0), flags));
        EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
        EXPECT_EQ(m->LastErrorDetail(), 0u);
    }
    EXPECT_FALSE(m->Open(nullptr, m->GetDevice(0), 0x1)); // no window for the cooperative level
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
    EXPECT_EQ(m->GetDirectSound(), nullptr);

    // Flags 0x200031 give a listener. A second Open is refused and the first open's flags stay in
    // place.
    Open(0x200031);
    EXPECT_NE(m->GetListener(), nullptr);
    EXPECT_FALSE(m->Open(&g_Window, m->GetDevice(0), 0x2));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ALREADY_OPEN);
    EXPECT_EQ(m->OpenFlags(), 0x200031u); // the first open state stays
    EXPECT_TRUE(m->Close());
    EXPECT_EQ(m->GetDirectSound(), nullptr);

    // Flags 0x2 give no listener, so the 3D setup is refused with SOUND_ERROR_NOT_3D.
    Open(0x2);
    EXPECT_EQ(m->GetListener(), nullptr);
    Sound3DParams block;
    EXPECT_FALSE(m->Init3DParams(&block));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_NOT_3D);
    EXPECT_EQ(m->SetVolumeScale(101), 0);
}

// The wrappers pass calls through to the DirectSound objects and return DSERR_INVALIDPARAM for a
// null object. The capture and notify wrappers always return DSERR_UNSUPPORTED.
TEST_F(SoundLibraryTest, ForwardingMembersPassCallsThroughAndCaptureIsUnsupported)
{
    Open(0x200031);
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    EXPECT_EQ(m->DS_GetCaps(m->GetDirectSound(), &caps), DS_OK);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, 100000u);
    EXPECT_EQ(m->DS_GetCaps(nullptr, &caps), DSERR_INVALIDPARAM);
    DS3DLISTENER l{};
    l.dwSize = sizeof l;
    EXPECT_EQ(m->DS3DL_GetAllParameters(m->GetListener(), &l), DS_OK);
    EXPECT_EQ(l.vOrientFront.z, 1.0f);
    EXPECT_EQ(m->DSC_GetCaps(nullptr, nullptr), DSERR_UNSUPPORTED);
    EXPECT_EQ(m->DSN_SetNotificationPositions(nullptr, 0, nullptr), DSERR_UNSUPPORTED);
    DWORD support = 0;
    EXPECT_EQ(m->KSP_QuerySupport(nullptr, GUID{}, 0, &support), DSERR_INVALIDPARAM);
}
