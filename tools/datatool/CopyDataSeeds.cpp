// Seeds of the fuzz target for incoming WM_COPYDATA packets: the debugger client's messages as
// SendMessageA sends them (records whole, short and unterminated).
#include "tools/datatool/Datatool.h"

#include "platform/window/WindowLink.h"
#include "script/LuaDebugServer.h"

#include <cstring>

namespace datatool
{
namespace
{
// Wraps one client message of the given kind and payload into a WM_COPYDATA packet through
// MakeCopyDataPacket. The first argument is the same for every seed, so the seeds differ only in
// kind and payload.
std::vector<unsigned char> Seed(uint32_t kind, const std::vector<unsigned char>& data)
{
    return MakeCopyDataPacket(0x12345678, kind, data.data(), static_cast<uint32_t>(data.size()));
}

Seeds CopyDataSeeds()
{
    // The record starts zero-filled, so the name copied to its start is followed by zeros. The
    // byte at offset LUADEBUG_BREAK_FILE_SIZE is then set to 7, so the record is not all zeros
    // past the name.
    std::vector<unsigned char> breakRecord(LUADEBUG_BREAK_RECORD_SIZE, 0);
    std::memcpy(breakRecord.data(), "SCP\\HALL.SCP", 12);
    breakRecord[LUADEBUG_BREAK_FILE_SIZE] = 7;
    // Every byte is 'F', so no zero byte ends the name anywhere inside the record.
    std::vector<unsigned char> unterminated(LUADEBUG_BREAK_RECORD_SIZE, 'F');
    std::vector<unsigned char> variable(LUADEBUG_VAR_RECORD_SIZE, 0);
    // Both variable records are zero-filled before the name is copied, so "T.x" (a dotted name)
    // and "G" (a bare name) are each followed by zeros.
    std::memcpy(variable.data() + LUADEBUG_VAR_NAME_OFFSET, "T.x", 3);
    std::vector<unsigned char> global(LUADEBUG_VAR_RECORD_SIZE, 0);
    std::memcpy(global.data() + LUADEBUG_VAR_NAME_OFFSET, "G", 1);
    Seeds seeds;
    seeds.push_back({"ack", Seed(LUADEBUG_CLIENT_ACK, {})});
    seeds.push_back({"add-break", Seed(LUADEBUG_CLIENT_ADD_BREAK, breakRecord)});
    seeds.push_back({"remove-break", Seed(LUADEBUG_CLIENT_REMOVE_BREAK, breakRecord)});
    seeds.push_back({"break-unterminated", Seed(LUADEBUG_CLIENT_ADD_BREAK, unterminated)});
    // Keeps only the first 100 bytes of the break record.
    seeds.push_back({"break-short", Seed(LUADEBUG_CLIENT_ADD_BREAK, {breakRecord.begin(), breakRecord.begin() + 100})});
    seeds.push_back({"read-field", Seed(LUADEBUG_CLIENT_READ, variable)});
    seeds.push_back({"read-global", Seed(LUADEBUG_CLIENT_READ, global)});
    seeds.push_back({"read-short", Seed(LUADEBUG_CLIENT_READ, {variable.begin(), variable.begin() + 300})});
    seeds.push_back({"step-over", Seed(LUADEBUG_CLIENT_STEP_OVER, {})});
    seeds.push_back({"run", Seed(LUADEBUG_CLIENT_RUN, {})});
    // The only seed that pairs LUADEBUG_CLIENT_NOTHING with a payload, here three arbitrary bytes.
    seeds.push_back({"nothing", Seed(LUADEBUG_CLIENT_NOTHING, {1, 2, 3})});
    return seeds;
}

// Registered under "copydata" while static objects are initialised.
RegisterSeeds copyDataSeeds("copydata", CopyDataSeeds);
} // namespace
} // namespace datatool
