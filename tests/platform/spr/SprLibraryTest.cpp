// The sprite library's calls on sheets and warps written by our writer: set-up, loading through
// the file callbacks, every query and drawing call, clipping at each edge, translucency,
// textures, hits on transparent pixels, and damaged files refused at load.
#include "platform/spr/Spr.h"
#include "platform/spr/SprFormat.h"
#include "platform/spr/SprWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Layout descriptors for Spr_Init; each is paired with the Channels model of the same name further
// down.
const uint8_t kDescriptor565[7] = {0, 11, 3, 5, 2, 0, 3};
const uint8_t kDescriptor555[7] = {1, 10, 3, 5, 3, 0, 3};
const uint8_t kDescriptor8888[7] = {2, 16, 0, 8, 0, 0, 0};
const uint8_t kDescriptorBgr32[7] = {2, 0, 0, 8, 0, 16, 0};

// Files served to the library through its callbacks.
std::map<std::string, std::vector<uint8_t>> g_files;
// A read cursor of one open handle over a file held in g_files.
struct OpenFile
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};
// Handles count up from 1 and are never reused, so OpenCb can use 0 for a missing file.
std::map<intptr_t, OpenFile> g_open;
intptr_t g_nextHandle = 1;
int g_closes = 0;

// A name missing from g_files gives 0, which Spr_Load reports as SPR_ERR_OPEN.
intptr_t OpenCb(const char* name, void*)
{
    auto it = g_files.find(name);
    if (it == g_files.end())
        return 0;
    g_open[g_nextHandle] = {&it->second, 0};
    return g_nextHandle++;
}

uint32_t ReadCb(intptr_t handle, void* buffer, uint32_t count, void*)
{
    OpenFile& f = g_open.at(handle);
    const size_t left = f.bytes->size() - f.position;
    // A count of 0 reads the rest of the file; otherwise at most count bytes. Example: 10 bytes
    // left and a count of 64 copy and return 10.
    const size_t n = count == 0 ? left : std::min<size_t>(count, left);
    std::memcpy(buffer, f.bytes->data() + f.position, n);
    f.position += n;
    return uint32_t(n);
}

// g_closes lets a test check that the library closed each file it opened.
void CloseCb(intptr_t handle, void*)
{
    g_open.erase(handle);
    ++g_closes;
}

// A picture of width x height with the given pixel for each (x, y).
template <typename F>
spr::Picture MakePicture(int32_t width, int32_t height, F pixel)
{
    // Pixels are stored row by row, index y * width + x, as 0xAARRGGBB words.
    spr::Picture p;
    p.width = width;
    p.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels.push_back(pixel(x, y));
    return p;
}

// Frame 0: 9 x 7 with a transparent hole in the middle, a blended column and opaque colours.
spr::Picture HoledPicture()
{
    return MakePicture(9, 7, [](int32_t x, int32_t y) -> uint32_t
    {
        // A 3 x 3 block at x 3..5, y 2..4 with alpha 0.
        if (x >= 3 && x <= 5 && y >= 2 && y <= 4)
            return 0x00123456u; // the hole (its colour must never show)
        if (x == 7)
            return 0x80000000u | uint32_t(40 * y) << 16 | 0xFF00u; // half alpha
        // Opaque: red 25x, green 30y, blue 0x40; pixel (8, 6) has red 200 and green 180.
        return 0xFF000000u | uint32_t(25 * x) << 16 | uint32_t(30 * y) << 8 | 0x40u;
    });
}

struct Target
{
    // The byte ramp 0x5A + 7i (wrapping at 256) makes untouched pixels differ from cleared or
    // drawn ones; a copy made before drawing supplies the old values.
    Target(int32_t w, int32_t h, uint32_t bytes) : width(w), height(h), bpp(bytes), pixels(size_t(w * h) * bytes)
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(0x5A + i * 7);
    }
    // Fields in order: pixels, pitch in pixels, clip top, bottom, left, right; here the clip is
    // the whole buffer.
    SprTarget Full() { return {pixels.data(), width, 0, height, 0, width}; }
    uint32_t At(int32_t x, int32_t y) const
    {
        uint32_t v = 0;
        // Copies bpp bytes of pixel (x, y) into a zeroed word, so 16-bit targets read with the top
        // half 0.
        std::memcpy(&v, pixels.data() + (size_t(y) * width + x) * bpp, bpp);
        return v;
    }
    void Set(int32_t x, int32_t y, uint32_t v) { std::memcpy(pixels.data() + (size_t(y) * width + x) * bpp, &v, bpp); }
    int32_t width, height;
    uint32_t bpp;
    std::vector<uint8_t> pixels;
};

// The expected result of one pixel, written from the format's rules.
int32_t Widen(uint32_t v, int bits)
{
    // Repeats the bits-wide value downward from the top of a byte. Example with 5 bits, v = 22: 22
    // << 3 = 176 and 22 >> 2 = 5 give 181.
    uint32_t out = 0;
    for (int pos = 8 - bits; pos > -bits; pos -= bits)
        out |= pos >= 0 ? v << pos : v >> -pos;
    return int32_t(out & 0xFF);
}

// Bits and shift of red, green and blue in the target's pixel word; wide marks the 32-bit layouts.
struct Channels
{
    int bits[3];
    int shift[3];
    bool wide;
};

