/*
 * Exercises CDirectDrawSurface against the display fixture: each test starts from a reset display
 * with the first enumerated driver selected, builds surfaces and checks them through locks, fills,
 * blits, palettes and device contexts. Locked access follows one order: LockWithFlags, pixels
 * through PixelAddress, the lock bits cleared from flags with SURFACE_UNLOCK_MASK, then Unlock.
 * Test hooks make textures refuse locks or make surfaces report busy, so the copy and retry paths
 * run on demand. Read turns a pixel into an integer for comparison.
 */
#include "DisplayFixture.h"

#include "platform/system/DirectXErrors.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif


using test::DisplayTest;

namespace
{
class SurfaceTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // Takes the first enumerated driver; the ASSERT ends the test on an empty list, before
        // Driver would dereference the end.
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
    }
};

// Reads the pixel at (x, y) under a read lock held for the call, assembling BytesPerPixel bytes
// least significant first: bytes 0x10, 0x84 give 0x8410. Sizes other than 1 and 2 bytes read four
// bytes.
uint32_t Read(CSurface& s, int x, int y)
{
    CSurfaceLock lock(s, SURFACE_LOCK_READ);
    uint8_t* p = s.PixelAddress(x, y);
    switch (s.BytesPerPixel())
    {
    case 1: return p[0];
    case 2: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    default: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}
} // namespace

TEST_F(SurfaceTest, AMipmappedTextureLocksEachLevel)
{
    CDirectDrawSurface t(256, 256, CPixelFormat::FromId(PF_R5G6B5), DDS_TEXTURE | DDS_MIPMAPS);
    EXPECT_EQ(t.levelCount, 9u);
    EXPECT_EQ(t.flags & SURFACE_OWNS_MEMORY, SURFACE_OWNS_MEMORY);
    EXPECT_NE(t.texture, nullptr);
    // Locking level 3 switches width and height to that level, 256 >> 3 = 32; pitch counts pixels,
    // so it is 32 although each R5G6B5 pixel has two bytes.
    t.LockWithFlags(SURFACE_LOCK_WRITE, 3);
    EXPECT_EQ(t.width, 32u);
    EXPECT_EQ(t.height, 32u);
    EXPECT_EQ(t.pitch, 32);
    t.flags &= SURFACE_UNLOCK_MASK;
    t.Unlock();
    EXPECT_EQ(t.width, 256u);
    EXPECT_EQ(t.height, 256u);

    CDirectDrawSurface narrow(256, 64, CPixelFormat::FromId(PF_A8R8G8B8), DDS_TEXTURE | DDS_MIPMAPS);
    // The chain stops when the shorter side reaches 1: 64, 32, 16, 8, 4, 2, 1 gives seven levels,
    // where the 256 x 256 chain above gives nine.
    EXPECT_EQ(narrow.levelCount, 7u);
}

TEST_F(SurfaceTest, ATextureThatRefusesLocksIsEditedThroughACopy)
{
    SetTextureLockUnsupportedForTest(true);
    CDirectDrawSurface t(64, 64, CPixelFormat::FromId(PF_X8R8G8B8), DDS_TEXTURE | DDS_MIPMAPS | DDS_VIDEO_MEMORY);
    EXPECT_TRUE(t.flags & DDS_LOCK_THROUGH_COPY);
    t.LockWithFlags(SURFACE_LOCK_WRITE, 1);
    EXPECT_EQ(t.width, 32u);
    EXPECT_NE(t.copy, nullptr);
    *reinterpret_cast<uint32_t*>(t.PixelAddress(5, 6)) = 0x00ABCDEF;
    t.flags &= SURFACE_UNLOCK_MASK;
    t.Unlock();
    EXPECT_EQ(t.copy, nullptr);
    EXPECT_EQ(t.width, 64u);
    // The level got what was written into the copy.
    SetTextureLockUnsupportedForTest(false);
    // With the hook off and the flag cleared, the next lock maps the level itself, so reading the
    // value back shows that Unlock wrote the copy into the level.
    t.flags &= ~uint32_t(DDS_LOCK_THROUGH_COPY);
    t.LockWithFlags(SURFACE_LOCK_READ, 1);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(t.PixelAddress(5, 6)), 0x00ABCDEFu);
    t.flags &= SURFACE_UNLOCK_MASK;
    t.Unlock();
}

