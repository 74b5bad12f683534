// The interface pages: the in-game page made at start-up and the game's screen, document and
// puzzle pages. A page is a script object with its own sound manager.
//
// Only what the engine core calls is here so far; the widget tree, the hint, drag and drop
// and dialogue lines come with the pages themselves.
#pragma once
#include "core/ScriptObject.h"

#include <cstdint>
#include <string>

class CInterface : public CScriptObject
{
public:
    CInterface(int32_t viewportWidth, int32_t viewportHeight);
    ~CInterface() override;

    // Destroys the script, unregisters and deletes the sound manager, closes the message box.
    void Release() override;
    void Update(int32_t time) override;
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    using CScriptObject::Create;
    // Before Create; true in the base.
    virtual bool PreCreate(const char* scriptFile);
    // Makes the page's sound manager and registers it with the core, then loads the page
    // script as "Interface".
    virtual bool Create(const char* scriptFile);
    // Runs the page script's Initialize when the page has a script; true.
    virtual bool PostCreate(const char* scriptFile);
    // Releases the page, then creates it again from its stored script file.
    virtual bool Reload();
    // End of every frame: true when the frame ran to its end.
    virtual void OnFrameEnd(bool completed);
    virtual void StopDialog();
    // The cursor was turned on or off: shows or hides what is dragged, forgets the hovered
    // widget.
    virtual void SetDragEnabled(bool on);
    // The widget under the mouse is forgotten (a page opened over this one takes the mouse).
    virtual void ForgetHoveredWidget() {}
    // The page's text commands (the script command SendCommandInterface, the scenes' progress
    // commands while they build their items): the answer text, null in the base.
    virtual const char* SendCommand(const char* name, const char* arguments);

    // The place where the active decor keeps its sound manager, so that the page reaches the
    // decor's sounds: set by a decor that becomes active, cleared by it when it stops (only when
    // the page still holds that place).
    void SetDecorSoundLink(CSoundManagerEx** slot) { m_ppDecorSoundManager = slot; }
    void ClearDecorSoundLink(CSoundManagerEx** slot)
    {
        if (m_ppDecorSoundManager == slot)
            m_ppDecorSoundManager = nullptr;
    }
    CSoundManagerEx** GetDecorSoundLink() const { return m_ppDecorSoundManager; }

    // Shows the message box with a string-table text (mode, second mode, text id, fades,
    // end callback, user value, script handle) or with a literal text; the view stops turning
    // while it is shown.
    void ShowMessageBox(int32_t mode, int32_t secondMode, int32_t textId, float fadeIn, float fadeOut,
                        void (*onEnd)(void*), void* user, int32_t script);
    void ShowMessageBoxText(int32_t mode, int32_t secondMode, const char* text, float fadeIn, float fadeOut,
                            void (*onEnd)(void*), void* user, int32_t script);
    void CloseMessageBox();
    // Once per frame: the hovered widget's hint after the hint delay.
    void UpdateHint();

    bool IsMessageBoxShown() const { return m_bMessageBoxShown; }
    const std::string& GetScriptPath() const { return m_ScriptPath; }

    bool m_bMessageBoxShown = false;
    // Videos show their subtitles (read on the main interface page; the game's page sets it).
    bool m_bSubTitles = false;
    bool m_bCursorShown = true;
    std::string m_ScriptPath;
    std::string m_MessageText;
    int32_t m_nViewportWidth;
    int32_t m_nViewportHeight;
    CSoundManagerEx** m_ppDecorSoundManager = nullptr;
};
