// Fuzz seeds of the input recorder's files, made by the recording writer.
#include "core/InputRecorder.h"
#include "tools/datatool/Datatool.h"

#include <vector>

namespace datatool
{
namespace
{
Seeds RecordingSeeds()
{
    Seeds seeds;
    auto add = [&](const char* name, const std::vector<InputRecord>& records) {
        std::vector<uint8_t> bytes = EncodeInputRecording(records);
        seeds.emplace_back(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    add("empty.rec", {});
    add("keys.rec", {{INPUT_RECORD_KEY, 30, 0, 1, 0, 10}, {INPUT_RECORD_KEY, 30, 0, 0, 0, 80},
                     {INPUT_RECORD_KEY, 200, 0, 1, 0, 90}, {INPUT_RECORD_END, 0, 0, 0, 0, 100}});
    add("mouse.rec", {{INPUT_RECORD_MOUSE, 0, 0, 5, -3, 0}, {INPUT_RECORD_MOUSE, 1, 0, 4000, 4000, 16},
                      {INPUT_RECORD_MOUSE, 3, 0, -2147483647 - 1, 2147483647, 33},
                      {INPUT_RECORD_KEY, 1, 0, 1, 0, 40}, {INPUT_RECORD_MOUSE, 0, 0, 0, 0, 50}});
    // No end record: the replay ends at the last record.
    std::vector<uint8_t> open = EncodeInputRecording({{INPUT_RECORD_MOUSE, 2, 0, 1, 1, 5}});
    open.resize(open.size() - INPUT_RECORD_SIZE);
    seeds.emplace_back("unended.rec", std::vector<unsigned char>(open.begin(), open.end()));
    return seeds;
}
RegisterSeeds recordingSeeds("recording", RecordingSeeds);
} // namespace
} // namespace datatool
