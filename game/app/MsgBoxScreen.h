// The game's yes/no question: a popup over the darkened screen with a text and up to two
// buttons. The text command "MsgBox" opens it through the screen factory; a click on a button is
// reported as the action "Clic" to the script of the page that was current when the box opened,
// which decides what follows and closes the screen. It is not the engine's modal box (CMsgBox).
#pragma once
#include "core/ScriptObject.h"
#include "scene/Interface.h"

#include <cstdint>

class CMsgBoxScreen;
class CWidget;

// The box's page: the popup, the two buttons and the text, laid over the previous page.
class CMsgBoxInterface : public CInterface
{
public:
    CMsgBoxInterface(CMsgBoxScreen* module, CInterface* previous, int32_t width, int32_t height);
    ~CMsgBoxInterface() override;

    // Builds the base page, then the widgets whose ids are set, takes the cursor override, makes
    // the sounds and runs the page script's Initialize. False when the base page fails.
    bool Create(const char* scriptFile) override;
    // Lets the last click sound play, destroys the sounds and the page, gives the cursor back.
    void Release() override;
    // The page, its script's Update, and the ambience of the current decor and scene.
    void Update(int32_t time) override;
    // The page, a translucent veil over the whole screen, then the box drawn again over it.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // First mouse button on a button: the press plays "Choix", the release posts "Clic" to the
    // previous page's script with the widget's name.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    CMsgBoxScreen* m_pModule;
    CInterface* m_pPrevious;
    CWidget* m_pMessageBox = nullptr;
    CWidget* m_pButton1 = nullptr;
    CWidget* m_pButton2 = nullptr; // the middle place, never filled
    CWidget* m_pButton3 = nullptr;
    CWidget* m_pText = nullptr;

private:
    void BuildWidgets();
    bool IsButton(const CWidget* widget) const;
};

class CMsgBoxScreen : public CScriptObject
{
public:
    CMsgBoxScreen() = default;
    ~CMsgBoxScreen() override;

    // Stores the text id, the first button's label id, a value the page does not read, and the
    // second button's label id (-1: none); the page reads them when it is built.
    void Open(int32_t text, int32_t button1, int32_t unused, int32_t button3);

    // The module's script, the previous page kept, the page built and made current, then the
    // module script's Initialize.
    bool Init() override;
    // Destroys the page and makes the previous page current again.
    void Release() override;
    void Update(int32_t) override {}
    // Drawing and display re-creation go to the previous page.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CInterface* GetPage() const { return m_pPage; }
    CInterface* GetPrevious() const { return m_pPrevious; }

    CInterface* m_pPrevious = nullptr;
    CMsgBoxInterface* m_pPage = nullptr;
    int32_t m_nText = -1;
    int32_t m_nButton1 = -1;
    int32_t m_nUnused = -1;
    int32_t m_nButton3 = -1;

private:
    bool OpenBox();
};
