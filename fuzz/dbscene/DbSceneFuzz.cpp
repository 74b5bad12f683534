// The .db reader on arbitrary bytes: a scene that loads is written again and must read back to the
// same bytes; the report must not fail on it.
#include "core/Exception.h"
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader in(data, size);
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
    const std::string written = first.str();
    CReader again(written.data(), written.size());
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
