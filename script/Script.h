// One loaded script file: a Lua 4.0 chunk that defines a global table named after the file.
#pragma once
#include <cstdint>
#include <string>

class CScriptObject;

class CScript
{
public:
    CScript();
    // Runs UnInitialize, then forgets the handlers and the table name.
    virtual ~CScript();

    // Runs the file and records which notification handlers its table defines.
    bool Create(CScriptObject* owner, const char* path, const char* rootBuffer);
    // TABLE.Initialize() with the field "this" of the table set to this object.
    bool Initialize();
    // TABLE.UnInitialize().
    bool UnInitialize();
    bool Update(uint32_t elapsedMs);
    // False when the handler refuses the zone's own move.
    bool ZoneClicNotify(const char* zone, bool inside, bool click);
    void SpriteNotify(const char* sprite, bool inside, bool click);
    void SpriteAnimNotify(const char* sprite, const char* animation, bool start, bool loop, bool end);
    void SoundNotify(const char* sound, bool first, bool second, uint8_t number);
    // False when the handler refuses the action.
    bool ActionNotify(const char* item, const char* action, void* userData, uint32_t value);
    // itemName: the name of the item of the event, null without an item.
    void WidgetNotify(const char* widget, const char* event, const char* itemName, const char* argument);

    CScriptObject* GetOwner() const { return m_pOwner; }
    const std::string& GetTableName() const { return m_TableName; }
    const std::string& GetPath() const { return m_Path; }

private:
    bool CallLifecycle(const char* name, CScript* self);

    std::string m_TableName;
    std::string m_Path;
    bool m_bZoneClicNotify = false;
    bool m_bSoundNotify = false;
    bool m_bSpriteAnimNotify = false;
    bool m_bSpriteNotify = false;
    bool m_bActionNotify = false;
    bool m_bWidgetNotify = false;
    CScriptObject* m_pOwner = nullptr;
};
