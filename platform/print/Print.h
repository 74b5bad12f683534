// The default printer and the document functions, Windows-shaped, on CUPS and cairo.
//
// The default printer is CUPS's default destination (the one `lp` uses: LPDEST or PRINTER,
// the lpoptions, then the server's default); when the environment variable ALDANE_PRINT_FILE
// names a file, it is a file printer instead that writes each document there (A4 portrait, the
// whole page printable, colour). A printer device context records its pages as a PDF with real
// text (the GDI calls of platform/gdi draw on it, in device units of 600 per inch from the
// printable area's top left); EndDoc sends the PDF as one job named after the document, with
// the settings as job options, or writes the file. Every exchange with the CUPS server is
// bounded in time (a few seconds), so an unreachable server fails instead of blocking.
#pragma once
#include "platform/gdi/Gdi.h"
#include "platform/system/Debug.h" // IDOK
#include "platform/system/Types.h"

#include <string>

// ---- the profile -------------------------------------------------------------------------

// "windows", "device": the default printer as "name,driver,port" (",,," with none); any other
// key gives the default. Copies at most size - 1 bytes and a zero; answers the bytes copied.
DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* out, DWORD size);

// ---- printers ----------------------------------------------------------------------------

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMCOLOR_MONOCHROME = 1;
constexpr short DMCOLOR_COLOR = 2;
constexpr short DMRES_DRAFT = -1;
constexpr short DMRES_LOW = -2;
constexpr short DMRES_MEDIUM = -3;
constexpr short DMRES_HIGH = -4;

constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_PROMPT = 4;
constexpr DWORD DM_IN_BUFFER = 8;

// The printer settings (the printer part of Windows' DEVMODEA). dmFields says which settings
// the printer supports: only those are read from an input record.
struct DEVMODEA
{
    char dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    char dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};

// Opens the printer of that name (the default one's name, from the profile). False when there
// is no such destination or the server cannot be reached; defaults must be null.
BOOL OpenPrinterA(const char* name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// mode 0: the size of the settings record. DM_OUT_BUFFER: the printer's settings into out;
// with DM_IN_BUFFER the supported settings of in are taken first (in and out may be the same
// record). Answers IDOK, or -1 for a bad printer or record.
long DocumentPropertiesA(HWND window, HANDLE printer, const char* deviceName, DEVMODEA* out, const DEVMODEA* in,
                         DWORD mode);

// ---- printer device contexts -------------------------------------------------------------

// A device context that records pages for the named printer with the settings (null: the
// printer's): its page is the destination's default media (A4 when it names none), its
// printable area that media less the destination's margins. Null for an unknown printer.
HDC CreateDCA(const char* driver, const char* device, const char* port, const DEVMODEA* settings);

struct DOCINFOA
{
    int cbSize;
    const char* lpszDocName;
    const char* lpszOutput;
    const char* lpszDatatype;
    DWORD fwType;
};

constexpr int SP_ERROR = -1;

// A print job id (> 0), or SP_ERROR (a document already started, not a printer's context).
int StartDocA(HDC dc, const DOCINFOA* info);
// A page of the document; > 0, or SP_ERROR outside a document or inside a page.
int StartPage(HDC dc);
int EndPage(HDC dc);
// Ends the document and delivers it: > 0 when the job was accepted (or the file written),
// SP_ERROR when it was not (GetLastPrintError says why). A document without a page is
// cancelled: nothing is sent, SP_ERROR.
int EndDoc(HDC dc);
// Drops the document being recorded.
int AbortDoc(HDC dc);

// Why the last failed call of this library failed (in English), "" after a success.
std::string GetLastPrintError();
