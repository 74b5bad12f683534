// The level reader on arbitrary bytes, with the five item loaders registered.
#include "scene/Level.h"
#include "scene/LevelDump.h"
#include "scene/LevelFile.h"
#include "views/ItemLoaders.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process: registers the item loaders, turns on records-only loading and host
    // files, and builds a file path that carries the process id, under /dev/shm when it is
    // writable and /tmp otherwise, so parallel runs never share a file.
    static const std::string path = [] {
        RegisterItemLoaders();
        CLevel::SetRecordsOnly(true);
        SetHostFiles(true);
        const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(shm) + "/aldane-level-fuzz-" + std::to_string(getpid()) + ".lvl";
    }();
    // CLevel::Load takes a path, so each input is first written to that file; an input is skipped
    // if the file cannot be opened.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string name;
    CLevel* raw = nullptr;
    bool ok = CLevel::Load(path.c_str(), name, raw);
    // The level is owned here whether or not Load succeeded, but it is only dumped when Load
    // returns true.
    std::unique_ptr<CLevel> level(raw);
    if (ok)
    {
        std::ostringstream out;
        DumpLevel(out, *level);
    }
    std::remove(path.c_str());
    return 0;
}
