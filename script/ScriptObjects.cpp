#include "script/ScriptObjects.h"

#include <map>
#include <set>
#include <string>

namespace
{
// Never destroyed: objects that go at the very end of the process still unregister.
std::map<const void*, std::set<std::string>>& Objects()
{
    static auto* objects = new std::map<const void*, std::set<std::string>>();
    return *objects;
}
} // namespace

void RegisterScriptObject(const void* object, const char* type)
{
    if (object && type)
        Objects()[object].insert(type);
}

void UnregisterScriptObject(const void* object) { Objects().erase(object); }

bool IsScriptObjectLive(const void* object, const char* type)
{
    if (!object)
        return false;
    auto found = Objects().find(object);
    if (found == Objects().end())
        return false;
    return !type || found->second.count(type) != 0;
}
