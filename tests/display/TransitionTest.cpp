// Screen transitions and the picture blends on small back buffers.
#include "DisplayFixture.h"

#include "display/Blend.h"
#include "display/Transition.h"

#include <cstring>

namespace
{
// The blend of one channel value toward another by factor / 256, shifted down by shift.
uint32_t Mix(uint32_t s, uint32_t d, int f, int shift = 8) { return (d * 256 + (int(s) - int(d)) * f) >> shift; }

// A pixel of 'from' moved toward 'to' by factor: bytes of 32-bit pixels each; 16-bit channels
// widened to 8 bits and blended down to 5 bits (the low green bit of 5-6-5 and the top bit of
// 5-5-5 end up 0).
uint32_t Blend(uint32_t format, uint32_t to, uint32_t from, int factor)
{
    // Each of the four bytes is mixed on its own, the unused top byte too. Factor 255 stops short
    // of the target: a byte 0x10 moved toward 0xF0 gives (16*256 + 224*255) >> 8 = 239, or 0xEF.
    if (format == PF_X8R8G8B8)
    {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= Mix(to >> shift & 255, from >> shift & 255, factor) << shift;
        return out;
    }
    const bool g6 = format == PF_R5G6B5;
    // Spreads the channels to 8 bits: the 5-6-5 value 0x0841 widens to 8, 8, 8.
    auto widen = [g6](uint32_t p, uint32_t c[3]) {
        c[0] = (g6 ? p >> 11 : p >> 10 & 31) << 3;
        c[1] = g6 ? (p >> 5 & 63) << 2 : (p >> 5 & 31) << 3;
        c[2] = (p & 31) << 3;
    };
    uint32_t a[3], b[3];
    widen(to, a);
    widen(from, b);
    // Red of the 5-6-5 pictures at factor 127, from 8 toward 240: (8*256 + 232*127) >> 11 = 31512
    // >> 11 = 15.
    const uint32_t r = Mix(a[0], b[0], factor, 11), g = Mix(a[1], b[1], factor, 11), bl = Mix(a[2], b[2], factor, 11);
    // Green goes at bit 6 in 5-6-5, so bit 5 stays 0; in 5-5-5 bit 15 is never set.
    return g6 ? r << 11 | g << 6 | bl : r << 10 | g << 5 | bl;
}

class TransitionTest : public test::DisplayTest
{
protected:
    static constexpr uint32_t kWidth = 4, kHeight = 2;

    // Must run before Frame or Shown: it selects the first driver, sets a 4 x 2 screen of the
    // format and allocates the back buffer; a zero pitch means no allocation.
    void Prepare(uint32_t formatId)
    {
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        m_Format = formatId;
        engine.screen.width = kWidth;
        engine.screen.height = kHeight;
        engine.screen.format = CPixelFormat::FromId(formatId);
        GetBackBuffer().Initialize(kWidth, kHeight, engine.screen.format, DDS_SYSTEM_MEMORY);
        ASSERT_NE(GetBackBuffer().pitch, 0);
    }
    void TearDown() override
    {
        // The back buffer is freed before the fixture's own teardown.
        GetBackBuffer().Release();
        test::DisplayTest::TearDown();
    }

