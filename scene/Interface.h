// The interface pages: the in-game page made at start-up and the game's screen, document and
// puzzle pages. A page is a script object with its own sound manager that owns a widget tree
// under a root group "Root", a "Hint" widget, a short list of items (the game's inventory), the
// widget carrying a dragged item, and the link to the message box.
//
// Every frame the page hit-tests its tree with the mouse and turns enter, leave, click and
// release into widget events ("Enter", "Leave", "Clic", "Release", "Drop", "UndoDrag") for the
// current scene's script, then for its own script, and for its own OnEvent; it carries out drag
// and drop and shows the hovered widget's hint once the mouse has rested on it long enough. A
// release counts only when the page saw its press, with its message box as it is now: a click
// belongs whole to the box, or whole to the page.
//
// While its message box is shown the page gives the mouse to the box alone: only the box is hit
// and updated, and the frame's clicks end with the page's update, so that no zone, sprite warp or
// item updated after it in the frame sees them.
#pragma once
#include "core/ScriptObject.h"
#include "scene/MsgBox.h"

#include <cstdint>
#include <string>
#include <vector>

class CItem;
class CWidget;
class CWidgetGroup;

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
    // Speaks a dialogue line: its sound (named by the line id) from the string table's entry,
    // in the given sound manager; the cursor goes off until StopDialog.
    virtual bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                            CSoundManagerEx* sounds);
    // The game's pages' choice of lines (a kind, up to four text ids ended by -1, the text colour
    // and a second colour): zones and sprite warps stop taking the mouse.
    virtual bool PlayDialogText(const char* speaker, int32_t kind, int32_t text1, int32_t text2, int32_t text3,
                                int32_t text4, uint32_t colour, uint32_t extra);
    virtual void StopDialog();
    virtual bool IsDialogPlaying() const { return m_bDialoguePlaying; }

    // The item list: at most m_nItemLimit items, names unique; the items are not owned.
    virtual bool AddItemByName(const char* name);
    virtual bool AddItem(CItem* item);
    virtual bool SupItem(const char* name);
    virtual void ClearItems() { m_Items.clear(); }
    virtual CItem* FindItemPtr(const char* name);
    // The next item's name from a position shared by all pages (restarted with true); null
    // past the end.
    virtual const char* GetNextItemName(bool fromFirst);
    virtual bool HasItem(const CItem* item) const;

    // Starts dragging the item (ignored while another is dragged); null ends the drag, the item
    // surviving it.
    virtual void Drag(CItem* item);
    virtual CItem* GetDraggedItem() const;
    // Gives the dragged item back to the widget it came from, or asks the scripts ("UndoDrag").
    virtual void UndoDrag();
    virtual bool SetDragPos(int32_t a, int32_t b);
    virtual bool UpdateDrag(int32_t time);
    virtual bool DrawDrag();
    virtual bool ClearDragPos();
    // A widget event: the message box first while it is shown, then the widget's own OnEvent.
    virtual void OnEvent(CWidget* widget, int32_t code, uintptr_t argument);
    // The cursor was turned on or off: shows or hides what is dragged, forgets the hovered
    // widget.
    virtual void SetDragEnabled(bool on);
    // The widget under the mouse is forgotten (a page opened over this one takes the mouse).
    virtual void ForgetHoveredWidget() { m_pHovered = nullptr; }
    // The page takes the mouse from another: a button held now was pressed for that one, and its
    // release reaches nothing here.
    void ForgetPresses() { m_bPressSeen[0] = m_bPressSeen[1] = false; }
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

    // Shows the message box with a string-table text (box id, layout, text id, fades, end
    // function, user value, script handle) or with a literal text: the box takes the mouse and
    // the view stops turning while it is shown.
    void ShowMessageBox(int32_t boxId, int32_t layout, int32_t textId, float fadeIn, float fadeOut,
                        MsgBoxEndFunction onEnd, void* user, int32_t script);
    void ShowMessageBoxText(int32_t boxId, int32_t layout, const char* text, float fadeIn, float fadeOut,
                            MsgBoxEndFunction onEnd, void* user, int32_t script);
    void CloseMessageBox();
    // Once per frame: the hovered widget's hint after the hint delay.
    void UpdateHint();
    // The root's own enabled flag (its children keep theirs).
    void SetRootEnabled(bool on);
    // The page's design size, given to the core's page camera.
    void SetViewportSize(int32_t width, int32_t height);

    bool IsMessageBoxShown() const { return m_bMessageBoxShown; }
    const std::string& GetScriptPath() const { return m_ScriptPath; }
    CWidgetGroup* GetRoot() const { return m_pRoot; }
    CWidget* GetHovered() const { return m_pHovered; }
    CWidget* GetHintWidget() const { return m_pHintWidget; }
    CWidget* GetDraggedWidget() const { return m_pDragged; }

    CWidgetGroup* m_pRoot = nullptr;
    CWidget* m_pHovered = nullptr;
    std::vector<CItem*> m_Items;
    int32_t m_nItemLimit = 8;
    uint32_t m_nHintDelay = 1000;
    uint32_t m_nHoverStart = 0;
    bool m_bHintDue = false;
    CWidget* m_pHintWidget = nullptr;
    uint32_t m_nHintTextColour = 0xFFFFFFFFu;
    uint32_t m_nHintBackColour = 0x80000000u;
    bool m_bMessageBoxKept = false;
    CWidget* m_pCapture = nullptr;
    bool m_bDragPosSet = false;
    int32_t m_DragPos[2] = {0, -1};
    bool m_bDialoguePlaying = false;
    bool m_bRootEnabled = true;
    char m_DialogueSound[26] = {};
    CWidget* m_pDragged = nullptr;
    CWidget* m_pDragSource = nullptr;
    bool m_bPageFlag = true;
    bool m_bHintsWithoutItem = false;
    bool m_bHintAbove = false;
    bool m_bMessageBoxShown = false;
    // The message box's serial when this page showed it (CMsgBox::GetBoxSerial).
    uint32_t m_nMessageBoxSerial = 0;
    // The left and right buttons went down while this page had the mouse, its message box shown
    // or not as it is now: only then does their release reach a widget.
    bool m_bPressSeen[2] = {false, false};
    // Videos show their subtitles (read on the main interface page; the game's page sets it).
    bool m_bSubTitles = false;
    bool m_bCursorShown = true;
    std::string m_ScriptPath;
    std::string m_MessageText;
    int32_t m_nViewportWidth;
    int32_t m_nViewportHeight;
    CSoundManagerEx** m_ppDecorSoundManager = nullptr;

private:
    // A widget event to the target script (the current scene's, else the page's), then to the
    // page's own when it differs.
    void SendWidgetEvent(const char* widget, const char* event, const CItem* item, const char* argument);
    void HandleButtons(uint32_t time);
    // The presses of this frame are noted before the widgets hear them.
    void NotePresses();
    // After the widgets: a release ends its press, and the clicks of a frame in which the box
    // is shown go no further.
    void EndFrameInput();
    void ShowMessageBoxGroup();
    // Takes the message box out of the tree and forgets every pointer into it.
    void DetachMessageBox();
    // The box is process-wide: another page's release destroys it, and a box built for another
    // page replaces it. A page that showed it then forgets it, as if it had closed.
    void ForgetLostMessageBox();
};