uint32_t Encode(const Channels& c, int32_t r, int32_t g, int32_t b)
{
    const int32_t v[3] = {r, g, b};
    // Only the wide layout with red at bit 16 (k8888) gets 0xFF in the top byte; kBgr32 leaves it
    // 0.
    uint32_t out = c.wide && c.shift[0] == 16 ? 0xFF000000u : 0u;
    for (int i = 0; i < 3; ++i)
        out |= uint32_t(v[i] >> (8 - c.bits[i])) << c.shift[i];
    return out;
}

uint32_t Expected(const Channels& c, uint32_t dst, uint32_t src, uint32_t scale)
{
    // The alpha a is widened to 0..256 by a + (a >> 7) and times scale (1..32) over 32 gives the
    // weight w. A w of 0 keeps the old pixel, so the hole never shows; 256 writes the source
    // colour. Otherwise each old channel is widened to 8 bits and moved toward the source by (s -
    // d) * w >> 8. Example: alpha 0x80 at scale 32 gives w = 129, so d = 0 and s = 200 give 100.
    const uint32_t a = src >> 24;
    const int32_t w = int32_t(((a + (a >> 7)) * scale) >> 5);
    if (w <= 0)
        return dst;
    const int32_t s[3] = {int32_t((src >> 16) & 0xFF), int32_t((src >> 8) & 0xFF), int32_t(src & 0xFF)};
    if (w >= 256)
        return Encode(c, s[0], s[1], s[2]);
    int32_t m[3];
    for (int i = 0; i < 3; ++i)
    {
        const int32_t d = Widen((dst >> c.shift[i]) & ((1u << c.bits[i]) - 1u), c.bits[i]);
        m[i] = d + (((s[i] - d) * w) >> 8);
    }
    return Encode(c, m[0], m[1], m[2]);
}

// A texel of a 32-bit texture: premultiplied, 0 where the pixel is transparent.
uint32_t Premultiplied(uint32_t c)
{
    // Alpha 1..254 widens to w = a + (a >> 7), at most 255, so w >> 8 is 0 and the stored alpha is
    // w. Example: a = 128 gives alpha 129 and channel 255 gives 255 * 129 >> 8 = 128.
    const uint32_t a = c >> 24;
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    const uint32_t w = a + (a >> 7);
    return (w - (w >> 8)) << 24 | (((c >> 16) & 0xFF) * w >> 8) << 16 | (((c >> 8) & 0xFF) * w >> 8) << 8 |
           ((c & 0xFF) * w >> 8);
}

// Models of the four descriptors, used by Expected and Encode to predict drawn pixels.
const Channels k565{{5, 6, 5}, {11, 5, 0}, false};
const Channels k555{{5, 5, 5}, {10, 5, 0}, false};
const Channels k8888{{8, 8, 8}, {16, 8, 0}, true};
const Channels kBgr32{{8, 8, 8}, {0, 8, 16}, true};

class SprLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_files.clear();
        g_open.clear();
        g_closes = 0;
        // Both set-up calls come before any load; the first test shows Spr_Load answering
        // SPR_ERR_NOT_READY while either one is missing.
        ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, kDescriptor565, 0), SPR_OK);
        ASSERT_EQ(Spr_FileFonction(OpenCb, ReadCb, CloseCb, nullptr), SPR_OK);
        std::vector<spr::SheetFrameSource> frames(2);
        frames[0].picture = HoledPicture();
        // With offset (-2, -1) the frame's corner lands at (x - 2, y - 1), which is why
        // ExpectDrawn uses fx = tx - x + 2.
        frames[0].offsetX = -2;
        frames[0].offsetY = -1;
        frames[1].picture = MakePicture(3, 3, [](int32_t, int32_t) { return 0xFFFF0000u; });
        std::string why;
        // WriteSheet returns no bytes on failure and puts the reason in why.
        g_files["sheet.spr"] = spr::WriteSheet(frames, &why);
        ASSERT_FALSE(g_files["sheet.spr"].empty()) << why;

        std::vector<spr::WarpFrameSource> warp(2);
        // Part fields in order: face, x, y, picture. Warp frame 0 puts the holed picture on face 2
        // at (100, 200) and a 4 x 4 green square on face 5; frame 1 has no parts.
        warp[0].parts.push_back({2, 100, 200, HoledPicture()});
        warp[0].parts.push_back({5, 0, 0, MakePicture(4, 4, [](int32_t, int32_t) { return 0xFF00FF00u; })});
        g_files["warp.spw"] = spr::WriteWarp(512, warp, &why);
        ASSERT_FALSE(g_files["warp.spw"].empty()) << why;
    }
    void TearDown() override { Spr_Release(); }

    // A block of the file's size, loaded.
    std::vector<uint8_t> Load(const std::string& name, bool warp = false, int32_t* result = nullptr)
    {
        // A name missing from g_files gets 64 bytes, since the load fails at the open anyway.
        std::vector<uint8_t> block(g_files.count(name) ? g_files[name].size() : 64);
        const int32_t r = warp ? Spw_Load(name.c_str(), block.data()) : Spr_Load(name.c_str(), block.data());
        // With result given, the caller judges the outcome; otherwise anything but SPR_OK fails
        // the test.
        if (result)
            *result = r;
        else
            EXPECT_EQ(r, SPR_OK) << name;
        return block;
    }

    // Draws frame 0 at (x, y) through call and compares the whole target with the model.
    void ExpectDrawn(const Channels& channels, uint32_t bytes, const SprTarget& clip, int32_t x, int32_t y,
                     uint32_t scale, const std::string& what)
    {
        SCOPED_TRACE(what);
        std::vector<uint8_t> sheet = Load("sheet.spr");
        Target t(20, 16, bytes);
        // The copy made before drawing gives each pixel's old value, both for blending and for
        // pixels that must stay as they were.
        Target before = t;
        SprTarget target = clip;
        target.pixels = t.pixels.data();
        target.pitch = t.width;
        // A scale of 32 means fully opaque drawing through Spr_Aff; scales 1..31 use Spr_AffTrs
        // with level scale - 1, that is 0..30.
        const int32_t r = scale == 32 ? Spr_Aff(sheet.data(), &target, x, y, 0)
                                      : Spr_AffTrs(sheet.data(), &target, x, y, 0, int32_t(scale) - 1);
        ASSERT_EQ(r, SPR_OK);
        const spr::Picture p = HoledPicture();
        for (int32_t ty = 0; ty < t.height; ++ty)
            for (int32_t tx = 0; tx < t.width; ++tx)
            {
                // 64-bit so that x and y at INT_MAX and INT_MIN, as one clipping case uses, cannot
                // overflow the subtraction.
                const int64_t fx = int64_t(tx) - x + 2, fy = int64_t(ty) - y + 1;
                // A pixel is expected to change only inside both the clip, with negative clip
                // edges counted from 0, and the frame's rectangle.
                const bool inside = tx >= std::max(0, clip.clipLeft) && tx < clip.clipRight &&
                                    ty >= std::max(0, clip.clipTop) && ty < clip.clipBottom && fx >= 0 && fy >= 0 &&
                                    fx < p.width && fy < p.height;
                const uint32_t old = before.At(tx, ty);
                const uint32_t want = inside ? Expected(channels, old, p.At(int32_t(fx), int32_t(fy)), scale) : old;
                ASSERT_EQ(t.At(tx, ty), want) << "pixel " << tx << "," << ty;
            }
    }
};

