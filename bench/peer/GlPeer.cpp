// Mesa's llvmpipe as the benchmarks' peer (GlPeer.h): EGL on the surfaceless platform, an
// OpenGL ES 2 context made current without a surface, and a framebuffer object to draw into.
#include "bench/peer/GlPeer.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#ifndef ALDANE_PEER_WITHOUT_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#endif

namespace bench
{
// The pixel position maps linearly onto normalized device coordinates and is then multiplied by w,
// so OpenGL's division by w gives the same point back. For example, in a 1024-wide frame x = 768
// gives nx = 0.5; with rhw = 0.5, w = 2 and the clip x is 1.0, which divides back to 0.5.
PeerVertex ScreenToClip(float x, float y, float z, float rhw, float u, float v, uint32_t width, uint32_t height)
{
    const float w = 1.0f / rhw;
    const float nx = 2.0f * x / float(width) - 1.0f;
    // Screen y grows downward and OpenGL's y grows upward, so y = 0 becomes +1 and y = height
    // becomes -1.
    const float ny = 1.0f - 2.0f * y / float(height);
    // Depth 0..1 becomes -1..1, so z = 0 lies on the near plane and z = 1 on the far plane.
    const float nz = 2.0f * z - 1.0f;
    return {nx * w, ny * w, nz * w, w, u, v};
}

// Only the low three bytes (R, G and B) of each pixel are compared; the top byte is ignored. The
// mean squared error is taken over 3 x N channel samples. For example, if every channel is off by
// 1, then mse = 1 and the result is 10·log10(65025) ≈ 48.13 dB.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    // Two empty pictures also give 0, even though they are equal.
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {16, 8, 0})
        {
            const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
            sum += d * d;
        }
    // Equal pictures would make mse zero and divide by it, so they return infinity first.
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = sum / (3.0 * double(a.size()));
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// pixels must hold at least width x height entries. Rows are written top first as three bytes per
// pixel (R, G, B), after the text header.
bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> row(size_t(width) * 3);
    bool ok = true;
    // The loop stops at the first short write, but the file is still closed.
    for (uint32_t y = 0; y < height && ok; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * width + x];
            row[3 * x] = uint8_t(p >> 16);
            row[3 * x + 1] = uint8_t(p >> 8);
            row[3 * x + 2] = uint8_t(p);
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose flushes the buffered bytes, so a failure there also makes the result false.
    return std::fclose(f) == 0 && ok;
}

namespace
{
// The single peer for the process; Get replaces it and Close releases it.
std::unique_ptr<CGlPeer> g_peer;

// On Linux each thread of the process has one entry under /proc/self/task. The count is 0 when the
// directory cannot be read.
int CountThreads()
{
    int n = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++n;
    return n;
}
} // namespace

// An open peer of the same kind is returned as it is. Any other peer is destroyed before the new
// one opens, so at most one EGL context exists at a time. If Open fails, the half-opened peer is
// destroyed here and g_peer stays empty.
CGlPeer* CGlPeer::Get(bool oneThread, std::string& why)
{
    if (g_peer && g_peer->m_oneThread == oneThread)
        return g_peer.get();
    g_peer.reset();
    std::unique_ptr<CGlPeer> peer(new CGlPeer(oneThread));
    if (!peer->Open(why))
        return nullptr;
    std::fprintf(stderr, "peer: %s, %s, %d threads in the process\n", peer->m_renderer.c_str(),
                 oneThread ? "LP_NUM_THREADS=0" : "default threads", peer->m_threads);
    g_peer = std::move(peer);
    return g_peer.get();
}

void CGlPeer::Close() { g_peer.reset(); }

CGlPeer::CGlPeer(bool oneThread) : m_oneThread(oneThread) {}

#ifdef ALDANE_PEER_WITHOUT_EGL

// Without EGL, Open always fails, so Get always returns null with the reason below. The other
// methods do nothing and return 0 or an empty picture.
struct CGlPeer::Gl
{
};
CGlPeer::~CGlPeer() = default;
bool CGlPeer::Open(std::string& why)
{
    why = "built without the EGL and OpenGL ES 2 development files";
    return false;
}
bool CGlPeer::SetTarget(uint32_t, uint32_t, PeerFormat, bool, std::string& why)
{
    why = "no peer";
    return false;
}
uint32_t CGlPeer::AddTexture(uint32_t, uint32_t, PeerFormat, const void*) { return 0; }
uint32_t CGlPeer::AddTriangles(const std::vector<PeerVertex>&) { return 0; }
void CGlPeer::Clear(uint32_t) {}
void CGlPeer::Draw(uint32_t, uint32_t, uint32_t, uint32_t, const PeerDraw&) {}
void CGlPeer::Finish() {}
std::vector<uint32_t> CGlPeer::ReadPixels() { return {}; }

#else

