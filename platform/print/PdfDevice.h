// A printer's device context as a PDF recording (private to platform/print).
#pragma once
#include "platform/gdi/GdiDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _cairo;
struct _cairo_surface;
struct _cairo_font_face;

namespace print
{
// A printer: a CUPS destination, or the file printer (file not empty). Sizes in hundredths of
// a millimetre; A4 without margins unless the destination names its default media.
struct Destination
{
    std::string name;
    std::string file;
    bool colour = false;
    bool orientation = false;
    bool quality = false;
    int widthHmm = 21000;
    int lengthHmm = 29700;
    int leftHmm = 0, rightHmm = 0, topHmm = 0, bottomHmm = 0;
};

// The IPP print-quality of a DMRES value: draft for -1 and -2, high for -4, normal otherwise.
const char* QualityOption(int quality);

class PdfDevice : public gdi::Device
{
public:
    static constexpr int kUnitsPerInch = 600;

    PdfDevice(const Destination& destination, bool landscape, const uint8_t* settings, size_t settingsSize);
    ~PdfDevice() override;

    int Caps(int index) const override;
    void Fill(const RECT& box, COLORREF colour) override;
    void Text(const gdi::GlyphRun& run, const RECT* clip) override;
    bool Picture(const RECT& dest, const uint32_t* pixels, int width, int height) override;

    bool StartDocument(const std::string& name);
    bool StartPage();
    bool EndPage();
    void Abort();
    // Ends the recording: the PDF's bytes and its number of pages; false with a reason when
    // no document was started or cairo failed.
    bool Finish(std::vector<uint8_t>& pdf, int& pages, std::string& error);

    const Destination& GetDestination() const { return m_destination; }
    const std::string& DocumentName() const { return m_documentName; }
    const std::vector<uint8_t>& Settings() const { return m_settings; }

private:
    _cairo_font_face* FontFace(const gdi::GlyphRun& run);
    void Close();

    Destination m_destination;
    std::vector<uint8_t> m_settings;
    // The page and its printable area, in device units.
    int m_pageWidth = 0, m_pageHeight = 0;
    int m_offsetX = 0, m_offsetY = 0;
    int m_printWidth = 0, m_printHeight = 0;

    std::string m_documentName;
    std::vector<uint8_t> m_pdf;
    _cairo_surface* m_surface = nullptr;
    _cairo* m_cairo = nullptr;
    bool m_inPage = false;
    int m_pages = 0;
    std::map<std::string, _cairo_font_face*> m_faces;
};
} // namespace print
