// The page at work each frame: widget events, the hint, drag and drop, the item list and the
// dialogue lines.
#include "scene/Interface.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "math3d/Camera.h"
#include "resources/StringManager.h"
#include "scene/ItemInput.h"
#include "scene/Item.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/ZoneItem.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace
{
constexpr float DIALOGUE_FIELD_OF_VIEW = 3.14159265358979f * 0.42222222f; // 76 degrees
// The cursor shape set when the mouse enters a widget.
constexpr int32_t CURSOR_OVER_WIDGET = 8;
// Pixels a hint keeps from the screen's left and right sides.
constexpr float HINT_SIDE_MARGIN = 6.0f;

// The position GetNextItemName walks, one for all pages.
size_t g_nextItem = 0;
} // namespace

// ---- Widget events.

void CInterface::SendWidgetEvent(const char* widget, const char* event, const CItem* item, const char* argument)
{
    CCore* core = CCore::PeekCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    if (!scripts)
        return;
    // Example: if the current scene's script is 5 and the page's is 2, the event goes to 5 and
    // then to 2; with no scene it goes to 2 only, once.
    int32_t target = m_nScript;
    if (CScene* scene = core->PeekCurScene())
        target = scene->GetScript();
    const char* itemName = item ? item->GetName().c_str() : nullptr;
    scripts->WidgetNotifyScript(target, widget, event, itemName, argument);
    if (target != m_nScript)
        scripts->WidgetNotifyScript(m_nScript, widget, event, itemName, argument);
}

void CInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // While the box is shown it hears every widget event first, even from widgets outside it, and
    // the widget's own handler still runs after it.
    if (m_bMessageBoxShown)
        CMsgBox::OnEvent(widget, code, argument);
    if (widget)
        widget->OnEvent(code, argument);
}

void CInterface::HandleButtons(uint32_t)
{
    CCore* core = CCore::PeekCore();
    CWidget* widget = m_pHovered;
    if (!widget)
        return;
    using namespace iteminput;
    // The widget may be replaced by a handler (a script closing a box): its name is copied.
    const std::string name = widget->m_Name;
    // A left press is a drop on the hovered widget when an item is in hand, with the argument
    // naming the widget's item or left empty; otherwise it is a click that may start a drag.
    if (Pressed(core, LEFT, LEFT_BEFORE))
    {
        if (CItem* dragged = GetDraggedItem())
        {
            const std::string target = widget->m_pItem ? widget->m_pItem->GetName() : "";
            SendWidgetEvent(name.c_str(), "Drop", dragged, target.c_str());
            OnEvent(widget, WIDGET_DROP, reinterpret_cast<uintptr_t>(dragged));
        }
        else
        {
            SendWidgetEvent(name.c_str(), "Clic", widget->m_pItem, "1");
            OnEvent(widget, WIDGET_CLIC, 1);
            // The handlers above may have moved the hover, so the drag starts only if this widget
            // is still hovered.
            if (m_pHovered == widget && widget->m_bDraggable && widget->m_pItem)
            {
                Drag(widget->m_pItem);
                // Drag ignores the call while something else is dragged, so the widget gives its
                // item away only when the drag really took that item; the widget is kept as the
                // source so UndoDrag can return it.
                if (widget->m_bGivesItemAway && GetDraggedItem() == widget->m_pItem)
                {
                    widget->DetachItem();
                    widget->m_nItemAnchor = ANCHOR_DEFAULT;
                    widget->m_bPlaceItem = true;
                    m_pDragSource = widget;
                }
            }
        }
    }
    else if (Released(core, LEFT, LEFT_BEFORE) && m_pHovered == widget && m_bPressSeen[0])
    {
        SendWidgetEvent(name.c_str(), "Release", widget->m_pItem, "1");
        OnEvent(widget, WIDGET_RELEASE, 1);
    }
    // A message box answers the left button only: the right one reaches nothing while it shows.
    widget = m_pHovered;
    // The hover is read again because the left button's handlers may have changed or cleared it.
    if (!widget || m_bMessageBoxShown)
        return;
    if (Pressed(core, RIGHT, RIGHT_BEFORE))
    {
        SendWidgetEvent(name.c_str(), "Clic", widget->m_pItem, "2");
        OnEvent(widget, WIDGET_CLIC, 2);
    }
    else if (Released(core, RIGHT, RIGHT_BEFORE) && m_bPressSeen[1])
    {
        SendWidgetEvent(name.c_str(), "Release", widget->m_pItem, "2");
        OnEvent(widget, WIDGET_RELEASE, 2);
    }
}

