// The general-purpose peer that the rendering benchmarks hold our frames against: Mesa's llvmpipe
// drawing the same triangles through OpenGL ES 2, with an EGL display on the surfaceless platform
// and no window. The benchmark hands it clip coordinates (so that the perspective division gives
// the screen positions back and the texture is perspective-correct), its textures and its target's
// format; the peer draws into a framebuffer object, finishes each frame with glFinish and reads
// the picture back once for the comparison with ours.
//
// The software rasterizer is forced (LIBGL_ALWAYS_SOFTWARE=1, GALLIUM_DRIVER=llvmpipe) and, for
// the one-thread peer, LP_NUM_THREADS=0, which makes llvmpipe rasterize on the calling thread: a
// one-core peer like our renderers. The default peer leaves LP_NUM_THREADS unset (all threads).
// These are set before eglInitialize; GL_RENDERER must name llvmpipe or the peer is refused.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench
{
// A vertex as the peer draws it: clip coordinates and texture coordinates (1.0 spanning the
// texture once, v = 0 at its first row).
struct PeerVertex
{
    float x, y, z, w, u, v;
};

// Clip coordinates of a screen vertex: x and y in pixels of a width x height frame (y down), z in
// 0..1 (0 nearest) and rhw = 1/w; the perspective division gives the screen position back.
PeerVertex ScreenToClip(float x, float y, float z, float rhw, float u, float v, uint32_t width, uint32_t height);

enum class PeerFormat
{
    R5G6B5,   // 16-bit 5-6-5 (texels given as uint16_t)
    X8R8G8B8, // 32-bit, texels given as 0xAARRGGBB uint32_t; the target keeps no alpha of its own
};

// How a batch of triangles is drawn.
struct PeerDraw
{
    bool linear = false;    // bilinear filtering (else nearest)
    bool repeat = false;    // texture coordinates wrap (else clamp to the edge)
    bool alphaTest = false; // texels of alpha 0 are discarded
    bool blend = false;     // source alpha over the target
    bool depthTest = false; // nearer (smaller z) passes, and is written
};

class CGlPeer
{
  public:
    // The peer, opened on first use and kept: oneThread asks for LP_NUM_THREADS=0, otherwise
    // llvmpipe's default threads. Asking for the other kind closes the open one first. Null when
    // no display, context or llvmpipe can be had; why then says what failed.
    static CGlPeer* Get(bool oneThread, std::string& why);
    // Closes the open peer (if any).
    static void Close();

    ~CGlPeer();
    CGlPeer(const CGlPeer&) = delete;
    CGlPeer& operator=(const CGlPeer&) = delete;

    const std::string& Renderer() const { return m_renderer; }
    bool OneThread() const { return m_oneThread; }
    // Threads of the process once the context was made (informative).
    int ProcessThreads() const { return m_threads; }

    // A framebuffer object of width x height in the format, with a 16-bit depth renderbuffer when
    // asked; replaces the previous target. False (with why) when it is incomplete.
    bool SetTarget(uint32_t width, uint32_t height, PeerFormat format, bool depth, std::string& why);
    // A texture of width x height texels, rows packed, in the format. Returns its handle.
    uint32_t AddTexture(uint32_t width, uint32_t height, PeerFormat format, const void* texels);
    // Vertices kept in a buffer object (three a triangle). Returns the handle of the batch.
    uint32_t AddTriangles(const std::vector<PeerVertex>& vertices);

    void Clear(uint32_t rgb);
    // Draws count vertices of the batch from first with the texture.
    void Draw(uint32_t batch, uint32_t first, uint32_t count, uint32_t texture, const PeerDraw& how);
    // Waits until the frame is drawn.
    void Finish();
    // The target as 0xRRGGBB pixels, rows from the top.
    std::vector<uint32_t> ReadPixels();

  private:
    struct Gl;
    explicit CGlPeer(bool oneThread);
    bool Open(std::string& why);

    std::unique_ptr<Gl> m_gl;
    bool m_oneThread;
    std::string m_renderer;
    int m_threads = 0;
    uint32_t m_width = 0, m_height = 0;
};

// A 5-6-5 pixel as 0xRRGGBB, each channel's high bits repeated below it.
inline uint32_t Rgb565ToRgb(uint32_t p)
{
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Peak signal-to-noise ratio in dB between two pictures of 0xRRGGBB pixels (over the three
// channels); infinity when they are equal, 0 when their sizes differ.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// Writes 0xRRGGBB pixels as a binary PPM; false when the file cannot be written.
bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height);
} // namespace bench
