// dx-info and dxinfo-status: the DirectX information library on the platform layer.
#include "tools/datatool/Datatool.h"

#include "movie/dxinfo/DXInfo.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace datatool
{
namespace
{
// A decimal int32, the whole text.
bool ParseInt32(const std::string& text, int32_t& value)
{
    // Empty text is refused here, and so is text over 20 characters, even a run of leading zeros
    // whose value would fit.
    if (text.empty() || text.size() > 20)
        return false;
    char* end = nullptr;
    // strtoll sets errno only on a range error, so it is cleared first; a stale value would
    // otherwise fail a good parse.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must reach the terminator, so "12x" fails, and values outside int32 fail
    // too, for example "2147483648"; strtoll skips leading whitespace, so " 5" passes.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int DxInfo(const std::vector<std::string>& args)
{
    if (!args.empty())
        return Usage("dx-info");
    CDXInfo info;
    if (!info.Open(DXINFO_VERSION))
        return Fail("dx-info", "the DirectX information library does not open");
    std::printf("level %d\n", info.DetectDirectX());
    // Both bounds are inclusive; a library whose version is not found prints "-" in its place.
    for (int number = DXINFO_FIRST_LIBRARY; number <= DXINFO_LAST_LIBRARY; ++number)
    {
        char text[64];
        const bool found = info.GetFileVersion(number, text, sizeof text);
        std::printf("%d %s %s\n", number, CDXInfo::GetLibraryName(number), found ? text : "-");
    }
    info.Close();
    // The exit code depends on the flush, so a failed write to stdout is reported as a failure.
    return std::fflush(stdout) == 0 ? 0 : Fail("dx-info", "cannot write the output");
}

int DxInfoStatus(const std::vector<std::string>& args)
{
    int32_t status = 0;
    if (args.size() != 1)
        return Usage("dxinfo-status");
    if (!ParseInt32(args[0], status))
        return BadOption("dxinfo-status", "STATUS", args[0]);
    CDXInfo info;
    // The status is set on an object that was never opened, and only its error text is read back.
    info.SetStatus(status);
    char text[128];
    info.GetErrorText(text, sizeof text);
    std::printf("%s\n", text);
    return std::fflush(stdout) == 0 ? 0 : Fail("dxinfo-status", "cannot write the output");
}

Register dxInfo("dx-info", "   the DirectX level and the DirectX libraries' versions on this platform", DxInfo);
Register dxInfoStatus("dxinfo-status", "STATUS   the DirectX information library's text of a status (code page 1252)",
                      DxInfoStatus);
} // namespace
} // namespace datatool