TEST_F(SprLibraryTest, SetUpAcceptsOnlyItsVersionAndSoundDescriptors)
{
    EXPECT_EQ(Spr_Init(20000, kDescriptor565, 0), SPR_ERR_VERSION);
    EXPECT_EQ(Spr_Init(SPR_LIBRARY_VERSION, nullptr, 0), SPR_ERR_ARGUMENT);
    const uint8_t tooWide[7] = {0, 12, 3, 5, 2, 0, 3}; // red would end at bit 17 of 16
    EXPECT_EQ(Spr_Init(SPR_LIBRARY_VERSION, tooWide, 0), SPR_ERR_ARGUMENT);
    const uint8_t badLayout[7] = {3, 11, 3, 5, 2, 0, 3};
    EXPECT_EQ(Spr_Init(SPR_LIBRARY_VERSION, badLayout, 0), SPR_ERR_ARGUMENT);
    EXPECT_EQ(Spr_FileFonction(nullptr, ReadCb, CloseCb, nullptr), SPR_ERR_ARGUMENT);

    // After the release, loads answer SPR_ERR_NOT_READY until Spr_Init and Spr_FileFonction have
    // both been called again.
    Spr_Release();
    std::vector<uint8_t> block(g_files["sheet.spr"].size());
    EXPECT_EQ(Spr_Load("sheet.spr", block.data()), SPR_ERR_NOT_READY);
    EXPECT_EQ(Spr_Init(SPR_LIBRARY_VERSION, kDescriptor565, 0), SPR_OK);
    EXPECT_EQ(Spr_Load("sheet.spr", block.data()), SPR_ERR_NOT_READY); // no callbacks yet
    EXPECT_EQ(Spr_FileFonction(OpenCb, ReadCb, CloseCb, nullptr), SPR_OK);
    EXPECT_EQ(Spr_Load("sheet.spr", block.data()), SPR_OK);
}

TEST_F(SprLibraryTest, LoadFillsTheCallersBlockAndAnswersTheFrames)
{
    std::vector<uint8_t> sheet = Load("sheet.spr");
    // The load opened and closed exactly one file and left no handle open.
    EXPECT_EQ(g_closes, 1);
    EXPECT_TRUE(g_open.empty());
    EXPECT_EQ(Spr_GetNb(sheet.data()), 2);
    int32_t v[4] = {};
    ASSERT_EQ(Spr_Gett(sheet.data(), 0, v), SPR_OK);
    // Spr_Gett fills width, height, offset x and offset y, here as SetUp wrote frame 0.
    EXPECT_EQ((std::vector<int32_t>{v[0], v[1], v[2], v[3]}), (std::vector<int32_t>{9, 7, -2, -1}));
    ASSERT_EQ(Spr_Gett(sheet.data(), 1, v), SPR_OK);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 3);

    std::vector<uint8_t> warp = Load("warp.spw", true);
    EXPECT_EQ(Spr_GetNb(warp.data()), 2);
    // Spr_GetNb counts a warp's frames too, but Spr_Gett answers only for sheets.
    EXPECT_EQ(Spr_Gett(warp.data(), 0, v), SPR_ERR_NOT_LOADED); // a warp is no sheet

    // Each loader takes only its own kind; a missing file fails at the open.
    int32_t result = 0;
    g_files["copy.spw"] = g_files["sheet.spr"];
    Load("copy.spw", true, &result);
    EXPECT_EQ(result, SPR_ERR_FORMAT);
    g_files["copy.spr"] = g_files["warp.spw"];
    Load("copy.spr", false, &result);
    EXPECT_EQ(result, SPR_ERR_FORMAT);
    Load("missing.spr", false, &result);
    EXPECT_EQ(result, SPR_ERR_OPEN);
    // A block nothing was loaded into answers nothing.
    std::vector<uint8_t> raw = g_files["sheet.spr"];
    // Raw file bytes count as not loaded, which matches the damaged-file test refusing a file
    // whose state byte is already set.
    EXPECT_EQ(Spr_GetNb(raw.data()), 0);
    EXPECT_EQ(Spr_GetNb(nullptr), 0);
}