TEST_F(SurfaceTest, ClearFillsInclusiveRectanglesLockedOrNot)
{
    CDirectDrawSurface s(16, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    Clear(s, 0xFF000000);
    Clear(s, CScreenRect(3, 2, 3, 5), 0xFFFFFFFF); // right == left: one column
    // CScreenRect bounds are inclusive: rows 2 to 5 of column 3 are set, and the neighbours at row
    // 6 and columns 2 and 4 stay black.
    EXPECT_EQ(Read(s, 3, 2), 0xFFFFu);
    EXPECT_EQ(Read(s, 3, 5), 0xFFFFu);
    EXPECT_EQ(Read(s, 3, 6), 0u);
    EXPECT_EQ(Read(s, 4, 3), 0u);
    EXPECT_EQ(Read(s, 2, 3), 0u);

    // On a locked surface the software fill runs and the lock stays.
    s.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    Clear(s, 0xFF808080);
    EXPECT_TRUE(s.IsLocked());
    // 0x80 per channel becomes 16, 32 and 16 in 5, 6 and 5 bits, placed as 0x8000 | 0x0400 |
    // 0x0010 = 0x8410.
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(s.PixelAddress(15, 7)), 0x8410u);
    s.flags &= SURFACE_UNLOCK_MASK;
    s.Unlock();
    EXPECT_EQ(Read(s, 0, 0), 0x8410u);
}

TEST_F(SurfaceTest, BlitStretchesConvertsAndFallsBackWhenLocked)
{
    CDirectDrawSurface source(2, 2, CPixelFormat::FromId(PF_X8R8G8B8), 0);
    Clear(source, CScreenRect(0, 0, 0, 1), 0xFFFF0000);
    Clear(source, CScreenRect(1, 0, 1, 1), 0xFF0000FF);
    CDirectDrawSurface dest(8, 4, CPixelFormat::FromId(PF_R5G6B5), 0);
    Clear(dest, 0);
    // The inclusive 2 x 2 source stretches onto the inclusive 4 x 4 rectangle, each pixel doubled:
    // x 0-1 get red 0xF800, x 2-3 get blue 0x001F and x 4 is untouched.
    Blit(dest, CScreenRect(0, 0, 3, 3), source, CScreenRect(0, 0, 1, 1), DDBLT_WAIT);
    EXPECT_EQ(Read(dest, 0, 0), 0xF800u);
    EXPECT_EQ(Read(dest, 1, 3), 0xF800u);
    EXPECT_EQ(Read(dest, 2, 0), 0x001Fu);
    EXPECT_EQ(Read(dest, 3, 3), 0x001Fu);
    EXPECT_EQ(Read(dest, 4, 0), 0u);

    Blit(dest, source, DDBLT_WAIT); // whole onto whole: stretched to 8 x 4
    EXPECT_EQ(Read(dest, 7, 3), 0x001Fu);

    // With the destination locked: the software copy of the top-left common area.
    Clear(dest, 0);
    dest.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    // On a locked destination Blit copies without stretching, only the 2 x 2 area both share, so
    // (1, 1) is blue and (2, 0) stays 0.
    Blit(dest, source, DDBLT_WAIT);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(dest.PixelAddress(1, 1)), 0x001Fu);
    EXPECT_EQ(*reinterpret_cast<uint16_t*>(dest.PixelAddress(2, 0)), 0u);
    dest.flags &= SURFACE_UNLOCK_MASK;
    dest.Unlock();
}

