// The script side as the engine below the scripts sees it: what scenes, pages, items, zones,
// sprite warps, sounds and the core ask of the script manager. The script manager (script/)
// implements it; the core holds it as its script host.
//
// The scripts lie above the scenes, the views, the sound and the core's top: those reach them
// only through this face. The script library installs the maker of its manager at static
// initialisation; a program without it has no script host (CCore::GetScriptHost answers null):
// lower code then behaves as with no script, and the core's start-up fails as when the script
// manager cannot be made.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct lua_State;
struct COPYDATASTRUCT;
class CScriptObject;

class CScriptHost
{
public:
    virtual ~CScriptHost() = default;

    // ---- The manager's life: the root script, and the end of every script.
    virtual bool Create(const char* rootScript) = 0;
    virtual void Destroy() = 0;
    // The Lua state while the manager is created, null otherwise.
    virtual lua_State* GetLuaState() const = 0;

    // ---- One script's life, by the handle its owner took from GetNewScriptHandle.
    // Loads the file as the handle's script; owner: the object the script belongs to, or null.
    virtual bool CreateScript(CScriptObject* owner, int32_t handle, const char* file) = 0;
    virtual bool DestroyScript(int32_t handle) = 0;
    virtual bool InitializeScript(int32_t handle) = 0;
    virtual bool UnInitializeScript(int32_t handle) = 0;
    // The per-frame update of the handle's script, with the time since its previous one.
    virtual bool ScriptUpdate(int32_t handle, uint32_t elapsedMs) = 0;

    // ---- Notifications of the handle's script. ZoneClicNotifyScript answers the script's
    //      answer (true lets the zone's own move run).
    virtual bool ZoneClicNotifyScript(int32_t handle, const char* zone, bool inside, bool click) = 0;
    virtual void SpriteNotifyScript(int32_t handle, const char* sprite, bool inside, bool click) = 0;
    virtual void SpriteAnimNotifyScript(int32_t handle, const char* sprite, const char* animation, bool start,
                                        bool loop, bool end) = 0;
    virtual void SoundNotifyScript(int32_t handle, const char* sound, bool first, bool second, uint8_t number) = 0;
    virtual bool ActionNotifyScript(int32_t handle, const char* item, const char* action, void* userData,
                                    int32_t value) = 0;
    // itemName: the name of the event's item, null without an item.
    virtual void WidgetNotifyScript(int32_t handle, const char* widget, const char* event, const char* itemName,
                                    const char* argument) = 0;
    // Queues an item action; the queue reaches the scripts at FlushActionNotify, once a frame.
    virtual void PostActionNotify(int32_t handle, const char* item, const char* action, void* userData,
                                  int32_t value) = 0;
    virtual void FlushActionNotify() = 0;

    // ---- Saved games: the scripts' record of a global table on the open save file.
    virtual bool LoadGlobalArray(FILE* stream) = 0;
    virtual bool SaveGlobalArray(FILE* stream, const char* tableName) = 0;
    // Once every record of a saved game is read: whether the scripts can go on with the game they
    // were given (a story missing or of the wrong shape cannot). Scripts that do not say take it.
    virtual bool AcceptLoadedGame() { return true; }

    // ---- Script globals read and written by engine code (a missing global reads as 0, "" or
    //      false; a truth value reads as Lua 4.0 had it). The writes answer true.
    virtual bool GetGlobalBool(const char* name, bool& out) = 0;
    virtual bool GetGlobalNumber(const char* name, float& out) = 0;
    virtual bool GetGlobalString(const char* name, std::string& out) = 0;
    virtual bool SetGlobalBool(const char* name, bool flag) = 0;
    virtual bool SetGlobalNumber(const char* name, float value) = 0;
    virtual bool SetGlobalString(const char* name, const char* text) = 0;

    // ---- The script commands the engine runs itself, as a script would: the level state kept
    //      in script globals (SaveWarpState, RestaureWarpState, RestaureOrientation) and the
    //      mouse moved to the middle of the screen (CenterMouse). Their answers are the
    //      commands' answers.
    virtual int SaveWarpState() = 0;
    virtual int RestaureWarpState() = 0;
    virtual int RestaureOrientation() = 0;
    virtual int CenterMouse() = 0;

    // ---- A WM_COPYDATA message that the core's window received: the Lua debugger link's,
    //      when the link exists (sender: the sending window).
    virtual void OnDebuggerMessage(void* sender, const COPYDATASTRUCT* block)
    {
        (void)sender;
        (void)block;
    }
};

// The next script handle: 0, 1, 2, ... never reused, never reset.
int32_t GetNewScriptHandle();

// The maker of the script host, installed by the script library; null until then. A maker
// answers a new host, or null when it cannot make one.
using ScriptHostMaker = CScriptHost* (*)();
void SetScriptHostMaker(ScriptHostMaker maker);
ScriptHostMaker GetScriptHostMaker();
