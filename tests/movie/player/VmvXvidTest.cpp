// The sizes that MPEG-4 stream headers announce are read before xvidcore sees a frame: a header
// is read where xvidcore reads it, and one that announces more than the movie shows never
// reaches the decoder, which would make and clear planes of any size.
#include "movie/MovieTestSupport.h"

#include "movie/player/VmvXvid.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <xvid.h>

#include <string>

using namespace movietest;

namespace
{
// The size xvidcore itself reads from a stream header (0 x 0 when it reads none).
void XvidReadsSize(const std::vector<uint8_t>& payload, int& width, int& height)
{
    xvid_gbl_init_t init{};
    init.version = XVID_VERSION;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    xvid_dec_create_t create{};
    create.version = XVID_VERSION;
    ASSERT_GE(xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr), 0);
    xvid_dec_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.bitstream = const_cast<uint8_t*>(payload.data());
    frame.length = int(payload.size());
    frame.output.csp = XVID_CSP_NULL;
    xvid_dec_stats_t stats{};
    stats.version = XVID_VERSION;
    xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
    width = stats.type == XVID_TYPE_VOL ? stats.data.vol.width : 0;
    height = stats.type == XVID_TYPE_VOL ? stats.data.vol.height : 0;
    xvid_decore(create.handle, XVID_DEC_DESTROY, nullptr, nullptr);
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

TEST(VmvXvid, StreamHeadersAreReadWhereTheDecoderReadsThem)
{
    struct Case
    {
        const char* name;
        LayerOptions options;
    };
    std::vector<Case> cases = {{"plain", {}}};
    LayerOptions o;
    o.layerIdentifier = true;
    cases.push_back({"a layer identifier", o});
    o = {};
    o.extendedAspect = true;
    cases.push_back({"an extended aspect", o});
    o = {};
    o.vbv = true;
    cases.push_back({"buffer parameters", o});
    o = {};
    o.fixedRate = true;
    o.resolution = 30000;
    cases.push_back({"a fixed rate of 15 bits", o});
    o.resolution = 1;
    cases.push_back({"a fixed rate of 1 bit", o});
    o = {true, true, true, 1001, true};
    cases.push_back({"every optional field", o});
    for (const Case& c : cases)
        for (const auto& [w, h] : {std::pair{64, 48}, std::pair{176, 144}, std::pair{18, 14}})
        {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const std::vector<uint8_t> header = LayerHeader(w, h, c.options);
            int xw = 0, xh = 0;
            XvidReadsSize(header, xw, xh);
            ASSERT_EQ(xw, w);
            ASSERT_EQ(xh, h);
            EXPECT_TRUE(VmvXvidHeadersFit(header.data(), header.size(), w, h));
            EXPECT_FALSE(VmvXvidHeadersFit(header.data(), header.size(), w - 1, h));
            EXPECT_FALSE(VmvXvidHeadersFit(header.data(), header.size(), w, h - 1));
            // Cut before its size, a header is refused.
            EXPECT_FALSE(VmvXvidHeadersFit(header.data(), header.size() - 4, 4096, 4096));
        }
    // The headers of our own encoder's streams.
    for (const auto& [w, h] : {std::pair{32, 16}, std::pair{18, 14}})
    {
        CVmvXvidEncoder encoder;
        ASSERT_TRUE(encoder.Create(w, h, 15, 1));
        std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0x00406080u);
        std::vector<uint8_t> payload;
        ASSERT_TRUE(encoder.Encode(pixels.data(), payload));
        EXPECT_TRUE(VmvXvidHeadersFit(payload.data(), payload.size(), w, h));
        EXPECT_FALSE(VmvXvidHeadersFit(payload.data(), payload.size(), w - 2, h));
    }
    // A frame without a stream header fits.
    const std::vector<uint8_t> none = {0, 0, 1, 0xB6, 0x12, 0x34};
    EXPECT_TRUE(VmvXvidHeadersFit(none.data(), none.size(), 16, 16));
}

TEST(VmvXvid, AStreamHeaderLargerThanTheMovieNeverReachesTheDecoder)
{
    CVmvXvidDecoder decoder;
    ASSERT_TRUE(decoder.Create());
    decoder.SetMaxSize(64, 48);
    const std::vector<uint8_t> fits = LayerHeader(64, 48);
    VmvYuvPicture picture;
    EXPECT_TRUE(decoder.Decode(fits.data(), fits.size(), picture));
    for (const auto& [w, h] : {std::pair{5145, 6416}, std::pair{4096, 4096}, std::pair{80, 48}})
    {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<uint8_t> large = LayerHeader(w, h);
        const size_t before = HeapInUse();
        EXPECT_FALSE(decoder.Decode(large.data(), large.size(), picture));
        // The decoder made no planes for it (it keeps the planes of the size it last took).
        EXPECT_LT(HeapInUse(), before + (8u << 20));
    }
}