TEST_F(SurfaceTest, EmptyWrappedAndPalettedSurfaces)
{
    // Before DirectDraw exists: an empty surface and no exception.
    ReleaseDirectDraw();
    CDirectDrawSurface none(8, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    EXPECT_EQ(none.surface, nullptr);
    EXPECT_EQ(none.pitch, 0);
    CDirectDraw::Driver(*EnumerateDirectDrawDrivers());

    // A wrapper does not own: releasing it leaves the surface alive.
    CDirectDrawSurface owner(8, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    {
        // Wrapping a raw surface sets no flags, so the wrapper does not own it; width and pitch
        // come from the surface.
        CDirectDrawSurface wrapper(owner.surface);
        EXPECT_EQ(wrapper.flags, 0u);
        EXPECT_EQ(wrapper.width, 8u);
        EXPECT_EQ(wrapper.pitch, 8);
    }
    EXPECT_EQ(owner.surface->IsLost(), DD_OK);
    Clear(owner, 0xFFFFFFFF);

    // An 8-bit paletted surface gets a 256-entry palette that uploads on unlock.
    CDirectDrawSurface indexed(4, 4, CPixelFormat::FromId(PF_PALETTE8), 0);
    EXPECT_EQ(indexed.palette.width, 256u);
    ASSERT_NE(indexed.palette.palette, nullptr);
    indexed.palette.Lock(0);
    // Entries are four bytes in PALETTEENTRY order, so byte 4 * 7 + 1 is the green of entry 7;
    // Unlock sends it to the DirectDraw palette.
    indexed.palette.pixels[4 * 7 + 1] = 0x55;
    indexed.palette.Unlock();
    PALETTEENTRY e{};
    indexed.palette.palette->GetEntries(0, 7, 1, &e);
    EXPECT_EQ(e.peGreen, 0x55);
    IDirectDrawPalette* attached = nullptr;
    EXPECT_EQ(indexed.surface->GetPalette(&attached), DD_OK);
    EXPECT_EQ(attached, indexed.palette.palette);
    attached->Release();

    // Counts other than 2, 4, 16 and 256 keep only the entries.
    CDirectDrawPalette odd;
    odd.Initialize(10);
    EXPECT_EQ(odd.palette, nullptr);
    EXPECT_EQ(odd.width, 10u);
}

TEST_F(SurfaceTest, BusySurfacesAreRetriedABoundedNumberOfTimes)
{
    CDirectDrawSurface s(8, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    SetSurfaceBusyForTest(5, 0, 0);
    s.LockWithFlags(SURFACE_LOCK_WRITE, 0); // busy five times, then locked
    EXPECT_NE(s.pixels, nullptr);
    // A second lock of a locked surface stays busy: the retries end with the exception.
    CDirectDrawSurface again(s.surface);
    try
    {
        again.LockWithFlags(SURFACE_LOCK_READ, 0);
        FAIL() << "no exception";
    }
    catch (const Aldane::CDirectDrawException& e)
    {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_SURFACEBUSY) : CDirectDrawSurface::Lock\n");
    }
    again.flags &= SURFACE_UNLOCK_MASK;
    s.flags &= SURFACE_UNLOCK_MASK;
    s.Unlock();

}

TEST_F(SurfaceTest, DeviceContextsAreRetriedWhileStillDrawing)
{
    CDirectDrawSurface s(8, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    SetSurfaceBusyForTest(0, 0, 3);
#if defined(__SANITIZE_ADDRESS__)
    // The font library's first use keeps a few blocks for the whole process.
    __lsan_disable();
#endif
    HDC dc = s.GetDC();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    ASSERT_NE(dc, nullptr);
    EXPECT_THROW(s.GetDC(), Aldane::CDirectDrawException); // already created
    s.ReleaseDC(dc);
    EXPECT_THROW(s.ReleaseDC(dc), Aldane::CDirectDrawException);
}

TEST_F(SurfaceTest, ReleasingALockedSurfaceUnlocksItFirst)
{
    CDirectDrawSurface s(8, 8, CPixelFormat::FromId(PF_R5G6B5), 0);
    IDirectDrawSurface4* raw = s.surface;
    raw->AddRef();
    s.LockWithFlags(SURFACE_LOCK_WRITE, 0);
    s.Release();
    EXPECT_EQ(s.surface, nullptr);
    EXPECT_EQ(s.flags, 0u);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    // A fresh lock succeeding shows Release unlocked first; the Unlock and Release after it undo
    // this lock and the extra reference.
    EXPECT_EQ(raw->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK); // not left locked
    raw->Unlock(nullptr);
    raw->Release();
}