// A frame index is signed: a negative one is refused like one past the end.
TEST_F(SprLibraryTest, EveryCallRefusesFramesOutsideTheSheet)
{
    std::vector<uint8_t> sheet = Load("sheet.spr");
    std::vector<uint8_t> warp = Load("warp.spw", true);
    Target t(8, 8, 2);
    const std::vector<uint8_t> untouched = t.pixels;
    SprTarget target = t.Full();
    SprZone zone{7, 7, 7, 7};
    int32_t v[4] = {};
    Spr_TexturePal32(sheet.data());
    Spr_TexturePal32(warp.data());
    // Negative indexes down to INT_MIN, and indexes from 2 up to INT_MAX, lie outside the
    // two-frame sheet and warp.
    for (int32_t frame : {-1, -2, INT_MIN, 2, 3, INT_MAX})
    {
        SCOPED_TRACE(frame);
        EXPECT_EQ(Spr_Gett(sheet.data(), frame, v), SPR_ERR_FRAME);
        EXPECT_EQ(Spr_Getz(sheet.data(), &target, 0, 0, frame, &zone), SPR_ERR_FRAME);
        EXPECT_EQ(Spr_zonetexture(sheet.data(), &target, 0, 0, frame, &zone), SPR_ERR_FRAME);
        EXPECT_EQ(Spr_Aff(sheet.data(), &target, 2, 2, frame), SPR_ERR_FRAME);
        EXPECT_EQ(Spr_AffTrs(sheet.data(), &target, 2, 2, frame, 10), SPR_ERR_FRAME);
        EXPECT_EQ(Spr_AffTexture(sheet.data(), &target, 0, 0, frame), SPR_ERR_FRAME);
        // Spr_Collision has no error code: a refused frame answers 0, no hit.
        EXPECT_EQ(Spr_Collision(sheet.data(), 2, 2, 2, 2, frame), 0);
        EXPECT_EQ(Spr_Modoff(sheet.data(), 0, 0, frame), SPR_ERR_FRAME);
        // Warp calls take the frame and then the face; face 2 holds a part in frame 0.
        EXPECT_EQ(Spw_Aff(warp.data(), &target, frame, 2), SPR_ERR_FRAME);
        EXPECT_EQ(Spw_Getz(warp.data(), &target, frame, 2, &zone), SPR_ERR_FRAME);
        EXPECT_EQ(Spw_zonetexture(warp.data(), &target, frame, 2, &zone), SPR_ERR_FRAME);
        EXPECT_EQ(Spw_AffTexture(warp.data(), &target, 0, 0, frame, 2), SPR_ERR_FRAME);
        EXPECT_EQ(Spw_Collision(warp.data(), 101, 201, frame, 2), 0);
    }
    // No refused call wrote to the target or the zone.
    EXPECT_EQ(t.pixels, untouched);
    EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}), (std::vector<int32_t>{7, 7, 7, 7}));
}

TEST_F(SprLibraryTest, OpaqueDrawingMatchesTheModelInEveryLayout)
{
    struct Case
    {
        const uint8_t* descriptor;
        Channels channels;
        uint32_t bytes;
        const char* name;
    } cases[] = {{kDescriptor565, k565, 2, "565"},
                 {kDescriptor555, k555, 2, "555"},
                 {kDescriptor8888, k8888, 4, "8888"},
                 {kDescriptorBgr32, kBgr32, 4, "bgr32"}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, c.descriptor, 0), SPR_OK);
        // Drawn at (6, 5) the frame covers x 4..12 and y 4..10, wholly inside the 20 x 16 target.
        ExpectDrawn(c.channels, c.bytes, {nullptr, 0, 0, 16, 0, 20}, 6, 5, 32, c.name);
    }
}

// The frame is 9 x 7 with offset (-2, -1): drawn at (x, y) it covers x - 2 .. x + 6.
TEST_F(SprLibraryTest, DrawingIsClippedAtEveryEdge)
{
    struct Case
    {
        SprTarget clip;
        int32_t x, y;
        const char* name;
    } cases[] = {
        {{nullptr, 0, 0, 16, 0, 20}, 0, 3, "target's left edge"},
        {{nullptr, 0, 0, 16, 0, 20}, 17, 3, "target's right edge"},
        {{nullptr, 0, 0, 16, 0, 20}, 5, -3, "target's top edge"},
        {{nullptr, 0, 0, 16, 0, 20}, 5, 14, "target's bottom edge"},
        {{nullptr, 0, 0, 16, 0, 20}, -1, -1, "top-left corner"},
        {{nullptr, 0, 0, 16, 0, 20}, 18, 15, "bottom-right corner"},
        {{nullptr, 0, 3, 9, 4, 11}, 5, 4, "inner clip on every side"},
        {{nullptr, 0, 5, 6, 6, 7}, 8, 5, "a one-pixel clip on the hole's edge"},
        {{nullptr, 0, -5, 16, -5, 20}, 0, 0, "a clip beginning above and left of the target"},
        {{nullptr, 0, 0, 16, 0, 20}, 40, 40, "wholly outside"},
        {{nullptr, 0, 0, 16, 0, 20}, -40, 2, "wholly left"},
        {{nullptr, 0, 4, 4, 0, 20}, 5, 5, "empty clip"},
        {{nullptr, 0, 0, 16, 0, 20}, INT_MAX, INT_MIN, "coordinates at the integer limits"},
    };
    // Drawn at x = 0 the frame covers x -2..6, so two columns are cut; at y = 14 it covers rows
    // 13..19 and is cut at 16. A clip beginning at -5 must be cut to the target, as ExpectDrawn's
    // max(0, ...) expects, and the empty clip has zero rows.
    for (const Case& c : cases)
        ExpectDrawn(k565, 2, c.clip, c.x, c.y, 32, c.name);
}

