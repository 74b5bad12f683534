// The printer's page recording: gdi drawing turned into a PDF with cairo.
//
// The device's units are 600 per inch from the top left of the printable area; cairo's PDF
// surface works in points from the page's corner, so each page starts with that scale and
// offset. Text arrives as glyphs already placed by the gdi layout and goes out as PDF text
// (with its characters, so the PDF can be searched and read back) in the same font file.
#include "platform/print/PdfDevice.h"

#include "platform/gdi/Gdi.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>

namespace print
{
namespace
{
// Device units become PDF points by this factor: 72 / 600 = 0.12, so the 4960-unit width of A4 is
// about 595 points.
constexpr double kPointsPerUnit = 72.0 / PdfDevice::kUnitsPerInch;
// The file printer's page: A4 at 600 per inch, all of it printable.
constexpr int kFileWidth = 4960;
// 210 mm and 297 mm at 600 per inch, truncated: 21000 hundredths of a millimetre give 4960 and
// 29700 give 7015.
constexpr int kFileHeight = 7015;

// Hundredths of a millimetre to device units, truncated toward zero; the product is taken in 64
// bits so large sizes do not overflow int. Example: 500 (5 mm) gives 300000 / 2540 = 118.
int Units(int hundredthsOfMm) { return static_cast<int>(static_cast<int64_t>(hundredthsOfMm) * 600 / 2540); }

// One FreeType library for the faces given to cairo: cairo may keep a face after the device
// that made it is gone, so the library stays for the process.
FT_Library Library()
{
    // The initializer runs once, guarded by the language's static initialization. When FreeType
    // cannot start, the null result is kept, and FontFace then returns null, so text runs are
    // dropped.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return library;
}

// Only this key's address is used, to name the slot on each font face that holds its FT_Face.
const cairo_user_data_key_t kFaceKey{};

// Cairo calls this when a font face's last reference goes, so the FT_Face is freed only after
// cairo stops using it.
void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// The PDF surface's write callback: every chunk cairo writes is appended to the device's byte
// buffer.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    auto* pdf = static_cast<std::vector<uint8_t>*>(closure);
    pdf->insert(pdf->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, COLORREF colour)
{
    // The colour's 0 to 255 channels are scaled to cairo's 0 to 1 range.
    cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}
} // namespace

PdfDevice::PdfDevice(const Destination& destination, bool landscape, const uint8_t* settings, size_t settingsSize)
    : m_destination(destination), m_settings(settings, settings + settingsSize)
{
    // The file printer has the whole A4 page as printable area with zero offsets. A CUPS
    // destination's page has its default media's margins taken off.
    if (!destination.file.empty())
    {
        m_pageWidth = m_printWidth = kFileWidth;
        m_pageHeight = m_printHeight = kFileHeight;
    }
    else
    {
        m_pageWidth = Units(destination.widthHmm);
        m_pageHeight = Units(destination.lengthHmm);
        m_offsetX = Units(destination.leftHmm);
        m_offsetY = Units(destination.topHmm);
        // At least 1 keeps the printable size positive when the margins add up to more than the
        // page.
        m_printWidth = std::max(1, m_pageWidth - m_offsetX - Units(destination.rightHmm));
        m_printHeight = std::max(1, m_pageHeight - m_offsetY - Units(destination.bottomHmm));
    }
    // Landscape turns the page, so widths and heights trade places, and so do the two offsets.
    if (landscape)
    {
        std::swap(m_pageWidth, m_pageHeight);
        std::swap(m_printWidth, m_printHeight);
        std::swap(m_offsetX, m_offsetY);
    }
}

PdfDevice::~PdfDevice()
{
    // The document is finished first, while the cached font faces are still held. Destroying them
    // afterwards releases only this device's references.
    Close();
    for (auto& entry : m_faces)
        cairo_font_face_destroy(entry.second);
}

void PdfDevice::Close()
{
    // The context goes before the surface. Finishing the surface writes the rest of the PDF into
    // the buffer through Append. The pointers are then nulled, so a second call does nothing.
    if (m_cairo)
        cairo_destroy(m_cairo);
    if (m_surface)
    {
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }
    m_cairo = nullptr;
    m_surface = nullptr;
    m_inPage = false;
}

int PdfDevice::Caps(int index) const
{
    switch (index)
    {
    case HORZRES:
        return m_printWidth;
    case VERTRES:
        return m_printHeight;
    case HORZSIZE:
        // Millimetres from device units: 4960 * 254 / 6000 = 209 for the A4 width.
        return m_printWidth * 254 / (kUnitsPerInch * 10);
    case VERTSIZE:
        return m_printHeight * 254 / (kUnitsPerInch * 10);
    case PHYSICALWIDTH:
        return m_pageWidth;
    case PHYSICALHEIGHT:
        return m_pageHeight;
    case PHYSICALOFFSETX:
        return m_offsetX;
    case PHYSICALOFFSETY:
        return m_offsetY;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kUnitsPerInch;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case RASTERCAPS:
        // The caps advertise bitmap copying and stretching, which Picture serves.
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    default:
        return 0;
    }
}

bool PdfDevice::StartDocument(const std::string& name)
{
    // A document is refused while another is still being recorded.
    if (m_surface)
        return false;
    m_documentName = name;
    m_pdf.clear();
    m_pages = 0;
    // The surface's size is the whole page in points, margins included. Its bytes go into m_pdf
    // through Append.
    m_surface = cairo_pdf_surface_create_for_stream(Append, &m_pdf, m_pageWidth * kPointsPerUnit,
                                                    m_pageHeight * kPointsPerUnit);
    // On failure no surface is kept, so a later StartDocument can try again.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        return false;
    }
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Aldane");
    m_cairo = cairo_create(m_surface);
    return true;
}