void CInterface::NotePresses()
{
    using namespace iteminput;
    CCore* core = CCore::PeekCore();
    // A button seen up now or in the last frame goes down next while this page has the mouse,
    // its box as it is now (showing or closing it forgets this); one held all along since the
    // page was made or its box came or went was pressed for something else. A frame that
    // ended early may have hidden the press itself.
    if (!Down(core, LEFT) || !Down(core, LEFT_BEFORE))
        m_bPressSeen[0] = m_bPressSeen[0] || !Released(core, LEFT, LEFT_BEFORE);
    if (!Down(core, RIGHT) || !Down(core, RIGHT_BEFORE))
        m_bPressSeen[1] = m_bPressSeen[1] || !Released(core, RIGHT, RIGHT_BEFORE);
}

void CInterface::Update(int32_t time)
{
    // Unsigned, so that t - m_nHoverStart remains a correct difference when the clock wraps.
    const uint32_t t = uint32_t(time);
    if (m_pSoundManager)
        m_pSoundManager->Update(time);
    CCore* core = CCore::PeekCore();
    // Before Create there is no tree: the sounds still update, but no input is handled.
    if (!m_pRoot)
        return;
    // A lost box is forgotten first: this clears the press flags, and NotePresses then notes this
    // frame's fresh presses.
    ForgetLostMessageBox();
    NotePresses();
    // With the cursor off, nothing is hit-tested or newly hovered, but the tree still updates and
    // a shown box still swallows the frame's clicks.
    if (!iteminput::CursorOn(core))
    {
        m_pRoot->Update(t);
        if (m_bDragPosSet)
            UpdateDrag(time);
        EndFrameInput();
        return;
    }
    // While a box holds the capture, only its subtree is hit, so widgets under it cannot become
    // hovered.
    CWidget* from = m_pCapture ? m_pCapture : m_pRoot;
    CWidget* found = from->HitTest(iteminput::MouseFx(core), iteminput::MouseFy(core));
    if (found != m_pHovered)
    {
        if (CWidget* old = m_pHovered)
        {
            m_nHoverStart = 0;
            m_bHintDue = false;
            const std::string name = old->m_Name;
            SendWidgetEvent(name.c_str(), "Leave", old->m_pItem, "0");
            OnEvent(old, WIDGET_LEAVE, 0);
        }
        if (found)
        {
            m_nHoverStart = 0;
            m_bHintDue = false;
            const std::string name = found->m_Name;
            SendWidgetEvent(name.c_str(), "Enter", found->m_pItem, "0");
            OnEvent(found, WIDGET_ENTER, 0);
            if (core)
                core->SetCurCursor(CURSOR_OVER_WIDGET);
        }
        m_pHovered = found;
    }
    HandleButtons(t);
    // A zero start means the hover has just changed, so the clock starts in this frame. Example:
    // with a delay of 1000 and a start at 5000, at 6001 the hint becomes due if the widget has
    // one.
    if (m_nHoverStart == 0)
        m_nHoverStart = t;
    else if (m_pHovered && t - m_nHoverStart > m_nHintDelay)
        m_bHintDue = m_pHovered->m_bHintPresent;
    (m_pCapture ? m_pCapture : m_pRoot)->Update(t);
    if (m_bDragPosSet)
        UpdateDrag(time);
    // This comes last so that the box's handling above sees the frame's clicks before they are
    // swallowed.
    EndFrameInput();
}

