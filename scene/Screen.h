// The menu dialogue: a script object with its own sound manager and, optionally, a music.
//
// Only what the engine core calls is here so far.
#pragma once
#include "core/ScriptObject.h"

// What the scripts hold of the menu object (the user type "CMenu" of the page commands): its
// page operations carry that name.
class CMenu
{
public:
    virtual ~CMenu() = default;
};

class CScreen : public CScriptObject, public CMenu
{
public:
    // The object is known to the scripts as a "CMenu" while it lives.
    CScreen();
    ~CScreen() override;

    CMenu* GetMenu() { return this; }

    // Makes the sound manager and registers it with the core, then the script object part;
    // with a music file the stream "Music" fades in. False on any failure, with a logged line.
    bool Create(const char* name, const char* scriptFile, const char* musicFile, float value);
    // Stops the named sound; plays it again at volume 100, looping. Nothing when the manager
    // lacks it.
    void PauseSound(const char* name);
    void ResumeSound(const char* name);

    void Release() override;
    void Update(int32_t time) override { (void)time; }
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSpriteNoTimeReset(const char*, const char*, int32_t) override { return false; }
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

private:
    using CScriptObject::Create;
};