TEST_F(SprLibraryTest, TranslucencyLevelsScaleTheOpacity)
{
    ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, kDescriptor8888, 0), SPR_OK);
    // Levels 0..30 give scales 1..31. At level 0 an opaque pixel weighs 256 * 1 >> 5 = 8; even
    // level 30 gives 248, so only Spr_Aff writes source colours unblended.
    for (uint32_t level : {0u, 1u, 15u, 29u, 30u})
        ExpectDrawn(k8888, 4, {nullptr, 0, 0, 16, 0, 20}, 4, 4, level + 1, "level " + std::to_string(level));
    ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, kDescriptor565, 0), SPR_OK);
    ExpectDrawn(k565, 2, {nullptr, 0, 2, 12, 1, 15}, 3, 3, 16, "565 level 15, clipped");

    std::vector<uint8_t> sheet = Load("sheet.spr");
    Target t(8, 8, 2);
    SprTarget target = t.Full();
    // Levels outside 0..30 are refused.
    EXPECT_EQ(Spr_AffTrs(sheet.data(), &target, 2, 2, 0, 31), SPR_ERR_ARGUMENT);
    EXPECT_EQ(Spr_AffTrs(sheet.data(), &target, 2, 2, 0, -1), SPR_ERR_ARGUMENT);
}

TEST_F(SprLibraryTest, ZonesAreTheFrameRectangleCutToTheClip)
{
    std::vector<uint8_t> sheet = Load("sheet.spr");
    struct Case
    {
        SprTarget clip;
        int32_t x, y;
        SprZone want;
    } cases[] = {
        {{nullptr, 0, 0, 100, 0, 100}, 10, 20, {8, 19, 9, 7}},
        {{nullptr, 0, 0, 100, 0, 100}, 0, 0, {0, 0, 7, 6}},
        {{nullptr, 0, 0, 22, 0, 12}, 10, 20, {8, 19, 4, 3}},
        {{nullptr, 0, -7, 107, -9, 109}, 0, 0, {-2, -1, 9, 7}}, // grown as CSprFile::GetZone grows it
        {{nullptr, 0, 0, 10, 0, 10}, 50, 50, {48, 49, 0, 0}},
    };
    // At (10, 20) the corner is (8, 19). At (0, 0) the corner (-2, -1) is cut to (0, 0), leaving 7
    // x 6. With the clip's right at 12 and bottom at 22, 12 - 8 = 4 and 22 - 19 = 3. A zone wholly
    // outside keeps the frame's corner with size 0.
    for (const Case& c : cases)
    {
        SprZone zone{}, texture{};
        ASSERT_EQ(Spr_Getz(sheet.data(), &c.clip, c.x, c.y, 0, &zone), SPR_OK);
        ASSERT_EQ(Spr_zonetexture(sheet.data(), &c.clip, c.x, c.y, 0, &texture), SPR_OK);
        EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}),
                  (std::vector<int32_t>{c.want.x, c.want.y, c.want.width, c.want.height}));
        // Spr_zonetexture yields byte for byte the zone Spr_Getz gives.
        EXPECT_EQ(std::memcmp(&zone, &texture, sizeof zone), 0);
    }
}

TEST_F(SprLibraryTest, CollisionHitsOnlyDrawnPixels)
{
    std::vector<uint8_t> sheet = Load("sheet.spr");
    // Drawn at (10, 10): frame pixel (fx, fy) is point (8 + fx, 9 + fy).
    struct Case
    {
        int32_t fx, fy, hit;
    } cases[] = {{0, 0, 1}, {8, 6, 1}, {4, 3, 0}, {3, 2, 0}, {5, 4, 0}, {2, 3, 1},
                 {7, 0, 1}, {-1, 0, 0}, {9, 0, 0}, {0, 7, 0}, {0, -1, 0}};
    // (3, 2), (4, 3) and (5, 4) lie in the hole, (2, 3) just left of it, and (7, 0) in the
    // half-alpha column, which still counts as a hit; the rest lie outside the 9 x 7 frame.
    for (const Case& c : cases)
        EXPECT_EQ(Spr_Collision(sheet.data(), 8 + c.fx, 9 + c.fy, 10, 10, 0), c.hit) << c.fx << "," << c.fy;
    // Extreme point and drawing coordinates answer no hit.
    EXPECT_EQ(Spr_Collision(sheet.data(), INT_MAX, INT_MIN, INT_MIN, INT_MAX, 0), 0);

    // With the offset set to (0, 0) the frame's corner is the drawing point.
    ASSERT_EQ(Spr_Modoff(sheet.data(), 0, 0, 0), SPR_OK);
    int32_t v[4] = {};
    Spr_Gett(sheet.data(), 0, v);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(Spr_Collision(sheet.data(), 10, 10, 10, 10, 0), 1);
    // Point (14, 13) is now frame pixel (4, 3), inside the hole.
    EXPECT_EQ(Spr_Collision(sheet.data(), 14, 13, 10, 10, 0), 0);
    // The rejected offset leaves the result of the earlier call in place for this test.
    EXPECT_EQ(Spr_Modoff(sheet.data(), 40000, 0, 0), SPR_ERR_ARGUMENT);
}