bool PdfDevice::StartPage()
{
    if (!m_cairo || m_inPage)
        return false;
    // Each page starts from a fresh matrix: device units are scaled to points, then moved by the
    // offsets so that (0, 0) is the printable area's corner. Example: an offset of 118 units lands
    // 14.16 points in from the page's edge.
    cairo_identity_matrix(m_cairo);
    cairo_scale(m_cairo, kPointsPerUnit, kPointsPerUnit);
    cairo_translate(m_cairo, m_offsetX, m_offsetY);
    m_inPage = true;
    return true;
}

bool PdfDevice::EndPage()
{
    if (!m_cairo || !m_inPage)
        return false;
    // The page is emitted, and the count that Finish reports goes up by one.
    cairo_show_page(m_cairo);
    m_inPage = false;
    ++m_pages;
    return true;
}

void PdfDevice::Abort()
{
    Close();
    // Abort drops what was recorded; nothing is handed out.
    m_pdf.clear();
    m_pages = 0;
}

bool PdfDevice::Finish(std::vector<uint8_t>& pdf, int& pages, std::string& error)
{
    if (!m_surface)
    {
        error = "no document was started";
        return false;
    }
    // An open page is ended so that it is counted and kept.
    if (m_inPage)
        EndPage();
    cairo_destroy(m_cairo);
    m_cairo = nullptr;
    // The status is read after finishing, because errors raised while writing the PDF show up
    // there.
    cairo_surface_finish(m_surface);
    const cairo_status_t status = cairo_surface_status(m_surface);
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS)
    {
        error = std::string("the PDF could not be made: ") + cairo_status_to_string(status);
        // After a failure the partial bytes are dropped, and the caller's vector is left as it
        // was.
        m_pdf.clear();
        return false;
    }
    pdf = std::move(m_pdf);
    m_pdf.clear();
    pages = m_pages;
    return true;
}

void PdfDevice::Fill(const RECT& box, COLORREF colour)
{
    // Empty or inverted boxes, and drawing outside a page, are ignored.
    if (!m_inPage || box.right <= box.left || box.bottom <= box.top)
        return;
    SetColour(m_cairo, colour);
    cairo_rectangle(m_cairo, box.left, box.top, static_cast<double>(box.right) - box.left,
                    static_cast<double>(box.bottom) - box.top);
    cairo_fill(m_cairo);
}

