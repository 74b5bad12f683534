// The input recorder on any file: loaded through the file manager and replayed whole (its clock
// moved past every record), then the same records replayed as an echo of the mouse.
#include "core/Core.h"
#include "core/InputRecorder.h"
#include "fuzz/FuzzTemp.h"
#include "resources/FileManager.h"

#include <cstdint>

namespace
{
struct Setup
{
    Setup()
    {
        CFileManager* files = CCore::GetCore()->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath(folder.Path().c_str());
    }
    fuzz::TempFolder folder;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    setup.folder.Write("CMN/CMN/Rec/fuzz.rec", data, size);
    CInputRecorder recorder;
    recorder.Load("Rec\\fuzz.rec");
    if (!recorder.IsReplaying())
        return 0;
    if (recorder.m_Records.empty() || recorder.m_Records.size() > size / INPUT_RECORD_SIZE + 1 ||
        recorder.m_Records.back().kind != INPUT_RECORD_END)
        __builtin_trap();
    // Every record's time has come: one update plays them all and ends the replay.
    recorder.m_nTimeBase -= 0xF0000000u;
    for (int i = 0; i < 3 && recorder.IsReplaying(); ++i)
        recorder.Update(0);
    recorder.Save(nullptr);
    return 0;
}
