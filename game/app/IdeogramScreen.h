// The ideogram book's screen: two page sides of the book over the in-game interface, whose parts
// it borrows (its back-to-game button closes the book), with four buttons to turn the pages. The
// entries come from the book's list (game/inventory/IdeogramBook.h); the screen lays them out
// from the first double page on, each entry below the previous one, a side ending where the next
// entry would not fit, where an entry says so, or at every sixth position.
#pragma once
#include "core/ScriptObject.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/IdeogramBook.h"
#include "scene/Interface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameInterface;
class CJpegItem;
class CWidget;
class CWidgetGroup;

// What filling the pages asks of the two page sides (0 left, 1 right).
class IBookSides
{
public:
    virtual ~IBookSides() = default;
    // Empties both sides.
    virtual void ClearSides() = 0;
    // Builds the entry's widget at the bottom of the side (nothing for an unknown kind).
    virtual void Place(int32_t side, size_t entry) = 0;
    // Whether the side's widgets fit stacked downwards.
    virtual bool Fits(int32_t side) = 0;
    virtual size_t Count(int32_t side) = 0;
    // Removes and deletes the side's bottom widget.
    virtual void RemoveLast(int32_t side) = 0;
};

// Lays the double pages out one after the other until the current page is on the sides or the
// entries run out; the page count grows to cover every page completed. An entry that fits no
// empty side stands alone on its side (cut by it), and the next entry goes on.
void FillBookPages(const std::vector<CBookEntry>& entries, int32_t currentPage, int32_t& pageCount,
                   IBookSides& sides);

class CIdeogrammeInterface : public CInterface, public IBookSides
{
public:
    CIdeogrammeInterface(int32_t width, int32_t height);
    ~CIdeogrammeInterface() override;

    void Release() override;
    // The page, the sounds of the current decor and scene, the page script's Update.
    void Update(int32_t time) override;
    // The background, then the page.
    void Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    // Borrows the in-game parts, builds the sides and buttons, and opens on the last page.
    bool Create(const char* scriptFile) override;
    // "FirstPage" (any letter case): page 1 without the page sound; every command answers null.
    const char* SendCommand(const char* name, const char* arguments) override;
    // First button: a press on a page button turns the page, a release of the back-to-game
    // button closes the book.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;

    // The page turns of the buttons: the page sound, then the new page; nothing past either end.
    void PrevPage();
    void NextPage();
    void FirstPage();
    void LastPage();
    // Shows the book's current page on the sides.
    void FillPages();
    // Enables the buttons' items by the current page.
    void UpdateButtons();

    void ClearSides() override;
    void Place(int32_t side, size_t entry) override;
    bool Fits(int32_t side) override;
    size_t Count(int32_t side) override;
    void RemoveLast(int32_t side) override;

    CJpegItem* m_pBackground = nullptr;
    CGameInterface* m_pGameInterface = nullptr;
    HudVisibility m_HudVisibility;
    CWidgetGroup* m_pContent = nullptr;
    CWidgetGroup* m_pPages[2] = {};
    CWidget* m_pStart = nullptr;
    CWidget* m_pPrevious = nullptr;
    CWidget* m_pNext = nullptr;
    CWidget* m_pEnd = nullptr;

private:
    bool m_bWarpLocked = false;
    void TurnTo(int32_t page);
    void ReloadBackground();
    void BuildButtons();
};

// The book's module ("Ideogramme", also "IdeogrammeViaInventaire").
class CIdeogramme : public CScriptObject
{
public:
    // Opened from the scene (flag 1) or from the inventory (flag 0); sets the learned table up.
    explicit CIdeogramme(int32_t fromScene);
    ~CIdeogramme() override;

    // The module script, the previous page kept, the book's page made current and created, then
    // the module script's Initialize, whose answer is the answer.
    bool Init() override;
    // Destroys the book's page and makes the previous page current again.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    int32_t m_nFromScene;
    CInterface* m_pPrevious = nullptr;
    CIdeogrammeInterface* m_pPage = nullptr;
};