cairo_font_face_t* PdfDevice::FontFace(const gdi::GlyphRun& run)
{
    // Faces are cached per font file, face index and synthetic style. Example key: "x.ttf#0bi" for
    // bold and italic synthesized from face 0.
    const std::string key = run.fontFile + "#" + std::to_string(run.faceIndex) + (run.syntheticBold ? "b" : "") +
                            (run.syntheticItalic ? "i" : "");
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second;
    FT_Library library = Library();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, run.fontFile.c_str(), run.faceIndex, &face) != 0)
        return nullptr;
    // Cairo does not take the FT_Face. The user data ties the face's life to the font face, and if
    // that cannot be set both are freed here.
    cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_set_user_data(fontFace, &kFaceKey, face, DoneFace) != CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(fontFace);
        FT_Done_Face(face);
        return nullptr;
    }
    unsigned synthesize = 0;
    if (run.syntheticBold)
        synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (run.syntheticItalic)
        synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    // Bold and italic that the font file lacks are drawn by cairo, emboldened or slanted.
    if (synthesize)
        cairo_ft_font_face_set_synthesize(fontFace, synthesize);
    m_faces[key] = fontFace;
    return fontFace;
}

void PdfDevice::Text(const gdi::GlyphRun& run, const RECT* clip)
{
    if (!m_inPage || run.glyphs.empty() || run.emSize <= 0)
        return;
    cairo_font_face_t* face = FontFace(run);
    if (!face)
        return;
    cairo_t* cr = m_cairo;
    // Save and restore keep the clip, colour and font settings to this run only.
    cairo_save(cr);
    if (clip)
    {
        cairo_rectangle(cr, clip->left, clip->top, static_cast<double>(clip->right) - clip->left,
                        static_cast<double>(clip->bottom) - clip->top);
        cairo_clip(cr);
    }
    SetColour(cr, run.colour);
    cairo_set_font_face(cr, face);
    cairo_matrix_t matrix;
    // The horizontal scale comes from emSizeX when it is given, so stretched or narrowed text
    // keeps its width.
    cairo_matrix_init_scale(&matrix, run.emSizeX > 0 ? run.emSizeX : run.emSize, run.emSize);
    cairo_set_font_matrix(cr, &matrix);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is off so that cairo neither snaps outlines nor rounds advances. The glyphs then
    // stay at the positions the gdi layout computed.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i)
        glyphs[i] = {run.glyphs[i], run.x[i], run.baseline};
    // With one byte count per glyph, each glyph becomes a cluster of clusterBytes[i] bytes of the
    // text. That lets the PDF map glyphs back to characters. Otherwise only the glyphs are drawn.
    if (!run.utf8.empty() && run.clusterBytes.size() == glyphs.size())
    {
        std::vector<cairo_text_cluster_t> clusters(glyphs.size());
        for (size_t i = 0; i < clusters.size(); ++i)
            clusters[i] = {run.clusterBytes[i], 1};
        cairo_show_text_glyphs(cr, run.utf8.data(), static_cast<int>(run.utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               static_cast<cairo_text_cluster_flags_t>(0));
    }
    else
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

bool PdfDevice::Picture(const RECT& dest, const uint32_t* pixels, int width, int height)
{
    if (!m_inPage || !pixels || width <= 0 || height <= 0)
        return false;
    // RGB24 stores each pixel in 4 bytes with the top byte ignored, matching the 32-bit source
    // pixels.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        return false;
    }
    // The flush comes before writing cairo's pixel memory directly, and mark_dirty after it. Rows
    // are copied one at a time because cairo's stride may exceed width x 4.
    cairo_surface_flush(image);
    uint8_t* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * width,
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(image);

    cairo_t* cr = m_cairo;
    cairo_save(cr);
    // The picture's pixel grid is mapped onto the destination box. Example: 100 pixels into a
    // 600-unit box scale by 6.
    cairo_translate(cr, dest.left, dest.top);
    cairo_scale(cr, (static_cast<double>(dest.right) - dest.left) / width,
                (static_cast<double>(dest.bottom) - dest.top) / height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
    // This releases only this function's reference to the image; the fill has already used it.
    cairo_surface_destroy(image);
    return true;
}
} // namespace print