TEST_F(SprLibraryTest, TexturesTakeTheClipCornerAsTheirFirstTexel)
{
    std::vector<uint8_t> sheet = Load("sheet.spr");
    Target texture(16, 16, 4);
    // Clip top 30, bottom 36, left 50, right 62 with a pitch of 16; drawn at (52, 31) with offset
    // (-2, -1) the frame's corner meets the clip's corner.
    SprTarget target{texture.pixels.data(), 16, 30, 36, 50, 62}; // 12 x 6 texels
    // No texture palette has been set yet for this sheet.
    EXPECT_EQ(Spr_AffTexture(sheet.data(), &target, 52, 31, 0), SPR_ERR_NO_TEXTURE);
    ASSERT_EQ(Spr_TexturePal32(sheet.data()), SPR_OK);
    ASSERT_EQ(Spr_AffTexture(sheet.data(), &target, 52, 31, 0), SPR_OK);
    const spr::Picture p = HoledPicture();
    for (int32_t ty = 0; ty < 16; ++ty)
        for (int32_t tx = 0; tx < 16; ++tx)
        {
            // Texel (tx, ty) is point (50 + tx, 30 + ty); the frame's corner is at (50, 30).
            uint32_t want = 0;
            // A fresh Target rebuilds the fill ramp for the expected untouched value; inside the
            // clip but past the frame's 9 columns the texels are cleared to 0.
            if (tx >= 12 || ty >= 6)
                want = Target(16, 16, 4).At(tx, ty); // outside the clip: untouched
            else if (tx < p.width && ty < p.height)
                want = Premultiplied(p.At(tx, ty));
            ASSERT_EQ(texture.At(tx, ty), want) << tx << "," << ty;
        }

    // 16-bit textures: a4r4g4b4.
    ASSERT_EQ(Spr_TexturePal16(sheet.data()), SPR_OK);
    Target small(4, 4, 2);
    SprTarget target16{small.pixels.data(), 4, 0, 4, 0, 4};
    // Frame 1 has offset 0, so drawn at (2, 1) it covers texels x 2..4 and y 1..3, cut by the 4 x
    // 4 clip; the rest of the clip is cleared.
    ASSERT_EQ(Spr_AffTexture(sheet.data(), &target16, 2, 1, 1), SPR_OK); // frame 1: 3 x 3 red
    for (int32_t ty = 0; ty < 4; ++ty)
        for (int32_t tx = 0; tx < 4; ++tx)
            EXPECT_EQ(small.At(tx, ty), tx >= 2 && ty >= 1 ? 0xFF00u : 0u) << tx << "," << ty;
}

TEST_F(SprLibraryTest, WarpsPaintEachFaceItsOwnPart)
{
    std::vector<uint8_t> warp = Load("warp.spw", true);
    Target face(16, 16, 2);
    const std::vector<uint8_t> clean = face.pixels;
    SprTarget target = face.Full();
    SprZone zone{};

    // Face 5 holds a 4 x 4 green square at (0, 0).
    ASSERT_EQ(Spw_Getz(warp.data(), &target, 0, 5, &zone), SPR_OK);
    EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}), (std::vector<int32_t>{0, 0, 4, 4}));
    ASSERT_EQ(Spw_Aff(warp.data(), &target, 0, 5), SPR_OK);
    // Opaque green in 565 is the full 6-bit green, 63 << 5.
    EXPECT_EQ(face.At(0, 0), 0x07E0u);
    EXPECT_EQ(face.At(3, 3), 0x07E0u);
    EXPECT_EQ(face.At(4, 0), Target(16, 16, 2).At(4, 0));
    EXPECT_EQ(Spw_Collision(warp.data(), 3, 3, 0, 5), 1);
    EXPECT_EQ(Spw_Collision(warp.data(), 4, 3, 0, 5), 0);

    // Face 2's part lies at (100, 200): a clip of the visible region (98..103, 199..202) cuts it.
    face.pixels = clean;
    // Clip top 199, bottom 203, left 98, right 104; the part spans x 100..108 and y 200..206, so x
    // 100..103 and y 200..202 remain.
    SprTarget region{face.pixels.data(), 16, 199, 203, 98, 104};
    ASSERT_EQ(Spw_Getz(warp.data(), &region, 0, 2, &zone), SPR_OK);
    EXPECT_EQ((std::vector<int32_t>{zone.x, zone.y, zone.width, zone.height}), (std::vector<int32_t>{100, 200, 4, 3}));
    EXPECT_EQ(Spw_Collision(warp.data(), 100, 200, 0, 2), 1);
    // Point (104, 203) is part pixel (4, 3), inside the hole.
    EXPECT_EQ(Spw_Collision(warp.data(), 104, 203, 0, 2), 0); // the hole
    EXPECT_EQ(Spw_Collision(warp.data(), 100, 200, 0, -1), 0);

    // Faces without a part, and a frame without parts: empty zones, nothing painted.
    for (auto [frame, f] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 2}, std::pair{0, 6}, std::pair{0, -1}})
    {
        SprZone none{9, 9, 9, 9};
        ASSERT_EQ(Spw_Getz(warp.data(), &target, frame, f, &none), SPR_OK);
        EXPECT_EQ(none.width, 0);
        EXPECT_EQ(none.height, 0);
        EXPECT_EQ(Spw_Aff(warp.data(), &target, frame, f), SPR_OK);
    }
    EXPECT_EQ(face.pixels, clean);

    // Into a texture: the clip (a tile of face 2) starts at texel (0, 0); the rest of the clip is
    // cleared, what lies outside it is untouched.
    ASSERT_EQ(Spr_TexturePal32(warp.data()), SPR_OK);
    Target texture(8, 8, 4);
    const Target before = texture;
    // Clip top 202, bottom 206, left 102, right 108: 6 x 4 texels starting at part pixel (2, 2),
    // since a warp part is placed by its own coordinates and the call's position is 0, 0.
    SprTarget tile{texture.pixels.data(), 8, 202, 206, 102, 108};
    ASSERT_EQ(Spw_AffTexture(warp.data(), &tile, 0, 0, 0, 2), SPR_OK);
    const spr::Picture p = HoledPicture();
    for (int32_t ty = 0; ty < 8; ++ty)
        for (int32_t tx = 0; tx < 8; ++tx)
        {
            const bool inside = tx < 6 && ty < 4;
            // Hole pixels premultiply to 0, so the hole shows as cleared texels.
            ASSERT_EQ(texture.At(tx, ty), inside ? Premultiplied(p.At(2 + tx, 2 + ty)) : before.At(tx, ty))
                << tx << "," << ty;
        }
}