    // The engine draws a frame: every pixel a packed value.
    void Frame(uint32_t packed) { Fill(GetBackBuffer(), packed); }
    static void Fill(CDirectDrawSurface& surface, uint32_t packed)
    {
        CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
        for (uint32_t y = 0; y < surface.height; ++y)
            for (uint32_t x = 0; x < surface.width; ++x)
                Put(surface, x, y, packed);
    }
    static void Put(CSurface& s, uint32_t x, uint32_t y, uint32_t packed)
    {
        // The caller holds the lock. A 16-bit format stores the low half of packed; otherwise all
        // four bytes are copied.
        uint8_t* p = s.PixelAddress(int32_t(x), int32_t(y));
        if (s.format.bitsPerPixel == 16)
            *reinterpret_cast<uint16_t*>(p) = uint16_t(packed);
        else
            std::memcpy(p, &packed, 4);
    }
    // Reads under its own read lock; (1, 1) is an inner pixel of the 4 x 2 buffer.
    static uint32_t Get(CDirectDrawSurface& surface, uint32_t x = 1, uint32_t y = 1)
    {
        CSurfaceLock lock(surface, SURFACE_LOCK_READ);
        uint8_t* p = surface.PixelAddress(int32_t(x), int32_t(y));
        if (surface.format.bitsPerPixel == 16)
            return *reinterpret_cast<uint16_t*>(p);
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint32_t Shown() { return Get(GetBackBuffer()); }

    // Two pictures whose channels are far apart in each format.
    uint32_t Old() const { return m_Format == PF_X8R8G8B8 ? 0x00102030u : m_Format == PF_R5G5B5 ? 0x0421u : 0x0841u; }
    uint32_t New() const { return m_Format == PF_X8R8G8B8 ? 0x00F0E0D0u : m_Format == PF_R5G5B5 ? 0x7BDEu : 0xF7BEu; }

    test::EngineScreen engine;
    // Stays 5-6-5 until Prepare sets it, and picks the Old and New values.
    uint32_t m_Format = PF_R5G6B5;
};

// Every cross-fade case runs once for each of these formats.
const uint32_t kFormats[] = {PF_R5G6B5, PF_R5G5B5, PF_X8R8G8B8};
} // namespace

TEST(BlendImages, MovesEachChannelTowardTheSource)
{
    // Two 32-bit rows of two pixels with a destination pitch of 3; the source is packed.
    const uint32_t source[4] = {0xFFFFFFFF, 0x00000000, 0x80402010, 0x00FF00FF};
    // With pitch 3 each row has a third word past the width of 2, so d[2] and d[5] must keep their
    // marker.
    uint32_t destination[6] = {0x00000000, 0xFFFFFFFF, 0xDEADBEEF, 0x10203040, 0xFF00FF00, 0xDEADBEEF};
    struct Case
    {
        int factor;
        uint32_t expected[4];
    } cases[] = {
        {0, {0x00000000, 0xFFFFFFFF, 0x10203040, 0xFF00FF00}},
        {255, {0xFEFEFEFE, 0x00000000, 0x7F3F2010, 0x00FE00FE}},
        {128, {0x7F7F7F7F, 0x7F7F7F7F, 0x48302828, 0x7F7F7F7F}},
        {300, {0xFEFEFEFE, 0x00000000, 0x7F3F2010, 0x00FE00FE}}, // clamped to 255
    };
    for (const Case& c : cases)
    {
        uint32_t d[6];
        std::memcpy(d, destination, sizeof d);
        BlendImages32(source, d, c.factor, 2, 2, 3);
        EXPECT_EQ(d[0], c.expected[0]) << c.factor;
        EXPECT_EQ(d[1], c.expected[1]) << c.factor;
        EXPECT_EQ(d[3], c.expected[2]) << c.factor;
        EXPECT_EQ(d[4], c.expected[3]) << c.factor;
        EXPECT_EQ(d[2], 0xDEADBEEFu); // beyond the width
        EXPECT_EQ(d[5], 0xDEADBEEFu);
    }
    // 16-bit layouts blend 8-bit channels down to 5 bits each: the low green bit of 5-6-5 and
    // the top bit of 5-5-5 come out 0.
    uint16_t s565 = 0xFFFF, d565 = 0x0000;
    BlendImages565(&s565, &d565, 128, 1, 1, 1);
    // 0xFFFF widens to 248 red and blue and 252 green; 248 * 128 >> 11 = 15 and 252 * 128 >> 11 =
    // 15, green placed at bit 6.
    EXPECT_EQ(d565, (15u << 11) | (15u << 6) | 15u);
    // The destination's top bit is set, yet the expected value has it clear.
    uint16_t s555 = 0x7FFF, d555 = 0x8000;
    BlendImages555(&s555, &d555, 128, 1, 1, 1);
    EXPECT_EQ(d555, (15u << 10) | (15u << 5) | 15u);
}

TEST_F(TransitionTest, CrossFadeFromTheOldPictureToTheFrozenNewOne)
{
    for (uint32_t format : kFormats)
    {
        SCOPED_TRACE(format);
        Prepare(format);
        Frame(Old());
        CCrossFade fade;
        // The first parameter is the duration in ms.
        int32_t params[1] = {1000};
        fade.SetParams(params);
        fade.Start();
        // The start time stays -1 until the first Update fixes it.
        EXPECT_FALSE(fade.m_bActive);
        EXPECT_EQ(fade.m_nStartTime, -1);

        Frame(New()); // the engine draws the new screen
        // Update(0) fixes the start at 0 and takes the current frame as the new picture; at
        // progress 0 the old one is shown.
        EXPECT_TRUE(fade.Update(0));
        EXPECT_FALSE(fade.Draw());
        EXPECT_EQ(Shown(), Old());

        Frame(Old() ^ 0x1); // later frames are not seen: the new picture is frozen
        fade.Update(500);
        EXPECT_FALSE(fade.Draw());
        // 500 of 1000 ms is 0.5 of 255, truncated to 127.
        EXPECT_EQ(Shown(), Blend(format, New(), Old(), 127));

        // 1010 ms is past the end: the progress is held at 1.0 and Draw reports the end.
        fade.Update(1010);
        EXPECT_TRUE(fade.Draw());
        EXPECT_FLOAT_EQ(fade.m_fProgress, 1.0f);
        EXPECT_EQ(Shown(), Blend(format, New(), Old(), 255));
        EXPECT_TRUE(fade.m_bDone);
        // The surfaces went with the end.
        EXPECT_EQ(fade.m_Source.pitch, 0);
        EXPECT_EQ(fade.m_Target.pitch, 0);
        EXPECT_EQ(fade.m_Clean.pitch, 0);
        // Freed so the next format's Prepare allocates a fresh buffer.
        GetBackBuffer().Release();
    }
}

TEST_F(TransitionTest, BaseTransitionBlendsTheLiveFrame)
{
    Prepare(PF_R5G6B5);
    Frame(Old());
    CTransition transition; // 1000 ms without parameters
    EXPECT_EQ(transition.m_nDuration, 1000);
    transition.Start();
    // The start is fixed at 100, so the live frame is blended fully toward the old picture.
    transition.Update(100);
    Frame(New());
    EXPECT_FALSE(transition.Draw());
    EXPECT_EQ(Shown(), Blend(PF_R5G6B5, Old(), New(), 255));
    transition.Update(350);
    Frame(New());
    EXPECT_FALSE(transition.Draw());
    // 250 of 1000 ms gives 0.25 * 255 = 63.75, truncated to 63 taken off.
    EXPECT_EQ(Shown(), Blend(PF_R5G6B5, Old(), New(), 255 - 63));
    transition.Update(1200);
    Frame(New());
    EXPECT_TRUE(transition.Draw());
    // Factor 0 keeps the live frame, except 5-6-5 green loses its low bit in the 5-bit blend.
    EXPECT_EQ(Shown(), Blend(PF_R5G6B5, Old(), New(), 0));
    EXPECT_EQ(transition.m_Source.pitch, 0);
}

TEST_F(TransitionTest, FadeToBlackTellsItsScriptOnce)
{
    Prepare(PF_X8R8G8B8);
    for (int32_t script : {7, -1})
    {
        SCOPED_TRACE(script);
        Frame(Old());
        CFadeToBlack fade;
        // A duration of 700 ms and the script to be told; -1 tells none.
        int32_t params[2] = {700, script};
        fade.SetParams(params);
        EXPECT_EQ(fade.m_nScript, script);
        fade.Start();
        fade.Update(0);
        Frame(New());
        EXPECT_FALSE(fade.Draw());
        // The live New frame is ignored: the frozen old picture is mixed from black at full
        // strength.
        EXPECT_EQ(Shown(), Blend(PF_X8R8G8B8, Old(), 0, 255)); // the old picture, frozen
        fade.Update(350);
        EXPECT_FALSE(fade.Draw());
        EXPECT_EQ(Shown(), Blend(PF_X8R8G8B8, Old(), 0, 255 - 127));
        EXPECT_TRUE(engine.notes.empty());
        // 800 ms is past 700: the picture is black and, for script 7, one note is posted.
        fade.Update(800);
        EXPECT_TRUE(fade.Draw());
        EXPECT_EQ(Shown(), Blend(PF_X8R8G8B8, Old(), 0, 0));
        if (script == -1)
            EXPECT_TRUE(engine.notes.empty());
        else
        {
            ASSERT_EQ(engine.notes.size(), 1u);
            EXPECT_EQ(engine.notes[0].script, 7);
            EXPECT_EQ(engine.notes[0].item, "Fader");
            EXPECT_EQ(engine.notes[0].action, "Black");
        }
        // The fade keeps its surfaces until it is destroyed.
        EXPECT_NE(fade.m_Source.pitch, 0);
        // Notes are cleared so the -1 pass starts from none.
        engine.notes.clear();
    }
}

TEST_F(TransitionTest, ProgressOfExactlyOneDoesNotEndAFade)
{
    Prepare(PF_R5G6B5);
    Frame(Old());
    CFadeToBlack fade;
    int32_t params[2] = {1000, 3};
    fade.SetParams(params);
    fade.Start();
    fade.Update(0);
    // Exactly 1000 of 1000 ms is progress 1.0, which does not end the fade. Both Draws below
    // return false and each posts a note, two in all.
    fade.Update(1000);
    EXPECT_FALSE(fade.Draw());
    EXPECT_FALSE(fade.Draw());
    EXPECT_EQ(engine.notes.size(), 2u);
}

TEST_F(TransitionTest, APausedTransitionLeavesTheFrameAndNeverEnds)
{
    Prepare(PF_R5G6B5);
    Frame(Old());
    CCrossFade fade;
    fade.Start();
    fade.Update(0);
    // Paused after the start was fixed at 0.
    fade.SetActive(false);
    Frame(New());
    for (int32_t time : {500, 5000, -5000})
    {
        // Any time, even a negative one, leaves progress at 0, and Draw leaves the live frame as
        // it is.
        EXPECT_FALSE(fade.Update(time));
        EXPECT_FLOAT_EQ(fade.m_fProgress, 0.0f);
        EXPECT_FALSE(fade.Draw());
        EXPECT_EQ(Shown(), New());
    }
    // Resumed: the progress counts from the start.
    fade.SetActive(true);
    // The 500 ms and 5000 ms calls while paused do not shift the start: 600 ms gives 0.6.
    EXPECT_TRUE(fade.Update(600));
    EXPECT_FLOAT_EQ(fade.m_fProgress, 0.6f);
}

TEST_F(TransitionTest, SurfacesFollowTheDisplay)
{
    Prepare(PF_R5G6B5);
    CCrossFade fade;
    // Construction alone sizes the surfaces from the 4 x 2 screen that Prepare set.
    EXPECT_EQ(fade.m_Source.width, kWidth);
    EXPECT_EQ(fade.m_Clean.height, kHeight);
    fade.ReleaseSurfaces();
    EXPECT_EQ(fade.m_Source.pitch, 0);
    EXPECT_EQ(fade.m_Target.pitch, 0);
    EXPECT_EQ(fade.m_Clean.pitch, 0);
    fade.RecreateSurfaces();
    EXPECT_NE(fade.m_Source.pitch, 0);
    EXPECT_NE(fade.m_Target.pitch, 0);
    EXPECT_NE(fade.m_Clean.pitch, 0);
    EXPECT_EQ(fade.m_Source.format.GetId(), uint32_t(PF_R5G6B5));
}

TEST_F(TransitionTest, AFormatWithoutABlendCopiesTheFrames)
{
    Prepare(PF_R5G6B5);
    Frame(Old());
    CCrossFade fade;
    fade.Start();
    // Changed after Start, so every later Update sees the 4-4-4-4 screen.
    engine.screen.format = CPixelFormat::FromId(PF_A4R4G4B4); // green mask of 4 bits
    fade.Update(0);
    Frame(New());
    fade.Update(500);
    EXPECT_FALSE(fade.Draw());
    // At half progress the old picture is still shown unblended.
    EXPECT_EQ(Shown(), Old());
}