namespace
{
// Positions arrive already in clip coordinates, so they pass through unchanged. OpenGL's division
// by w and its perspective-correct interpolation of uv do the rest.
const char* const kVertexShader = "attribute vec4 position;\n"
                                  "attribute vec2 texcoord;\n"
                                  "varying highp vec2 uv;\n"
                                  "void main() { gl_Position = position; uv = texcoord; }\n";
// Two fragment programs: a plain texture read, and one that discards texels of alpha 0 (OpenGL ES 2
// has no alpha test of its own).
const char* const kFragmentShader = "precision highp float;\n"
                                    "uniform sampler2D texels;\n"
                                    "varying highp vec2 uv;\n"
                                    "void main() { gl_FragColor = texture2D(texels, uv); }\n";
// The threshold lies below the first nonzero step of 8-bit alpha: a texel of alpha 0 is discarded,
// while one of alpha 1/255 is kept.
const char* const kAlphaTestShader = "precision highp float;\n"
                                     "uniform sampler2D texels;\n"
                                     "varying highp vec2 uv;\n"
                                     "void main() {\n"
                                     "  vec4 c = texture2D(texels, uv);\n"
                                     "  if (c.a < 0.5 / 255.0) discard;\n"
                                     "  gl_FragColor = c;\n"
                                     "}\n";

// Returns 0 on failure, with the info log (at most 511 characters) in why.
GLuint Compile(GLenum kind, const char* text, std::string& why)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        why = std::string("shader: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Attribute locations 0 and 1 are bound before linking so that they match the indices Draw gives
// to glVertexAttribPointer. The shaders are deleted after linking, and the program keeps what it
// needs.
GLuint Link(const char* fragment, std::string& why)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, why);
    // The fragment shader is compiled only when the vertex shader succeeded. If vs is 0,
    // glDeleteShader(0) below is ignored.
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
    if (!fs)
    {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        why = "the peer's program does not link";
        glDeleteProgram(program);
        return 0;
    }
    // glUniform1i applies to the current program, so the program is made current first; the
    // sampler then reads texture unit 0.
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "texels"), 0);
    return program;
}

// eglGetError returns and resets the last error of the thread, so this must be called right after
// the failing EGL call.
std::string EglError(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
    return text;
}
} // namespace

// A zero handle means the object does not exist. glDelete* calls ignore zero, and both the
// destructor and SetTarget rely on that.
struct CGlPeer::Gl
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0, colour = 0, depth = 0;
    GLuint plain = 0, alphaTest = 0;
    std::vector<GLuint> textures, buffers;
};

