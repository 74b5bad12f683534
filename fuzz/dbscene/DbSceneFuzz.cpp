// The .db reader on arbitrary bytes: a scene that loads is written again and must read back to the
// same bytes; the report must not fail on it.
#include "display/DirectXException.h"
#include "scene3d/DbScene.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    CDbScene scene;
    try
    {
        scene.Load(in);
    }
    catch (const Aldane::CException&)
    {
        return 0;
    }
    std::ostringstream first(std::ios::binary);
    WriteDbScene(first, scene);
    std::istringstream again(first.str(), std::ios::binary);
    CDbScene reread;
    reread.Load(again); // a file the writer made always loads
    std::ostringstream second(std::ios::binary);
    WriteDbScene(second, reread);
    if (first.str() != second.str())
        std::abort();
    std::ostringstream report;
    DumpDbScene(report, scene);
    return 0;
}
