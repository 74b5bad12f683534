// Printing on CUPS's default destination: printers, settings and printer device contexts.
//
// A printer device context is a gdi device (PdfDevice.h) that records each document as a
// PDF; EndDoc hands the bytes to CUPS as one job (or writes them to the file printer's file).
// Every connection to the server is opened here with a bounded connect and a timeout that
// aborts a stalled exchange, so a printing game never waits longer than a few seconds.
#include "platform/print/Print.h"

#include "platform/print/PdfDevice.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace
{
// httpConnect2 gives up connecting after this many milliseconds.
constexpr int kConnectMs = 3000;      // connecting to the server
constexpr double kExchangeSeconds = 4; // any later wait for the server
constexpr const char* kFilePrinterName = "Aldane PDF";
constexpr uint32_t kPrinterMagic = 0x544E5250; // "PRNT"

// Each thread keeps the reason for its own last failure, which GetLastPrintError returns.
thread_local std::string g_error;

void Fail(const std::string& why) { g_error = why; }

// The file of the file printer ("" when printing goes to CUPS).
std::string PrintFile()
{
    // A set variable sends all printing to the file printer instead of CUPS.
    const char* path = std::getenv("ALDANE_PRINT_FILE");
    return path ? path : "";
}

// CUPS calls this when an exchange has waited kExchangeSeconds. Returning 0 stops the wait, so the
// request fails instead of waiting again.
int AbortOnTimeout(http_t*, void*) { return 0; }

struct Connection
{
    // The connection is closed on every return path when the holder goes out of scope.
    http_t* http = nullptr;
    ~Connection()
    {
        if (http)
            httpClose(http);
    }
};

bool Connect(Connection& c)
{
    // The server is read again from the environment and the client configuration each time.
    cupsSetServer(nullptr);
    c.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
    if (!c.http)
    {
        Fail(std::string("cannot reach the print server ") + cupsServer());
        return false;
    }
    httpSetTimeout(c.http, kExchangeSeconds, AbortOnTimeout, nullptr);
    return true;
}

// A destination of the server (null name: the default one) and what it supports.
bool FindDestination(const char* name, print::Destination& out)
{
    Connection c;
    if (!Connect(c))
        return false;
    // A null name asks for the server's default destination.
    cups_dest_t* dest = cupsGetNamedDest(c.http, name, nullptr);
    if (!dest)
    {
        Fail(name ? std::string("no printer named ") + name : std::string("no default printer"));
        return false;
    }
    out = print::Destination{};
    out.name = dest->name;
    // Without destination info every option stays off and the A4 defaults stay.
    cups_dinfo_t* info = cupsCopyDestInfo(c.http, dest);
    if (info)
    {
        // An option is taken when the destination lists it as supported (colour: with the value
        // "color") or, listing nothing for it (a raw queue passes documents through), gives it
        // a default.
        auto takes = [&](const char* option, const char* value) {
            // A supported option needs the value asked for; a null value only checks that the
            // option is listed.
            if (cupsFindDestSupported(c.http, dest, info, option))
                return cupsCheckDestSupported(c.http, dest, info, option, value) != 0;
            return cupsFindDestDefault(c.http, dest, info, option) != nullptr;
        };
        out.colour = takes(CUPS_PRINT_COLOR_MODE, CUPS_PRINT_COLOR_MODE_COLOR);
        out.orientation = takes(CUPS_ORIENTATION, nullptr);
        out.quality = takes(CUPS_PRINT_QUALITY, nullptr);
        cups_size_t size{};
        // CUPS media sizes are already in hundredths of a millimetre. A default with no width or
        // length leaves the A4 defaults in place.
        if (cupsGetDestMediaDefault(c.http, dest, info, 0, &size) && size.width > 0 && size.length > 0)
        {
            out.widthHmm = size.width;
            out.lengthHmm = size.length;
            out.leftHmm = size.left;
            out.rightHmm = size.right;
            out.topHmm = size.top;
            out.bottomHmm = size.bottom;
        }
        cupsFreeDestInfo(info);
    }
    // The single destination returned by cupsGetNamedDest is freed as a list of one.
    cupsFreeDests(1, dest);
    return true;
}

// The default printer: the file printer, or CUPS's default destination.
bool FindPrinter(const char* name, print::Destination& out)
{
    const std::string file = PrintFile();
    if (!file.empty())
    {
        // A null name takes the file printer; any other name than its own is refused rather than
        // looked up on the server.
        if (name && std::strcmp(name, kFilePrinterName) != 0)
        {
            Fail(std::string("no printer named ") + name);
            return false;
        }
        out = print::Destination{};
        out.name = kFilePrinterName;
        out.file = file;
        // The file printer takes every option, although its PDF is written as recorded.
        out.colour = out.orientation = out.quality = true;
        return true;
    }
    return FindDestination(name, out);
}

struct Printer
{
    uint32_t magic = kPrinterMagic;
    print::Destination destination;
    DEVMODEA settings{};
};

std::mutex& PrintersLock()
{
    // The lock and the set are made on the heap and never deleted, so they stay usable while
    // statics are being destroyed.
    static auto* lock = new std::mutex();
    return *lock;
}

std::set<Printer*>& Printers()
{
    static auto* printers = new std::set<Printer*>();
    return *printers;
}

Printer* FindPrinterHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> guard(PrintersLock());
    auto* p = static_cast<Printer*>(handle);
    // A handle counts only while it is registered; unknown or closed handles give null.
    return Printers().count(p) ? p : nullptr;
}