void CInterface::EndFrameInput()
{
    using namespace iteminput;
    CCore* core = CCore::PeekCore();
    // The box has had the frame's presses and releases; nothing under it hears them. A button
    // held stays held, so that the box's button keeps its pressed face.
    if (m_bMessageBoxShown && core)
        for (int latch : {LEFT, RIGHT, MIDDLE})
            core->GetClickLatches()[latch + LEFT_BEFORE] = core->GetClickLatches()[latch];
}

void CInterface::Draw()
{
    if (m_pRoot)
        m_pRoot->Draw();
    // The dragged widget is moved to the pointer each frame before it is drawn;
    // SetDragEnabled(false) hides it.
    if (m_pDragged && m_pDragged->m_bVisible)
    {
        CCore* core = CCore::PeekCore();
        m_pDragged->SetPos(iteminput::MouseFx(core), iteminput::MouseFy(core));
        m_pDragged->Draw();
    }
    if (m_bDragPosSet)
        DrawDrag();
}

void CInterface::PreRefresh()
{
    if (m_pRoot)
        m_pRoot->PreRefresh();
    for (CItem* item : m_Items)
        item->PreRefresh();
}

void CInterface::Refresh()
{
    if (m_pRoot)
        m_pRoot->Refresh();
    for (CItem* item : m_Items)
        item->Refresh();
    // A drag position set earlier is applied again after the refresh.
    if (m_bDragPosSet)
        SetDragPos(m_DragPos[0], m_DragPos[1]);
}

// ---- The hint.

void CInterface::UpdateHint()
{
    CCore* core = CCore::PeekCore();
    CWidget* hovered = m_pHovered;
    // Draws only when Update has marked the hint due, for a visible hovered widget that has a
    // hint, with the cursor on.
    if (!m_bHintDue || !hovered || !hovered->m_bHintPresent || !hovered->m_bVisible || !iteminput::CursorOn(core))
        return;
    // Unless hints without items are allowed, the hovered widget also needs a visible item.
    if (!m_bHintsWithoutItem && !(hovered->m_pItem && hovered->m_pItem->IsVisible()))
        return;
    // The hint widget is rebuilt at the mouse on every call, replacing the one made in Create.
    delete m_pHintWidget;
    m_pHintWidget = nullptr;
    CTxtItem* text = new (std::nothrow) CTxtItem();
    if (!text)
        return;
    if (!text->Create("Hint", hovered->m_HintText.c_str(), 0, m_nHintTextColour, 0.0f, 0.0f, ALIGN_READING,
                      VALIGN_TOP, -1.0f, -1.0f))
    {
        delete text;
        return;
    }
    text->m_bBackdrop = true;
    text->m_nBackdropColour = m_nHintBackColour;
    const float mx = iteminput::MouseFx(core), my = iteminput::MouseFy(core);
    float cursorW = 0.0f, cursorH = 0.0f;
    if (CItem* cursor = core ? static_cast<CItem*>(core->GetCurCursorItem()) : nullptr)
    {
        cursorW = cursor->GetSizeX();
        cursorH = cursor->GetSizeY();
    }
    const float w = text->GetWidth(), h = text->GetHeight();
    // By default the hint sits below and right of the pointer: half the cursor's width to the
    // right and one cursor height down. With m_bHintAbove it sits left of the pointer and three
    // text heights up.
    float x = mx + cursorW * 0.5f, y = my + cursorH;
    if (m_bHintAbove)
        x = mx - cursorW * 0.5f, y = my - 3.0f * h;
    m_pHintWidget = new (std::nothrow) CWidget("Hint", 0.0f, 0.0f, w, h, ANCHOR_RELATIVE, HINT_NONE, false, false);
    if (!m_pHintWidget)
    {
        delete text;
        return;
    }
    m_pHintWidget->AttachItem(text);
    // Held against a side of the screen, a hint's last letter would touch the edge and look cut:
    // it keeps a few pixels from the sides.
    const float margin = HINT_SIDE_MARGIN / iteminput::ScreenWidth(core);
    // Positions are screen fractions and the margin is pixels over screen width: on a 640-pixel
    // screen the margin is 6/640, about 0.0094.
    if (y > 1.0f)
        y = 1.0f;
    if (x + w > 1.0f - margin)
        x = 1.0f - margin - w;
    if (x < margin)
        x = margin;
    // A hint that would run off the bottom moves up by its own height plus the cursor's.
    if (y + h > 1.0f)
        y -= h + cursorH;
    // If it is still above the top, it falls back to one cursor height from the top.
    if (y < 0.0f)
        y = cursorH;
    m_pHintWidget->SetPos(x, y);
    m_pHintWidget->Draw();
}

