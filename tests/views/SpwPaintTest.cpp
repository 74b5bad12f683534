// Sprite warps painted into the cube faces on the software path: the face rectangles a frame
// covers are marked in the face masks, painted through the face regions (cut at the region and
// the face edges), and the region save and restore gives the face pictures back unchanged.
//
// ALDANE_VIEWS_PICTURES=<folder> writes the painted face as a PPM to look at.
#include "display/PixelFormat.h"
#include "display/Surface.h"
#include "platform/spr/Spr.h"
#include "platform/spr/SprWriter.h"
#include "views/FaceMask.h"
#include "views/FaceSet.h"
#include "views/SpwObject.h"
#include "views/WarpItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each face is 512 by 512 pixels, both in the warp written by WarpBytes and in the buffers of
// Faces, so a part placed at 496 with width 16 ends on column 511, the face's last.
constexpr uint32_t kFace = 512;
// Every face pixel starts in this colour, and the tests read any pixel left unpainted or restored
// back as this value.
constexpr uint32_t kBackground = 0xFF203040u;
const uint8_t kDescriptor8888[7] = {2, 16, 0, 8, 0, 0, 0};

// An in-memory file system for the Spr library's callbacks, keyed by file name: SetUp stores the
// written warp under "warp.spw", and TearDown empties it.
std::map<std::string, std::vector<uint8_t>> g_files;
// An open handle maps to the file's bytes and its read position; the pointer into a std::map value
// stays valid until that entry is erased.
std::map<intptr_t, std::pair<const std::vector<uint8_t>*, size_t>> g_open;
// Handles start at 1 because OpenCb answers 0 for a missing file; a handle is never reused.
intptr_t g_nextHandle = 1;

intptr_t OpenCb(const char* name, void*)
{
    auto it = g_files.find(name);
    if (it == g_files.end())
        return 0;
    g_open[g_nextHandle] = {&it->second, 0};
    return g_nextHandle++;
}

// Copies at most count bytes from the current position and moves it on; a count of 0 reads
// everything left. Example: a 100-byte file at position 90 read with count 20 gives n = 10.
uint32_t ReadCb(intptr_t handle, void* buffer, uint32_t count, void*)
{
    auto& [bytes, position] = g_open.at(handle);
    const size_t left = bytes->size() - position;
    const size_t n = count == 0 || count > left ? left : count;
    std::memcpy(buffer, bytes->data() + position, n);
    position += n;
    return uint32_t(n);
}

// Erasing a handle that is not open does nothing.
void CloseCb(intptr_t handle, void*) { g_open.erase(handle); }

// A picture of width times height pixels all in one colour; the size_t product keeps large sizes
// from overflowing int.
spr::Picture Solid(int32_t width, int32_t height, uint32_t colour)
{
    spr::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height), colour);
    return p;
}

// Frame 0: a red block in face 1's top-right corner, a green block in face 2's bottom-left corner
// and a blue one on face 3; frame 1 shows nothing.
std::vector<uint8_t> WarpBytes()
{
    // Two frames, of which frame 1 is left without parts.
    std::vector<spr::WarpFrameSource> frames(2);
    frames[0].parts.push_back({1, 496, 0, Solid(16, 8, 0xFFFF0000u)});
    frames[0].parts.push_back({2, 0, 504, Solid(8, 8, 0xFF00FF00u)});
    frames[0].parts.push_back({3, 100, 100, Solid(10, 10, 0xFF0000FFu)});
    std::string why;
    // An empty result is a failure, with why holding the reason.
    std::vector<uint8_t> bytes = spr::WriteWarp(kFace, frames, &why);
    EXPECT_FALSE(bytes.empty()) << why;
    return bytes;
}

// Six face pictures with their surfaces, masks and regions; every region starts as the whole face
// and visible.
struct Faces
{
    std::vector<std::vector<uint32_t>> buffers;
    std::unique_ptr<CBufferSurface> surfaces[6];
    CFaceSet set;
    CFaceMask masks[6];
    FaceRegion regions[6];