// Damaged copies of a good sheet: every one is refused, never drawn from.
TEST_F(SprLibraryTest, DamagedFilesAreRefusedAtLoad)
{
    const std::vector<uint8_t> good = g_files["sheet.spr"];
    // rows is the row-table offset of frame 0, and firstRow the offset of its first row read from
    // that table; both are absolute within the file.
    const uint32_t rows = spr::U32(good.data() + spr::HEADER_SIZE + spr::FRAME_ROWS);
    const uint32_t firstRow = spr::U32(good.data() + rows);
    struct Case
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>&, uint32_t rows, uint32_t firstRow);
    } cases[] = {
        {"truncated", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f.resize(f.size() - 1); }},
        {"header only", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f.resize(20); }},
        {"longer than the header says", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f.push_back(0); }},
        {"magic", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[4] = 2; }},
        {"state already set", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[spr::HEADER_STATE] = 1; }},
        {"face size in a sheet", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[spr::HEADER_FACE_SIZE] = 1; }},
        {"no frame", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU32(&f[spr::HEADER_FRAME_COUNT], 0); }},
        {"frame count past the file",
         [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU32(&f[spr::HEADER_FRAME_COUNT], 0x7FFFFFFF); }},
        {"frame table elsewhere", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[spr::HEADER_FRAME_TABLE] = 36; }},
        {"zero width", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU16(&f[32], 0); }},
        {"huge height", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU16(&f[34], 9000); }},
        {"row table in the frame table",
         [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU32(&f[32 + spr::FRAME_ROWS], 40); }},
        {"data size past the end",
         [](std::vector<uint8_t>& f, uint32_t, uint32_t) { spr::PutU32(&f[32 + spr::FRAME_DATA_SIZE], 0xFFFFFFF0u); }},
        {"row outside its data", [](std::vector<uint8_t>& f, uint32_t r, uint32_t) { spr::PutU32(&f[r], 8); }},
        {"span count above the width", [](std::vector<uint8_t>& f, uint32_t, uint32_t row) { spr::PutU16(&f[row], 10); }},
        {"reserved row word", [](std::vector<uint8_t>& f, uint32_t, uint32_t row) { f[row + 2] = 1; }},
        {"span past the width", [](std::vector<uint8_t>& f, uint32_t, uint32_t row) { spr::PutU16(&f[row + 4], 8); }},
        {"empty span", [](std::vector<uint8_t>& f, uint32_t, uint32_t row) { spr::PutU16(&f[row + 6], 0x8000); }},
        {"unknown frame flag", [](std::vector<uint8_t>& f, uint32_t, uint32_t) { f[32 + spr::FRAME_FLAGS] = 4; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, rows, firstRow);
        g_files["bad.spr"] = bytes;
        // Zeroed and 64 bytes longer, so a refused load leaves a block that Spr_GetNb answers with
        // 0.
        std::vector<uint8_t> block(bytes.size() + 64, 0);
        EXPECT_NE(Spr_Load("bad.spr", block.data()), SPR_OK) << c.name;
        EXPECT_EQ(Spr_GetNb(block.data()), 0) << c.name;
        std::string why;
        // The writer's checker refuses the same bytes and must give a reason.
        EXPECT_FALSE(spr::CheckFile(bytes.data(), bytes.size(), spr::FileKind::Sheet, &why)) << c.name;
        EXPECT_FALSE(why.empty());
    }
    // A file whose frames all share one row table many times over is refused for its load time.
    std::vector<spr::SheetFrameSource> one(1);
    // One row 8000 wide with odd columns opaque holds 4000 spans; 4000 frames sharing it make 16
    // million spans.
    one[0].picture = MakePicture(8000, 1, [](int32_t x, int32_t) { return x % 2 ? 0xFF000000u : 0u; });
    std::vector<uint8_t> shared = spr::WriteSheet(one);
    const uint32_t count = 4000;
    std::vector<uint8_t> many(spr::HEADER_SIZE + count * spr::SHEET_FRAME_SIZE);
    std::memcpy(many.data(), shared.data(), spr::HEADER_SIZE);
    // The frame table grows from one entry to 4000, so everything after it moves by 3999 entries.
    const int32_t shift = int32_t(many.size()) - int32_t(spr::HEADER_SIZE + spr::SHEET_FRAME_SIZE);
    std::vector<uint8_t> rest(shared.begin() + spr::HEADER_SIZE + spr::SHEET_FRAME_SIZE, shared.end());
    // Row offsets are absolute: move the one row's offset along with the data.
    const uint32_t rowTable = spr::U32(shared.data() + spr::HEADER_SIZE + spr::FRAME_ROWS);
    // The table's one entry is found at its old offset less the header and the one frame entry,
    // and gets the shift added.
    spr::PutU32(rest.data() + (rowTable - spr::HEADER_SIZE - spr::SHEET_FRAME_SIZE),
                spr::U32(shared.data() + rowTable) + uint32_t(shift));
    many.insert(many.end(), rest.begin(), rest.end());
    for (uint32_t f = 0; f < count; ++f)
    {
        uint8_t* e = many.data() + spr::HEADER_SIZE + f * spr::SHEET_FRAME_SIZE;
        std::memcpy(e, shared.data() + spr::HEADER_SIZE, spr::SHEET_FRAME_SIZE);
        // Every entry is a copy of the one frame with its row and data offsets shifted, so all
        // point at the same data.
        for (uint32_t field : {spr::FRAME_ROWS, spr::FRAME_DATA})
            spr::PutU32(e + field, spr::U32(e + field) + uint32_t(shift));
    }
    spr::PutU32(&many[spr::HEADER_FRAME_COUNT], count);
    // The size in the header must match the grown file, or the size check would refuse it first.
    spr::PutU32(&many[spr::HEADER_FILE_SIZE], uint32_t(many.size()));
    std::string why;
    EXPECT_FALSE(spr::CheckFile(many.data(), many.size(), spr::FileKind::Sheet, &why));
    EXPECT_NE(why.find("more spans"), std::string::npos) << why;
    // With a count of 1 the same bytes pass, so the frame count alone made the difference.
    spr::PutU32(&many[spr::HEADER_FRAME_COUNT], 1);
    EXPECT_TRUE(spr::CheckFile(many.data(), many.size(), spr::FileKind::Sheet, &why)) << why;
}