// ---- Drag and drop.

void CInterface::Drag(CItem* item)
{
    // Only null, which ends the drag, or a first item gets past this test; a second item cannot
    // replace the one in hand.
    if (item && GetDraggedItem())
        return;
    // The object in hand changes what the player sees.
    if (item != GetDraggedItem())
        if (CCore* core = CCore::PeekCore())
            core->NoteSightChange();
    // The item is detached before its carrier is deleted, so the item survives.
    if (!item)
    {
        if (m_pDragged)
        {
            m_pDragged->DetachItem();
            delete m_pDragged;
            m_pDragged = nullptr;
        }
    }
    else
    {
        // A carrier left without an item is deleted before a new one is made.
        delete m_pDragged;
        m_pDragged = new (std::nothrow) CWidget("Dragged", 0.0f, 0.0f, 0.0f, 0.0f, ANCHOR_RELATIVE, HINT_NONE, false,
                                                false);
        if (m_pDragged)
            m_pDragged->AttachItem(item);
    }
    // Every call forgets the source; HandleButtons sets it again after a give-away drag starts.
    m_pDragSource = nullptr;
}

CItem* CInterface::GetDraggedItem() const { return m_pDragged ? m_pDragged->m_pItem : nullptr; }

void CInterface::UndoDrag()
{
    CItem* item = GetDraggedItem();
    if (!item)
        return;
    // The source is saved first because Drag(nullptr) clears m_pDragSource; the widget that gave
    // its item away gets it back.
    if (m_pDragSource && m_pDragSource->m_bGivesItemAway)
    {
        CWidget* source = m_pDragSource;
        Drag(nullptr);
        source->AttachItem(item);
        return;
    }
    // Otherwise the scripts decide, with an empty widget name; the drag is not ended here.
    SendWidgetEvent("", "UndoDrag", item, "1");
}

bool CInterface::SetDragPos(int32_t a, int32_t b)
{
    m_DragPos[0] = a;
    m_DragPos[1] = b;
    m_bDragPosSet = true;
    return true;
}

// These do nothing in the base and report success.
bool CInterface::UpdateDrag(int32_t) { return true; }
bool CInterface::DrawDrag() { return true; }

bool CInterface::ClearDragPos()
{
    m_bDragPosSet = false;
    return true;
}

// ---- The item list.

bool CInterface::AddItem(CItem* item)
{
    // Refuses null, a name already listed, and a full list: with the default limit of 8, a ninth
    // item is refused.
    if (!item || FindItemPtr(item->GetName().c_str()) || int32_t(m_Items.size()) >= m_nItemLimit)
        return false;
    m_Items.push_back(item);
    return true;
}

bool CInterface::AddItemByName(const char* name)
{
    CCore* core = CCore::PeekCore();
    // Fails with no core or no name; if the core's lookup gives null, AddItem refuses it.
    return core && name && AddItem(core->FindItem(name));
}

// Removes only the first item with that name and reports whether one was found.
bool CInterface::SupItem(const char* name)
{
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
        if (name && (*it)->GetName() == name)
        {
            m_Items.erase(it);
            return true;
        }
    return false;
}

CItem* CInterface::FindItemPtr(const char* name)
{
    for (CItem* item : m_Items)
        if (name && item->GetName() == name)
            return item;
    return nullptr;
}