DEVMODEA DefaultSettings(const print::Destination& d)
{
    DEVMODEA dm{};
    // The name is cut to fit dmDeviceName with its terminator.
    std::snprintf(dm.dmDeviceName, sizeof dm.dmDeviceName, "%s", d.name.c_str());
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmSpecVersion = 0x0401;
    // dmFields names only the options the destination takes. Later merges intersect with it, so
    // other options never reach a job.
    dm.dmFields = (d.colour ? DM_COLOR : 0) | (d.orientation ? DM_ORIENTATION : 0) | (d.quality ? DM_PRINTQUALITY : 0);
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmColor = d.colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmPrintQuality = DMRES_MEDIUM;
    dm.dmCopies = 1;
    return dm;
}

print::PdfDevice* DeviceOf(HDC dc) { return dynamic_cast<print::PdfDevice*>(gdi::DeviceOf(dc)); }

// The job options of the settings: only the settings the printer said it supports.
int JobOptions(const DEVMODEA& s, cups_option_t** options)
{
    // cupsAddOption returns the new count, which is passed along to the next call.
    int n = 0;
    if (s.dmFields & DM_COLOR)
        n = cupsAddOption(CUPS_PRINT_COLOR_MODE,
                          s.dmColor == DMCOLOR_MONOCHROME ? CUPS_PRINT_COLOR_MODE_MONOCHROME : CUPS_PRINT_COLOR_MODE_COLOR,
                          n, options);
    if (s.dmFields & DM_ORIENTATION)
        n = cupsAddOption(CUPS_ORIENTATION,
                          s.dmOrientation == DMORIENT_LANDSCAPE ? CUPS_ORIENTATION_LANDSCAPE : CUPS_ORIENTATION_PORTRAIT, n,
                          options);
    if (s.dmFields & DM_PRINTQUALITY)
        n = cupsAddOption(CUPS_PRINT_QUALITY, print::QualityOption(s.dmPrintQuality), n, options);
    return n;
}

