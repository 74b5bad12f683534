// The investigation screen: the clues the player has found, as a 4 x 4 board of thumbnails under
// decorative covers, with a large picture of the chosen clue at the side. The page lies over the
// in-game interface and borrows its parts. It keeps no clue of its own: each time it opens, its
// page script reveals the clues the story knows of with the page's commands "DisplayIndice",
// "DisplayNewIndice" (which fades the clue in over 200 ms) and asks "IsIndiceDisplayed".
#pragma once
#include "core/ScriptObject.h"
#include "game/hud/GameInterface.h"
#include "scene/Interface.h"

#include <cstdint>
#include <string>

class CButtonItem2;
class CJpegItem;
class CSprItem;
class CWidget;

// The clue count; clue n (1 to 16) shows frame n - 1 of the clue sheets.
constexpr int32_t ENQUETE_CLUE_COUNT = 16;

// The fade of a clue newly revealed: the thumbnail and the large picture go from level 0 to 31.
struct EnqueteFade
{
    uint8_t m_bActive = 0;
    int32_t m_nLastTime = 0;
    int32_t m_nRemaining = 0;
    int32_t m_nClue = 0;
    int32_t m_nLevel = 0;
};

class CEnqueteInterface : public CInterface
{
public:
    // The page is always laid out on a 1024 x 768 screen.
    CEnqueteInterface();
    // Deletes the sprites and buttons the page owns (the covers go with the widget tree).
    ~CEnqueteInterface() override;

    // Releases the page: the in-game parts and subtitle flag given back, the background dropped,
    // the base page released, the mouse centred, the panorama free to turn.
    void Release() override;
    // Base page, ambience, the in-game timed text and skip check, the fade, every owned item,
    // then the page script's Update.
    void Update(int32_t time) override;
    // Back to front: background, widget tree, thumbnails, large clue, its frame, text area,
    // arrows, covers again, question marks.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // Locks the panorama, builds the base page, borrows the in-game parts (subtitles on), builds
    // the board and runs the page script's Initialize.
    bool Create(const char* scriptFile) override;
    // The in-game interface speaks the line, showing its text area when the subtitle shows.
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx* sounds) override;
    // The in-game interface stops the line and hides its text area; a running fade ends.
    void StopDialog() override;
    // "DisplayIndice", "DisplayNewIndice", "IsIndiceDisplayed"; null for any other name.
    const char* SendCommand(const char* name, const char* arguments) override;
    // Covers: hover shows the clue's hint text, a click shows the clue large. The back-to-game
    // button's release closes the screen.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // False for a clue outside 1 to 16; true when the clue is (now) on the board.
    bool DisplayIndice(int32_t clue);
    // The clue's large picture replaces the previous one; true.
    bool ShowClue(int32_t clue);
    bool IsIndiceDisplayed(int32_t clue) const;

    CGameInterface* m_pGame = nullptr;
    HudVisibility m_SavedHud;
    uint8_t m_bSavedSubTitles = 0;
    CJpegItem* m_pBackground = nullptr;
    CSprItem* m_pClues[ENQUETE_CLUE_COUNT] = {};
    CSprItem* m_pCovers[ENQUETE_CLUE_COUNT] = {}; // owned by their widgets
    CWidget* m_pCoverWidgets[ENQUETE_CLUE_COUNT] = {};
    CSprItem* m_pQuestionMarks[ENQUETE_CLUE_COUNT] = {};
    CSprItem* m_pMainClue = nullptr;
    CSprItem* m_pMainFrame = nullptr; // "CacheIndiceMain"
    CSprItem* m_pTextArea = nullptr;  // "CacheZoneTexte"
    CButtonItem2* m_pTxtUp = nullptr;
    CButtonItem2* m_pTxtDown = nullptr;
    EnqueteFade m_Fade;

private:
    void BuildBoard();
    void LoadBackground();
    void DropBackground();
    // The cover's index, or -1 for any other widget.
    int32_t CoverIndex(const CWidget* widget) const;
    // Sets the fading level on the clue's thumbnail and on the large clue.
    void ApplyFadeLevel();
    void UpdateFade(int32_t time);

    bool m_bBuilt = false;
    std::string m_CommandResult;
};

// The investigation screen module, built under "Enquete" (flag 1) and "EnqueteViaInventaire"
// (flag 0); nothing reads the flag.
class CEnquete : public CScriptObject
{
public:
    explicit CEnquete(int32_t fromScene) : m_nFromScene(fromScene) {}
    ~CEnquete() override;

    bool Init() override;
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void PreRefresh() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CEnqueteInterface* GetPage() const { return m_pPage; }

    CInterface* m_pPreviousPage = nullptr;
    CEnqueteInterface* m_pPage = nullptr;
    int32_t m_nFromScene;
};