// Example: with items A and B, calls with true, false, false give A, B, then null. The position is
// shared, so walking another page in between moves it for both.
const char* CInterface::GetNextItemName(bool fromFirst)
{
    if (fromFirst)
        g_nextItem = 0;
    if (g_nextItem >= m_Items.size())
        return nullptr;
    return m_Items[g_nextItem++]->GetName().c_str();
}

bool CInterface::HasItem(const CItem* item) const
{
    for (const CItem* listed : m_Items)
        if (listed == item)
            return true;
    return false;
}

// ---- Page settings.

void CInterface::SetRootEnabled(bool on)
{
    if (on == m_bRootEnabled)
        return;
    if (m_pRoot)
    {
        m_pRoot->m_bEnabled = on;
        if (m_pRoot->m_pItem)
            m_pRoot->m_pItem->Enable(on);
    }
    m_bRootEnabled = on;
}

void CInterface::SetViewportSize(int32_t width, int32_t height)
{
    m_nViewportWidth = width;
    m_nViewportHeight = height;
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    CCamera& camera = core->GetPageCamera();
    // Example: at 640 by 480 the center is 320,240 and the viewport runs from 0,0 to 639,479, the
    // same set-up as the decor's cameras.
    camera.SetCenter(float(width) * 0.5f, float(height) * 0.5f);
    camera.SetViewport(CScreenRect(0, 0, width - 1, height - 1));
    camera.SetProjection(DIALOGUE_FIELD_OF_VIEW, width, height, width, height);
}

// ---- Dialogue lines.

bool CInterface::PlayDialog(const char*, int32_t, int32_t lineId, uint32_t, CSoundManagerEx* sounds)
{
    // The line counts as playing and the cursor stays off even when a step below fails.
    m_bDialoguePlaying = true;
    CCore* core = CCore::PeekCore();
    if (core)
    {
        core->NoteSightChange();
        core->EnableCursor(false);
        core->GetFlags().SetInverse(false);
    }
    std::string text, file;
    if (!core || !core->GetStringManager()->GetEntry(uint32_t(lineId), text, file))
    {
        LogPrintf("Error ( CInterface \\ PlayDialog ) : Invalide handle (%d) !\n", lineId);
        return false;
    }
    if (!sounds)
    {
        LogPrintf("Erreur ( CInterface \\ PlayDialog ) : Erreur soundmanager de %d invalide !\n", lineId);
        return false;
    }
    std::snprintf(m_DialogueSound, sizeof m_DialogueSound, "%d", lineId);
    if (file == "Fichtest")
        file = "wav\\Fichtest.wav";
    if (!sounds->CreateSound(m_DialogueSound, file.c_str(), 1, true, true))
    {
        LogPrintf("Erreur ( CInterface \\ PlayDialog ) : Erreur création son %s pour réplique %d !\n", file.c_str(),
                  lineId);
        return false;
    }
    if (!sounds->PlaySound(m_DialogueSound, 1, false))
    {
        LogPrintf("Erreur ( CInterface \\ PlayDialog ) : Erreur lecture son %s pour réplique %d  !\n", file.c_str(),
                  lineId);
        return false;
    }
    return true;
}

// The base ignores its arguments: it only stops zones and sprite warps and turns the cursor on.
bool CInterface::PlayDialogText(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t)
{
    CZoneItem::EnableZones(false);
    CSpwItem::EnableSprites(false);
    if (CCore* core = CCore::PeekCore())
        core->EnableCursor(true);
    return true;
}

void CInterface::StopDialog()
{
    // The sight change is noted only when a line was playing; zones, sprite warps and the cursor
    // are turned back on in every case.
    if (m_bDialoguePlaying)
        if (CCore* core = CCore::PeekCore())
            core->NoteSightChange();
    m_bDialoguePlaying = false;
    CZoneItem::EnableZones(true);
    CSpwItem::EnableSprites(true);
    if (CCore* core = CCore::PeekCore())
    {
        core->EnableCursor(true);
        core->GetFlags().SetInverse(false);
    }
}