bool SendJob(const std::string& printer, const std::string& title, const DEVMODEA& settings,
             const std::vector<uint8_t>& pdf)
{
    Connection c;
    if (!Connect(c))
        return false;
    cups_option_t* options = nullptr;
    const int count = JobOptions(settings, &options);
    const int job = cupsCreateJob(c.http, printer.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0)
    {
        Fail(std::string("the print server refused the job: ") + cupsLastErrorString());
        return false;
    }
    // The PDF goes out as the job's only and last document.
    bool sent = cupsStartDocument(c.http, printer.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    if (sent)
        sent = cupsWriteRequestData(c.http, reinterpret_cast<const char*>(pdf.data()), pdf.size()) == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so the request is closed and its status
    // read.
    const ipp_status_t status = cupsFinishDocument(c.http, printer.c_str());
    // IPP success statuses run up to IPP_STATUS_OK_EVENTS_COMPLETE; anything above is an error.
    if (!sent || status > IPP_STATUS_OK_EVENTS_COMPLETE)
    {
        Fail(std::string("the document did not reach the print server: ") + cupsLastErrorString());
        // A failed job is cancelled so that it does not stay queued.
        cupsCancelJob2(c.http, printer.c_str(), job, 0);
        return false;
    }
    return true;
}

// The whole file is replaced: written beside it, then renamed over it.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& pdf)
{
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
    {
        Fail("cannot write " + part);
        return false;
    }
    const bool written = std::fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
    const bool closed = std::fclose(f) == 0;
    // The rename runs only after a complete write and close. On any failure the part file is
    // removed and the target is left as it was.
    if (!written || !closed || std::rename(part.c_str(), path.c_str()) != 0)
    {
        std::remove(part.c_str());
        Fail("cannot write " + path);
        return false;
    }
    return true;
}
} // namespace

const char* print::QualityOption(int quality)
{
    switch (quality)
    {
    case DMRES_DRAFT:
    case DMRES_LOW:
        return "3"; // draft
    case DMRES_HIGH:
        return "5"; // high
    default:
        return "4"; // normal
    }
}

std::string GetLastPrintError() { return g_error; }

DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    std::string value = defaultValue ? defaultValue : "";
    // Only the default-device key is answered from the printer. Example: a CUPS default named
    // Office gives "Office,CUPS,CUPS:", while any other key gives the default value.
    if (section && key && strcasecmp(section, "windows") == 0 && strcasecmp(key, "device") == 0)
    {
        print::Destination d;
        if (FindPrinter(nullptr, d))
            value = d.name + (d.file.empty() ? ",CUPS,CUPS:" : ",PDF,FILE:");
    }
    // The value is truncated to fit with its terminator. Example: size 8 and a 20-character value
    // copy 7 characters and return 7.
    const size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

BOOL OpenPrinterA(const char* name, HANDLE* printer, void* defaults)
{
    // Open defaults are not supported and make the call fail.
    if (!printer || !name || defaults)
        return FALSE;
    *printer = nullptr;
    // If the lookup fails, the record is freed here; ownership passes to the registry only once it
    // is registered.
    auto p = std::make_unique<Printer>();
    if (!FindPrinter(name, p->destination))
        return FALSE;
    p->settings = DefaultSettings(p->destination);
    std::lock_guard<std::mutex> guard(PrintersLock());
    Printers().insert(p.get());
    *printer = p.release();
    g_error.clear();
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer)
{
    std::lock_guard<std::mutex> guard(PrintersLock());
    auto* p = static_cast<Printer*>(printer);
    // Erasing fails for an unknown or already closed handle, so nothing is freed twice.
    if (!Printers().erase(p))
        return FALSE;
    delete p;
    return TRUE;
}

