// The credits: a screen module "Credits" that shows full-screen pictures one after the other,
// each with a localised text on the left or the right half, cross-fading from one to the next
// over music in an endless loop. Its scripts add the pages with the page command "AddCredit";
// the first page may be the player's score (the QI of the in-game page). "SaveScore" writes the
// score file in the folder of the profile "Profile1", whatever profile is current.
//
// The timing (which page, how long, when input closes the screen) is CCreditClock's; the page
// only shows what the clock asks for.
#pragma once
#include "core/ScriptObject.h"
#include "game/app/CreditClock.h"
#include "scene/Interface.h"

#include <cstdint>
#include <string>
#include <vector>

class CCredits;
class CJpegItem;
class CTxtItem;
class CWidget;

class CCreditsInterface : public CInterface
{
public:
    CCreditsInterface(int32_t width, int32_t height);
    ~CCreditsInterface() override;

    // Starts the closing cross-fade, shows the cursor again, then releases the page.
    void Release() override;
    // The page, its script's Update, then the credit clock.
    void Update(int32_t ms) override;
    // (Draw stays the base page's: the root's picture, then the text widget.)

    // The page with its script, its Initialize (which adds the credits), the cursor hidden, the
    // clock started and the music looping; false when the page cannot be made.
    bool Create(const char* scriptFile) override;
    // The clock stands still while a transition runs.
    void OnFrameEnd(bool completed) override;
    // "AddCredit", "QuitCredits", "SaveScore"; every command answers null.
    const char* SendCommand(const char* name, const char* arguments) override;
    void OnEvent(CWidget*, int32_t, uintptr_t) override {}

    // Puts the record's picture behind the page and its text on its side.
    void ShowCredit(const CreditRecord& record);

    const std::vector<CreditRecord>& GetCredits() const { return m_Credits; }
    const CCreditClock& GetClock() const { return m_Clock; }
    CJpegItem* GetBackground() const { return m_pBackground; }
    CTxtItem* GetCreditText() const { return m_pCreditText; }
    CWidget* GetTextWidget() const { return m_pTextWidget; }

    // Where "SaveScore" writes: the folder of "Profile1" under the users folder.
    static std::string GetScorePath();

private:
    CJpegItem* m_pBackground = nullptr; // the root's item
    CTxtItem* m_pCreditText = nullptr;  // the text widget's item
    CWidget* m_pTextWidget = nullptr;
    std::vector<CreditRecord> m_Credits;
    CCreditClock m_Clock;
};

class CCredits : public CScriptObject
{
public:
    CCredits() = default;
    ~CCredits() override;

    // The module's script, the current page kept, the credits page built and made current, then
    // the module script's Initialize. False when the module's script cannot be made.
    bool Init() override;
    // Deletes the page and makes the kept page current again; nothing without a page.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CCreditsInterface* GetPage() const { return m_pPage; }
    CInterface* GetPrevious() const { return m_pPrevious; }

private:
    CInterface* m_pPrevious = nullptr;
    CCreditsInterface* m_pPage = nullptr;
};