    Faces()
    {
        const CPixelFormat format = CPixelFormat::FromId(PF_A8R8G8B8);
        for (int k = 0; k < 6; ++k)
        {
            // Each surface keeps a pointer into its buffer; growing the outer vector moves the
            // inner vectors without moving their storage, so the earlier pointers stay valid.
            buffers.emplace_back(size_t(kFace) * kFace, kBackground);
            surfaces[k] = std::make_unique<CBufferSurface>(kFace, kFace, format, buffers.back().data());
            set.faces[k] = surfaces[k].get();
            masks[k].Resize(kFace, kFace);
            // Inclusive corners, so 0 to 511 covers the whole face.
            regions[k].m_Rect = CScreenRect(0, 0, kFace - 1, kFace - 1);
            regions[k].m_bVisible = true;
        }
    }
    // Row-major: At(1, 505, 7) reads index 7 * 512 + 505 = 4089 of face 1.
    uint32_t At(int k, uint32_t x, uint32_t y) const { return buffers[size_t(k)][size_t(y) * kFace + x]; }
    void Resets()
    {
        for (CFaceMask& m : masks)
            m.Reset();
    }
};

// Does nothing unless the environment variable names a folder.
void WritePpm(const Faces& faces, int k, const char* name)
{
    const char* folder = std::getenv("ALDANE_VIEWS_PICTURES");
    if (!folder)
        return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << kFace << " " << kFace << "\n255\n";
    for (uint32_t y = 0; y < kFace; ++y)
        for (uint32_t x = 0; x < kFace; ++x)
        {
            const uint32_t v = faces.At(k, x, y);
            // Red, green and blue are taken from bits 16, 8 and 0 of each pixel, and the alpha
            // byte is dropped.
            const char rgb[3] = {char(v >> 16), char(v >> 8), char(v)};
            out.write(rgb, 3);
        }
}

class SpwPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library is set up and given the callbacks before Spw_Load, which reads the file
        // through them.
        ASSERT_EQ(Spr_Init(SPR_LIBRARY_VERSION, kDescriptor8888, 0), SPR_OK);
        ASSERT_EQ(Spr_FileFonction(OpenCb, ReadCb, CloseCb, nullptr), SPR_OK);
        g_files["warp.spw"] = WarpBytes();
        // The load block gets as many bytes as the written file has.
        block.resize(g_files["warp.spw"].size());
        ASSERT_EQ(Spw_Load("warp.spw", block.data()), SPR_OK);
    }
    void TearDown() override
    {
        // Clearing the files lets the next test's SetUp write and load a fresh warp.
        Spr_Release();
        g_files.clear();
    }

    std::vector<uint8_t> block;
};