// The environment variables are set before any EGL call, because Mesa reads them when it loads its
// driver. On failure, whatever was created stays in m_gl for the destructor to release.
bool CGlPeer::Open(std::string& why)
{
    m_gl = std::make_unique<Gl>();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    if (m_oneThread)
        setenv("LP_NUM_THREADS", "0", 1);
    else
        unsetenv("LP_NUM_THREADS");

    // Querying EGL_NO_DISPLAY returns the client extensions, which are available before any
    // display exists.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
    {
        why = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    // The EGL 1.5 entry, otherwise the extension's, taken through eglGetProcAddress as the loader
    // does not export it.
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        if (auto extension =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT")))
            display = extension(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
    {
        why = EglError("eglGetPlatformDisplay(surfaceless)");
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
    {
        why = EglError("eglInitialize");
        return false;
    }
    // The display is recorded straight after eglInitialize, so the destructor terminates it even
    // if a later step fails.
    m_gl->display = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        why = EglError("eglBindAPI(OpenGL ES)");
        return false;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // If no config matches, a null config (no config) is passed on.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
        config = nullptr; // a context without a config, where EGL_KHR_no_config_context allows it
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_gl->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (m_gl->context == EGL_NO_CONTEXT)
    {
        why = EglError("eglCreateContext(OpenGL ES 2)");
        return false;
    }
    // No surface is bound, so nothing is drawn until SetTarget binds a framebuffer object.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_gl->context))
    {
        why = EglError("eglMakeCurrent without a surface");
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_renderer = renderer ? renderer : "";
    if (m_renderer.find("llvmpipe") == std::string::npos)
    {
        why = "the renderer is \"" + m_renderer + "\", not llvmpipe";
        return false;
    }
    m_gl->plain = Link(kFragmentShader, why);
    // The second program is linked only after the first one succeeds, so why holds the first
    // failure.
    m_gl->alphaTest = m_gl->plain ? Link(kAlphaTestShader, why) : 0;
    m_threads = CountThreads();
    // Success requires both programs.
    return m_gl->alphaTest != 0;
}

// GL objects are deleted while the context is still current; only then is the context unbound and
// destroyed, the display terminated, and the thread's EGL state released.
CGlPeer::~CGlPeer()
{
    if (!m_gl || m_gl->display == EGL_NO_DISPLAY)
        return;
    if (m_gl->context != EGL_NO_CONTEXT)
    {
        if (!m_gl->textures.empty())
            glDeleteTextures(GLsizei(m_gl->textures.size()), m_gl->textures.data());
        if (!m_gl->buffers.empty())
            glDeleteBuffers(GLsizei(m_gl->buffers.size()), m_gl->buffers.data());
        glDeleteFramebuffers(1, &m_gl->framebuffer);
        glDeleteRenderbuffers(1, &m_gl->colour);
        glDeleteRenderbuffers(1, &m_gl->depth);
        glDeleteProgram(m_gl->plain);
        glDeleteProgram(m_gl->alphaTest);
        eglMakeCurrent(m_gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_gl->display, m_gl->context);
    }
    eglTerminate(m_gl->display);
    eglReleaseThread();
}

// The previous target is deleted first (handles of 0 are ignored). The colour buffer is 5-6-5 or
// 8-bit RGBA. The size is recorded only on success, and ReadPixels uses that size.
bool CGlPeer::SetTarget(uint32_t width, uint32_t height, PeerFormat format, bool depth, std::string& why)
{
    glDeleteFramebuffers(1, &m_gl->framebuffer);
    glDeleteRenderbuffers(1, &m_gl->colour);
    glDeleteRenderbuffers(1, &m_gl->depth);
    m_gl->framebuffer = m_gl->colour = m_gl->depth = 0;
    glGenFramebuffers(1, &m_gl->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_gl->framebuffer);
    glGenRenderbuffers(1, &m_gl->colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_gl->colour);
    glRenderbufferStorage(GL_RENDERBUFFER, format == PeerFormat::R5G6B5 ? GL_RGB565 : GL_RGBA8_OES, GLsizei(width),
                          GLsizei(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_gl->colour);
    // Without depth, m_gl->depth stays 0, and Clear then skips the depth buffer.
    if (depth)
    {
        glGenRenderbuffers(1, &m_gl->depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_gl->depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, GLsizei(width), GLsizei(height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_gl->depth);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        char text[64];
        std::snprintf(text, sizeof text, "the peer's framebuffer is incomplete (0x%04X)", unsigned(status));
        why = text;
        return false;
    }
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    m_width = width;
    m_height = height;
    return true;
}

// Unpack alignment 1 matches packed rows: a 5-6-5 texture 3 texels wide has 6-byte rows, which the
// default alignment of 4 would misread. No filter or wrap is set here, because Draw sets them on
// each call. This matters because the default minifying filter needs mipmaps, and none are made.
uint32_t CGlPeer::AddTexture(uint32_t width, uint32_t height, PeerFormat format, const void* texels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format == PeerFormat::R5G6B5)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(width), GLsizei(height), 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     texels);
    else
    {
        // 0xAARRGGBB words to R, G, B, A bytes.
        const uint32_t* from = static_cast<const uint32_t*>(texels);
        // For example, 0x80FF0000 becomes the bytes FF, 00, 00, 80.
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            rgba[4 * i] = uint8_t(from[i] >> 16);
            rgba[4 * i + 1] = uint8_t(from[i] >> 8);
            rgba[4 * i + 2] = uint8_t(from[i]);
            rgba[4 * i + 3] = uint8_t(from[i] >> 24);
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    }
    m_gl->textures.push_back(texture);
    return texture;
}

// The buffer object's name is the batch handle. It is freed by the destructor.
uint32_t CGlPeer::AddTriangles(const std::vector<PeerVertex>& vertices)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(PeerVertex)), vertices.data(), GL_STATIC_DRAW);
    m_gl->buffers.push_back(buffer);
    return buffer;
}

// glClear honours the depth mask, so the mask is switched on before clearing depth to 1.0. Alpha
// is cleared to 1.
void CGlPeer::Clear(uint32_t rgb)
{
    glClearColor(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, 1.0f);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (m_gl->depth ? GL_DEPTH_BUFFER_BIT : 0));
}

// Every state is set on each call, so a draw does not depend on the one before it. The filter and
// wrap settings belong to the bound texture object. Attribute 0 takes four floats at offset 0 and
// attribute 1 takes two floats at u, with a 24-byte stride. GL_LESS makes a fragment of equal z
// fail.
void CGlPeer::Draw(uint32_t batch, uint32_t first, uint32_t count, uint32_t texture, const PeerDraw& how)
{
    glUseProgram(how.alphaTest ? m_gl->alphaTest : m_gl->plain);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = how.linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = how.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (how.blend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    else
        glDisable(GL_BLEND);
    if (how.depthTest)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }
    else
        glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, batch);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(PeerVertex), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PeerVertex),
                          reinterpret_cast<const void*>(offsetof(PeerVertex, u)));
    // first and count are in vertices, three for each triangle.
    glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
}

// Blocks until every queued command has run, so a timed frame includes the rasterization.
void CGlPeer::Finish() { glFinish(); }

// Reads the bound framebuffer at the size recorded by SetTarget. Alpha is dropped. Rows are
// flipped: with a height of 768, output row 0 comes from GL row 767.
std::vector<uint32_t> CGlPeer::ReadPixels()
{
    std::vector<uint8_t> rgba(size_t(m_width) * m_height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL's first row is the bottom one.
    std::vector<uint32_t> out(size_t(m_width) * m_height);
    for (uint32_t y = 0; y < m_height; ++y)
        for (uint32_t x = 0; x < m_width; ++x)
        {
            const uint8_t* p = &rgba[(size_t(m_height - 1 - y) * m_width + x) * 4];
            out[size_t(y) * m_width + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    return out;
}
#endif
} // namespace bench
