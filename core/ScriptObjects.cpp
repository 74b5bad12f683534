/*
 * Keeps one process-wide table from object addresses to a registration number and the set of type
 * names each address is registered under. Registering adds a type, and a fresh address also gets
 * the next serial. Unregistering drops the whole entry. The queries look the address up.
 */
#include "core/ScriptObjects.h"

#include <map>
#include <set>
#include <string>

namespace
{
// Never destroyed: objects that go at the very end of the process still unregister.
struct Entry
{
    uint64_t serial = 0;
    std::set<std::string> types;
};

std::map<const void*, Entry>& Objects()
{
    static auto* objects = new std::map<const void*, Entry>();
    return *objects;
}

uint64_t g_lastSerial = 0;
} // namespace

void RegisterScriptObject(const void* object, const char* type)
{
    if (!object || !type)
        return;
    Entry& entry = Objects()[object];
    // A second registration under another type finds the entry already numbered and keeps its
    // serial. Only an address whose entry was erased and then registered again takes a new serial.
    if (entry.serial == 0)
        entry.serial = ++g_lastSerial;
    entry.types.insert(type);
}

void UnregisterScriptObject(const void* object) { Objects().erase(object); }

bool IsScriptObjectLive(const void* object, const char* type)
{
    if (!object)
        return false;
    auto found = Objects().find(object);
    if (found == Objects().end())
        return false;
    return !type || found->second.types.count(type) != 0;
}

uint64_t ScriptObjectSerial(const void* object)
{
    auto found = Objects().find(object);
    return found == Objects().end() ? 0 : found->second.serial;
}
