// The one owner of the Lua state and of every loaded script, addressed by script handles; the
// core's script host.
#pragma once
#include "core/ScriptHost.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;
class CScript;
class CScriptObject;
class CLuaDebugServer;

// One queued item action; it owns its texts.
struct CPendingAction
{
    int32_t m_nScript;    // script to notify, -1 for the core's command hook only
    std::string m_Item;   // item or object that raised the action
    std::string m_Action; // action name
    void* m_pUserData;    // handed to Lua as an untagged user datum
    int32_t m_nValue;     // handed to Lua as an unsigned 32-bit number
};

// The kinds of a global's value that GetValueWithName reads and SetValueWithName writes.
enum ScriptValueKind
{
    SCRIPT_VALUE_NIL = 0,
    SCRIPT_VALUE_NUMBER = 1,
    SCRIPT_VALUE_STRING = 2,
};

// A global read by GetValueWithName: a number gives m_fNumber, a string m_pText.
union CScriptValue
{
    float m_fNumber;
    const char* m_pText;
};

// The debugger link, null unless the option "DEBUGGER" is on.
extern CLuaDebugServer* g_pLuaDebugServer;

class CScriptManager : public CScriptHost
{
public:
    CScriptManager();
    ~CScriptManager() override;

    // Hands the message to the Lua debugger link when it exists.
    void OnDebuggerMessage(void* sender, const COPYDATASTRUCT* block) override;
    bool Create(const char* rootScript) override;
    bool ReInit();
    void Destroy() override;
    void SetRootPath(const char* path);

    bool CreateScript(CScriptObject* owner, int32_t handle, const char* file) override;
    bool DestroyScript(int32_t handle) override;
    bool InitializeScript(int32_t handle) override;
    bool UnInitializeScript(int32_t handle) override;
    bool ScriptUpdate(int32_t handle, uint32_t elapsedMs) override;
    bool ZoneClicNotifyScript(int32_t handle, const char* zone, bool inside, bool click) override;
    void SpriteNotifyScript(int32_t handle, const char* sprite, bool inside, bool click) override;
    void SpriteAnimNotifyScript(int32_t handle, const char* sprite, const char* animation, bool start, bool loop,
                                bool end) override;
    void SoundNotifyScript(int32_t handle, const char* sound, bool first, bool second, uint8_t number) override;
    bool ActionNotifyScript(int32_t handle, const char* item, const char* action, void* userData,
                            int32_t value) override;
    // itemName: the name of the event's item, null without an item.
    void WidgetNotifyScript(int32_t handle, const char* widget, const char* event, const char* itemName,
                            const char* argument) override;

    void PostActionNotify(int32_t handle, const char* item, const char* action, void* userData,
                          int32_t value) override;
    void FlushActionNotify() override;

    // Calls a function of the handle's table (or a global function) with arguments after the
    // format: "d" double, "f" float, "i" 32-bit integer, "s" text; true when it answers a
    // number other than 0.
    bool Notify(int32_t handle, const char* function, const char* format, ...);
    bool Notify(const char* function, const char* format, ...);

    // kind receives a ScriptValueKind.
    bool GetValueWithName(const char* name, int* kind, CScriptValue* value);
    // kind: a ScriptValueKind; value: a float for a number, the text itself for a string, ignored
    // for nil.
    bool SetValueWithName(const char* name, int kind, const void* value);
    // Runs a Lua chunk; the Lua status (0 = success).
    int ExecuteString(const char* text);

    // Saved-game record of a script table: the script's LoadGlobalArray and SaveGlobalArray
    // functions read and write it on the open file with the save-stream commands.
    bool LoadGlobalArray(FILE* stream) override;
    bool SaveGlobalArray(FILE* stream, const char* tableName) override;
    // The scripts' global function AcceptLoadedGame answers (a Lua truth); without one, true.
    bool AcceptLoadedGame() override;

    // The host's globals and commands are the script commands of those names (ScriptFunction.h),
    // run on the core's script manager.
    bool GetGlobalBool(const char* name, bool& out) override;
    bool GetGlobalNumber(const char* name, float& out) override;
    bool GetGlobalString(const char* name, std::string& out) override;
    bool SetGlobalBool(const char* name, bool flag) override;
    bool SetGlobalNumber(const char* name, float value) override;
    bool SetGlobalString(const char* name, const char* text) override;
    int SaveWarpState() override;
    int RestaureWarpState() override;
    int RestaureOrientation() override;
    int CenterMouse() override;

    lua_State* GetLuaState() const override { return m_pLuaState; }
    // The script of a handle, null when there is none.
    CScript* GetScript(int32_t handle) const;
    const std::vector<CPendingAction>& GetPendingActions() const { return m_PendingActions; }

private:
    bool RunRootScript(const char* file, bool reinit);
    CScript* FindScript(int32_t handle, const char* operation);
    bool CallArray(FILE* stream, const char* function, const char* tableName);

    std::string m_RootPath;
    std::map<int32_t, std::unique_ptr<CScript>> m_Scripts;
    lua_State* m_pLuaState = nullptr;
    std::vector<CPendingAction> m_PendingActions;
    std::string m_RootScript;
};
