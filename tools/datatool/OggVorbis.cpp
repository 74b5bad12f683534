/*
 * Encodes interleaved 16-bit PCM as an Ogg Vorbis stream at VBR quality 0.4, appending the bytes
 * to out. EncodeOggVorbis sets up the encoder and an Ogg stream, puts the three header packets on
 * pages of their own, then feeds the samples in chunks of 4096 frames. After each chunk,
 * DrainPackets passes ready blocks through analysis and bitrate management into packets and copies
 * each full page out through AppendPage. Writing zero samples ends the input, and a final flush
 * emits the last partial page.
 */
#include "tools/datatool/OggVorbis.h"

#include <vorbis/vorbisenc.h>


namespace datatool
{
namespace
{
void AppendPage(const ogg_page& page, std::vector<uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished packet of the analysis into the stream and every full page to out.
void DrainPackets(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    // The call returns 1 while the encoder has a full block ready; it returns 0 once more samples
    // are needed.
    while (vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet))
        {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&stream, &page))
                AppendPage(page, out);
        }
    }
}
} // namespace

bool EncodeOggVorbis(const std::vector<int16_t>& pcm, uint32_t rate, int channels, std::vector<uint8_t>& out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), 0.4f) != 0)
    {
        // Only info has been set up at this point, so only it is cleared, and out is left
        // untouched.
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "datatool");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1); // a fixed serial number: the same input gives the same bytes

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing here forces the headers onto their own pages, so the audio begins on a fresh page
    // as Vorbis streams require.
    while (ogg_stream_flush(&stream, &page))
        AppendPage(page, out);

    // A trailing partial frame is dropped: for example, 5 stereo samples give 2 frames.
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    const size_t chunk = 4096;
    for (size_t at = 0; at < frames; at += chunk)
    {
        size_t n = frames - at < chunk ? frames - at : chunk;
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = pcm[(at + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)] / 32768.0f;
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        DrainPackets(dsp, block, stream, out);
    }
    // A write of zero samples marks the end of the input, so the remaining blocks and the
    // end-of-stream packet come out.
    vorbis_analysis_wrote(&dsp, 0);
    DrainPackets(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page))
        AppendPage(page, out);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
} // namespace datatool