TEST_F(SprLibraryTest, DamagedWarpsAreRefusedAtLoad)
{
    const std::vector<uint8_t> good = g_files["warp.spw"];
    // Offset of the part table of warp frame 0.
    const uint32_t table = spr::U32(good.data() + spr::HEADER_SIZE + spr::WARP_FRAME_PART_TABLE);
    struct Case
    {
        const char* name;
        uint32_t at;
        uint32_t value;
        // Byte count of the write: 1, 2 or 4.
        int width;
    } cases[] = {
        {"face size", spr::HEADER_FACE_SIZE, 600, 4},
        {"seven parts", spr::HEADER_SIZE + spr::WARP_FRAME_PARTS, 7, 4},
        {"part table in the frame table", spr::HEADER_SIZE + spr::WARP_FRAME_PART_TABLE, 36, 4},
        {"face 6", table + spr::PART_FACE, 6, 1},
        {"face repeated", table + spr::PART_SIZE + spr::PART_FACE, 2, 1},
        {"part off its face", table + spr::PART_X, 510, 2},
        {"reserved part byte", table + 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        if (c.width == 1)
            bytes[c.at] = uint8_t(c.value);
        else if (c.width == 2)
            spr::PutU16(&bytes[c.at], uint16_t(c.value));
        else
            spr::PutU32(&bytes[c.at], c.value);
        g_files["bad.spw"] = bytes;
        std::vector<uint8_t> block(bytes.size());
        // Each damaged warp is refused with SPR_ERR_FORMAT specifically.
        EXPECT_EQ(Spw_Load("bad.spw", block.data()), SPR_ERR_FORMAT) << c.name;
        EXPECT_EQ(Spr_GetNb(block.data()), 0) << c.name;
    }
}

// Every single-byte change of a small sheet either loads and draws inside its target, or is
// refused.
TEST_F(SprLibraryTest, EveryByteOfASheetCanBeDamagedSafely)
{
    std::vector<spr::SheetFrameSource> frames(1);
    // Pixels where (x + y) % 3 is 0 are white at quarter alpha; the rest are opaque.
    frames[0].picture = MakePicture(5, 3, [](int32_t x, int32_t y) { return (x + y) % 3 ? 0xFF804020u : 0x40FFFFFFu; });
    const std::vector<uint8_t> good = spr::WriteSheet(frames);
    for (size_t i = 0; i < good.size(); ++i)
        for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(good[i] + 1)})
        {
            std::vector<uint8_t> bytes = good;
            bytes[i] = value;
            g_files["x.spr"] = bytes;
            std::vector<uint8_t> block(bytes.size());
            // Refused copies are skipped; accepted ones are drawn opaque, drawn translucent at
            // (-2, 9) to cut at the left and bottom, and hit-tested. No result is checked: the
            // test passes as long as these calls return.
            if (Spr_Load("x.spr", block.data()) != SPR_OK)
                continue;
            Target t(12, 12, 2);
            SprTarget target = t.Full();
            for (int32_t f = 0; f < Spr_GetNb(block.data()); ++f)
            {
                Spr_Aff(block.data(), &target, 4, 4, f);
                Spr_AffTrs(block.data(), &target, -2, 9, f, 7);
                Spr_Collision(block.data(), 5, 5, 4, 4, f);
            }
        }
}
} // namespace