TEST_F(SpwPaintTest, MarksPaintsAndRestoresOnlyTheSeenPartOfVisibleFaces)
{
    Faces faces;
    // Face 1 is seen up to column 505; face 3 is not seen at all.
    faces.regions[1].m_Rect = CScreenRect(0, 0, 505, 511);
    // With face 3 invisible, its blue block at 100 to 109 is neither marked nor painted.
    faces.regions[3].m_bVisible = false;

    // Face 1's red block is cut at the region's right edge, 505, so its mask spans columns 496 to
    // 505; face 2's green block is marked whole.
    MarkSpwFrame(block.data(), 0, faces.regions, faces.masks);
    ASSERT_TRUE(faces.masks[1].IsDirty());
    EXPECT_EQ(faces.masks[1].GetFirstLine(), 0);
    EXPECT_EQ(faces.masks[1].GetLastLine(), 7);
    EXPECT_EQ(faces.masks[1].GetLeftColumn(), 496);
    EXPECT_EQ(faces.masks[1].GetRightColumn(), 505);
    ASSERT_TRUE(faces.masks[2].IsDirty());
    EXPECT_EQ(faces.masks[2].GetFirstLine(), 504);
    EXPECT_EQ(faces.masks[2].GetLastLine(), 511);
    EXPECT_EQ(faces.masks[2].GetLeftColumn(), 0);
    EXPECT_EQ(faces.masks[2].GetRightColumn(), 7);
    // Faces 0, 4 and 5 have no part in frame 0, and face 3 is not visible.
    for (int k : {0, 3, 4, 5})
        EXPECT_FALSE(faces.masks[k].IsDirty()) << "face " << k;

    // The marked rectangles are saved before painting, so RestoreRegions can bring them back
    // afterwards.
    CFaceMask::SaveRegions(faces.set, faces.masks);
    PaintSpwFrame(block.data(), 0, faces.regions, faces.set);
    WritePpm(faces, 1, "spw_face1");
    // Painted up to the region's edge, never past it; the face corners are reached exactly.
    EXPECT_EQ(faces.At(1, 496, 0), 0xFFFF0000u);
    EXPECT_EQ(faces.At(1, 505, 7), 0xFFFF0000u);
    // Column 506 lies just past the region's right edge.
    EXPECT_EQ(faces.At(1, 506, 0), kBackground);
    EXPECT_EQ(faces.At(1, 511, 7), kBackground);
    EXPECT_EQ(faces.At(1, 500, 8), kBackground);
    EXPECT_EQ(faces.At(2, 0, 511), 0xFF00FF00u);
    EXPECT_EQ(faces.At(2, 7, 504), 0xFF00FF00u);
    EXPECT_EQ(faces.At(2, 8, 504), kBackground);
    EXPECT_EQ(faces.At(3, 105, 105), kBackground);

    // All six faces coming back as pure background shows that the saved rectangles covered every
    // painted pixel.
    CFaceMask::RestoreRegions(faces.set, faces.masks);
    for (int k = 0; k < 6; ++k)
        for (uint32_t v : faces.buffers[size_t(k)])
            ASSERT_EQ(v, kBackground) << "face " << k;
}

TEST_F(SpwPaintTest, FramesWithNothingOrOutsideTheWarpDoNothing)
{
    Faces faces;
    // Frame 1 has no parts, frame 2 lies past the warp's two frames, and -1 is negative.
    for (int32_t frame : {1, 2, -1})
    {
        SCOPED_TRACE(frame);
        MarkSpwFrame(block.data(), frame, faces.regions, faces.masks);
        PaintSpwFrame(block.data(), frame, faces.regions, faces.set);
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_FALSE(faces.masks[k].IsDirty());
            for (uint32_t v : faces.buffers[size_t(k)])
                ASSERT_EQ(v, kBackground);
        }
    }
    // A region that claims more than the picture is cut to the picture.
    faces.regions[1].m_Rect = CScreenRect(-20, -20, 900, 900);
    // Cut to 0 to 511, the red block now reaches column 511, which the narrower region of the
    // first test left as background.
    PaintSpwFrame(block.data(), 0, faces.regions, faces.set);
    EXPECT_EQ(faces.At(1, 511, 0), 0xFFFF0000u);
}

TEST_F(SpwPaintTest, AnObjectWithoutPanoramaDoesNothing)
{
    CSpwObject object;
    // Setting no warp is refused.
    EXPECT_FALSE(object.SetWarp(nullptr));
    object.UpdateZones(0);
    object.Draw(0);
    // With no panorama, collision finds nothing and the object has no frames.
    EXPECT_FALSE(object.Collision(500, 2, 0, -1));
    EXPECT_EQ(object.GetFrameCount(), 0);
}
} // namespace

