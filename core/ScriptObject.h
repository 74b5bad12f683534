// The base of every object that owns a Lua script: the interface pages, the game's screens and
// puzzle modules, and the menu dialogue. It keeps the object's name, its script file, the
// handle under which the script manager knows the script, a value and the screen size, and it
// creates and destroys the script through the core's script host.
#pragma once
#include <cstdint>
#include <string>

class CScriptHost;
class CSoundManagerEx;

class CScriptObject
{
public:
    CScriptObject();
    // Releases the script (through the base's Release), then the names.
    virtual ~CScriptObject();

    // Start-up of screens and modules (the core's PushPage calls it); false in the base.
    virtual bool Init();
    // Stores the names and the value, takes the display size and the core's script manager,
    // and loads the script under a new handle when a script file is set. A null script file
    // keeps the previous one.
    virtual bool Create(const char* name, const char* scriptFile, float value);
    // Destroys the script when there is one; clears the close request.
    virtual void Release();
    virtual void Update(int32_t time) = 0;
    virtual void Draw() = 0;
    // Called before the display is released; nothing in the base.
    virtual void PreRefresh();
    // Called after the display was re-created.
    virtual void Refresh() = 0;
    virtual void ReloadPage() = 0;
    // Three-argument query shared by several classes; false in the base.
    virtual bool PlayAnimSpriteNoTimeReset(const char* sprite, const char* animation, int32_t frame);
    virtual bool PlayAnimSprite(const char* sprite, const char* animation, int32_t frame) = 0;
    virtual int32_t StopAnimSprite(const char* sprite) = 0;
    virtual bool PauseAnimSprite(const char* sprite, bool paused) = 0;

    void RequestClose() { m_bCloseRequested = 1; }
    bool IsCloseRequested() const { return m_bCloseRequested != 0; }
    int32_t GetScript() const { return m_nScript; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetScriptFile() const { return m_ScriptFile; }
    float GetValue() const { return m_fValue; }
    CScriptHost* GetScriptManager() const { return m_pScriptManager; }
    CSoundManagerEx* GetSoundManager() const { return m_pSoundManager; }
    uint16_t GetScreenWidth() const { return m_nScreenWidth; }
    uint16_t GetScreenHeight() const { return m_nScreenHeight; }

    CScriptHost* m_pScriptManager = nullptr;
    int32_t m_nScript = -1;
    std::string m_ScriptFile;
    int32_t m_bCloseRequested = 0;
    std::string m_Name;
    float m_fValue = 100.0f;
    CSoundManagerEx* m_pSoundManager = nullptr;
    uint16_t m_nScreenWidth = 640;
    uint16_t m_nScreenHeight = 480;
};