long DocumentPropertiesA(HWND, HANDLE printer, const char*, DEVMODEA* out, const DEVMODEA* in, DWORD mode)
{
    Printer* p = FindPrinterHandle(printer);
    if (!p)
        return -1;
    // Mode 0 is a query for the size of the settings record.
    if (mode == 0)
        return static_cast<long>(sizeof(DEVMODEA));
    if ((mode & DM_IN_BUFFER) && in)
    {
        // Only options both the printer and the input name are taken. Colour and orientation are
        // kept to their two values.
        const DWORD fields = p->settings.dmFields & in->dmFields;
        if (fields & DM_COLOR)
            p->settings.dmColor = in->dmColor == DMCOLOR_MONOCHROME ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
        if (fields & DM_ORIENTATION)
            p->settings.dmOrientation = in->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        // Quality is copied as given; QualityOption later turns unknown values into normal.
        if (fields & DM_PRINTQUALITY)
            p->settings.dmPrintQuality = in->dmPrintQuality;
    }
    if (mode & DM_OUT_BUFFER)
    {
        if (!out)
            return -1;
        std::memcpy(out, &p->settings, sizeof(DEVMODEA));
    }
    return IDOK;
}

HDC CreateDCA(const char*, const char* device, const char*, const DEVMODEA* settings)
{
    print::Destination d;
    if (!device || !FindPrinter(device, d))
        return nullptr;
    DEVMODEA s = DefaultSettings(d);
    if (settings)
    {
        // The input's settings are merged the same way as in DocumentPropertiesA, but copied
        // without being kept to two values. Only DMORIENT_LANDSCAPE turns the page.
        const DWORD fields = s.dmFields & settings->dmFields;
        if (fields & DM_COLOR)
            s.dmColor = settings->dmColor;
        if (fields & DM_ORIENTATION)
            s.dmOrientation = settings->dmOrientation;
        if (fields & DM_PRINTQUALITY)
            s.dmPrintQuality = settings->dmPrintQuality;
    }
    // The merged settings travel in the device as raw bytes and are read back by EndDoc.
    return gdi::CreateDeviceDC(std::make_unique<print::PdfDevice>(d, s.dmOrientation == DMORIENT_LANDSCAPE,
                                                                   reinterpret_cast<const uint8_t*>(&s), sizeof s));
}

int StartDocA(HDC dc, const DOCINFOA* info)
{
    print::PdfDevice* device = DeviceOf(dc);
    // A missing document name becomes empty. A second StartDoc fails while a document is open.
    if (!device || !info || !device->StartDocument(info->lpszDocName ? info->lpszDocName : ""))
        return SP_ERROR;
    return 1;
}

int StartPage(HDC dc)
{
    print::PdfDevice* device = DeviceOf(dc);
    return device && device->StartPage() ? 1 : SP_ERROR;
}

int EndPage(HDC dc)
{
    print::PdfDevice* device = DeviceOf(dc);
    return device && device->EndPage() ? 1 : SP_ERROR;
}

int AbortDoc(HDC dc)
{
    print::PdfDevice* device = DeviceOf(dc);
    if (!device)
        return SP_ERROR;
    device->Abort();
    return 1;
}

int EndDoc(HDC dc)
{
    print::PdfDevice* device = DeviceOf(dc);
    if (!device)
    {
        Fail("not a printer's device context");
        return SP_ERROR;
    }
    std::vector<uint8_t> pdf;
    int pages = 0;
    std::string error;
    // Finish closes the recording whether or not it succeeds, so the context can start a new
    // document afterwards.
    if (!device->Finish(pdf, pages, error))
    {
        Fail(error);
        return SP_ERROR;
    }
    // A document without pages is dropped, and no job is sent.
    if (pages == 0)
    {
        Fail("the document has no page: cancelled");
        return SP_ERROR;
    }
    const print::Destination& d = device->GetDestination();
    DEVMODEA settings{};
    // At most one settings record is copied; a shorter stored copy leaves the rest zeroed.
    std::memcpy(&settings, device->Settings().data(), std::min(sizeof settings, device->Settings().size()));
    // Destinations without a file go to CUPS as one job; the file printer replaces its file.
    const bool delivered = d.file.empty() ? SendJob(d.name, device->DocumentName(), settings, pdf) : WriteFile(d.file, pdf);
    if (!delivered)
        return SP_ERROR;
    // After a successful delivery the thread's last error is cleared.
    g_error.clear();
    return 1;
}