namespace
{
// The Direct3D path's pieces: the zone through the smallest buffer, or tiles of 127 pixels with
// a clip of 127 and one extra texel; then cut to the face's margin.
TEST(SpwTexturePieces, SmallZonesGoWholeAndLargeOnesInTilesOf127)
{
    struct Case
    {
        SprZone zone;
        std::vector<std::vector<int32_t>> pieces; // x, y, w, h, texture, extra, clip right - left
    };
    // A 15-wide zone expects a texture of 16 and a 100-wide one a texture of 128; a 128-wide zone
    // is split into 127 plus 1, the second piece at 5 + 127 = 132; a 130 by 200 zone is split into
    // four tiles of 127 or 3 columns by 127 or 73 lines; a zone of width 0 gives no piece.
    const Case cases[] = {
        {{10, 20, 15, 3}, {{10, 20, 15, 3, 16, 0, 15}}},
        {{0, 0, 100, 64}, {{0, 0, 100, 64, 128, 0, 100}}},
        {{0, 0, 127, 127}, {{0, 0, 127, 127, 128, 0, 127}}},
        {{5, 6, 128, 10}, {{5, 6, 127, 10, 128, 1, 127}, {132, 6, 1, 10, 128, 1, 127}}},
        {{0, 0, 130, 200},
         {{0, 0, 127, 127, 128, 1, 127}, {0, 127, 127, 73, 128, 1, 127}, {127, 0, 3, 127, 128, 1, 127},
          {127, 127, 3, 73, 128, 1, 127}}},
        {{0, 0, 0, 10}, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<SpwTexturePiece> pieces = SpwTexturePieces(c.zone);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.zone.width << "x" << c.zone.height;
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            const SpwTexturePiece& p = pieces[i];
            const std::vector<int32_t> got = {p.zone.x, p.zone.y,   p.zone.width, p.zone.height,
                                              p.texture, p.extra, p.clip.clipRight - p.clip.clipLeft};
            EXPECT_EQ(got, c.pieces[i]) << c.zone.width << "x" << c.zone.height << " piece " << i;
            // Each piece's clip starts at its own zone's top-left corner.
            EXPECT_EQ(p.clip.clipLeft, p.zone.x);
            EXPECT_EQ(p.clip.clipTop, p.zone.y);
        }
    }
}

TEST(SpwTexturePieces, PiecesKeepOffTheFaceEdgesByTheFaceMargin)
{
    struct Case
    {
        int32_t faceSize;
        SprZone zone;
        bool drawn;
        SprZone cut;
        int32_t clipLeft, clipRight;
    };
    // A 1024 face cuts 2 pixels off a zone touching an edge, while 768 and 512 faces cut 1. For
    // example, x 1000 with width 24 ends at 1024 and shrinks to 22. A 2-wide zone at x 0 on a 1024
    // face is cut to width 0 and is not drawn.
    const Case cases[] = {
        {1024, {0, 10, 40, 20}, true, {2, 10, 38, 20}, 2, 40},
        {768, {0, 10, 40, 20}, true, {1, 10, 39, 20}, 1, 40},
        {512, {0, 10, 40, 20}, true, {1, 10, 39, 20}, 1, 40},
        {1024, {1000, 1010, 24, 14}, true, {1000, 1010, 22, 12}, 1000, 1022},
        {512, {5, 5, 10, 10}, true, {5, 5, 10, 10}, 5, 15},
        {1024, {0, 0, 2, 5}, false, {2, 2, 0, 3}, 2, 2},
    };
    for (const Case& c : cases)
    {
        SpwTexturePiece piece;
        piece.zone = c.zone;
        // The clip is set to the zone's own edges, with bottom at y + height and right at x +
        // width.
        piece.clip = {nullptr, 0, c.zone.y, c.zone.y + c.zone.height, c.zone.x, c.zone.x + c.zone.width};
        // The return value says whether anything is left to draw, and the zone and clip are cut in
        // place.
        EXPECT_EQ(ClipFaceZone(piece, c.faceSize), c.drawn) << c.faceSize << " " << c.zone.x;
        EXPECT_EQ(piece.zone.x, c.cut.x) << c.faceSize;
        EXPECT_EQ(piece.zone.y, c.cut.y) << c.faceSize;
        EXPECT_EQ(piece.zone.width, c.cut.width) << c.faceSize;
        EXPECT_EQ(piece.zone.height, c.cut.height) << c.faceSize;
        EXPECT_EQ(piece.clip.clipLeft, c.clipLeft) << c.faceSize;
        EXPECT_EQ(piece.clip.clipRight, c.clipRight) << c.faceSize;
    }
}
} // namespace
