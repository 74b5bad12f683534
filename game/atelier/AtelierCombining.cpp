// The workshop page's combining area: the five slots with their signs, the combinations the
// player builds in them, the dismantling they can also show, the two machines that run a
// performance frame by frame, and the objects that fly between the slots, the pile and the avatar.
#include "game/atelier/AtelierInterface.h"

#include "core/Core.h"
#include "display/Input.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/ItemInput.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// More than the steps of a combination's course from its voice-over to its end.
constexpr int kFinishSteps = 16;
constexpr int32_t kFormulaSlots = 5;
constexpr int32_t kSigns = 4;
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// A report part's buffer, terminator included.
constexpr size_t kReportPartSize = 1024;
// The string table's text between the entries of a report part, written as the language writes
// a list; " ; " when the table has none.
constexpr int32_t kReportSeparatorText = 7620;
constexpr const char* kReportSeparator = " ; ";
// How long the results wait in the slots before they fly back, unless the player clicks.
constexpr uint32_t kResultWait = 3000;
// A slot is 93 x 95 pixels of the reference: a flight leaves from its centre.
constexpr float kSlotHalfWidth = 0.0908203125f * 0.5f;
constexpr float kSlotHalfHeight = 0.1236979f * 0.5f;
// A flight aims at this far from its destination's corner, on each axis.
constexpr float kLandingOffset = 0.1025390625f * 0.5f;

CCombiManager* Manager()
{
    IInGamePage* hud = GetInGamePage();
    return hud ? hud->GetCombiManager() : nullptr;
}

CGameInterface* GameInterface() { return dynamic_cast<CGameInterface*>(GetInGameInterface()); }

const char* TextOf(int32_t id)
{
    CCore* core = CCore::PeekCore();
    const char* text = core && id != -1 ? core->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

// The text of an object: the localised text of its text id.
std::string ObjectText(const CInventoryObject& object) { return TextOf(GetObjectTextId(object)); }

void ShowTimedText(const std::string& text, int32_t duration, uint32_t colour)
{
    if (CGameInterface* hud = GameInterface())
        hud->DisplayTimedText(text.c_str(), duration, colour);
}

void ShowTimedTextById(int32_t id, int32_t duration, uint32_t colour)
{
    if (IInGamePage* hud = GetInGamePage())
        hud->DisplayTimedTextById(id, duration, colour);
}

// The id shown in the combining area when the manager holds it, else -1 (and the store forgets
// it): an id restored from a save may name a combination that no longer exists.
int32_t ShownId(CCombiManager& combis, int32_t& stored)
{
    if (stored != -1 && !combis.GetPending(stored))
        stored = -1;
    return stored;
}

// Drops a pending combination; the id to show next. The manager's answer for an id that is not
// pending would be 0, itself a real id, so such an id gives -1.
int32_t DropShown(CCombiManager& combis, int32_t id) { return combis.GetPending(id) ? combis.RemovePending(id) : -1; }

CWidget* Lookup(const std::map<int32_t, CWidget*>& map, int32_t key)
{
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

// A widget's top-left corner on the screen, in fractions: its own place inside every group above.
void ScreenCorner(const CWidget* widget, float& x, float& y)
{
    x = widget->m_X;
    y = widget->m_Y;
    for (const CWidgetGroup* parent = widget->m_pParent; parent; parent = parent->m_pParent)
    {
        x = parent->m_X + x * parent->m_W;
        y = parent->m_Y + y * parent->m_H;
    }
}

// A copy of a sprite of the core's item list, showing the frame (when it has it) and stopped;
// null when the core has no sprite of that name (the slot then shows an empty picture).
CSprItem* CopyCoreSprite(const char* sourceName, const char* copyName, int32_t frame)
{
    CCore* core = CCore::PeekCore();
    CSprItem* source = core ? dynamic_cast<CSprItem*>(core->FindItem(sourceName)) : nullptr;
    CSprItem* copy = source ? source->CreateCopy(copyName, source->GetX(), source->GetY()) : nullptr;
    if (!copy)
        return nullptr;
    if (frame >= 0 && frame < copy->GetFrameCount())
        copy->m_nCurrentFrame = frame;
    copy->StopAnim();
    return copy;
}

// The widget shows the item, placed by the default anchor, with the page's script.
void ShowInWidget(CWidget* widget, CSprItem* item, CInterface* page)
{
    if (!item)
        return;
    item->SetScript(page->GetScript());
    item->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    widget->AttachItem(item);
    widget->m_nItemAnchor = ANCHOR_DEFAULT;
    widget->m_bPlaceItem = true;
}

std::string Format(const char* pattern, const std::string& name, int32_t n)
{
    char text[320];
    std::snprintf(text, sizeof text, pattern, name.c_str(), n);
    return text;
}

std::string Format(const char* pattern, int32_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

// "objcmb(name n)" read whole, the name at most 255 characters; false when it does not fit.
bool ReadPlacedSlot(const std::string& name, std::string& object, int32_t& n)
{
    char buffer[256] = {};
    int end = 0;
    if (std::sscanf(name.c_str(), "objcmb(%255s %d)%n", buffer, &n, &end) != 2 || size_t(end) != name.size())
        return false;
    object = buffer;
    return true;
}

const char* ReportSeparator()
{
    const char* separator = TextOf(kReportSeparatorText);
    return *separator ? separator : kReportSeparator;
}

// Appends an entry to a report part, the separator between entries, never past the part's buffer.
void AppendEntry(std::string& part, bool& first, const std::string& entry)
{
    if (!first)
        part += ReportSeparator();
    part += entry;
    first = false;
    if (part.size() > kReportPartSize - 1)
        part.resize(kReportPartSize - 1);
}

void StartPart(std::string& part, int32_t textId)
{
    part = TextOf(textId);
    if (part.size() > kReportPartSize - 1)
        part.resize(kReportPartSize - 1);
}

// The rules that start a voice-over, a comic or a sound, in the order they are looked at.
enum EffectKind
{
    EFFECT_ONCE_VOICE,  // once, then the voice-over
    EFFECT_VOICE,       // the voice-over every time
    EFFECT_COMIC,       // the comic, every time
    EFFECT_SOUND,       // the sound event, every time, no voice-over
    EFFECT_SOUND_VOICE, // the sound event, then the voice-over every time
    EFFECT_SOUND_ONCE,  // the sound event, then once, the voice-over
    EFFECT_GLOBAL_ONCE, // once, then the voice-over only when the global is 1
};

struct CombinationEffect
{
    const char* rules[5];
    EffectKind kind;
    int32_t voiceText;
    const char* speaker;
    const char* argument; // the sound event, the comic or the global
};

const CombinationEffect kEffects[] = {
    {{"Combi042", "Combi043", "Combi046", "Combi047", "Combi049"}, EFFECT_ONCE_VOICE, 2188, "Player", nullptr},
    {{"Combi063"}, EFFECT_SOUND_ONCE, 2190, "Player", "MushroomLowExplosion"},
    {{"Combi016"}, EFFECT_ONCE_VOICE, 2192, "Insecte", nullptr},
    {{"Combi085"}, EFFECT_GLOBAL_ONCE, 2193, "Insecte", "bDejaVenuEn2L"},
    {{"Combi130"}, EFFECT_ONCE_VOICE, 2194, "Insecte", nullptr},
    {{"Combi131", "Combi132", "Combi133", "Combi134"}, EFFECT_COMIC, -1, nullptr, "scp/bds/BD_33.scp"},
    {{"Combi112"}, EFFECT_ONCE_VOICE, 2199, "Insecte", nullptr},
    {{"Combi114"}, EFFECT_ONCE_VOICE, 2200, "Insecte", nullptr},
    {{"Combi116"}, EFFECT_ONCE_VOICE, 2202, "Insecte", nullptr},
    {{"Combi118"}, EFFECT_ONCE_VOICE, 2201, "Insecte", nullptr},
    {{"Combi120"}, EFFECT_ONCE_VOICE, 2198, "Insecte", nullptr},
    {{"Combi201"}, EFFECT_SOUND_VOICE, 2976, "Player", "DestructionBuste"},
    {{"Combi202"}, EFFECT_SOUND, -1, nullptr, "DestructionBuste"},
    {{"Combi203", "Combi204"}, EFFECT_VOICE, 3158, "Player", nullptr},
    {{"Combi070"}, EFFECT_VOICE, 2977, "Player", nullptr},
};

const CombinationEffect* FindEffect(const std::string& ruleId)
{
    for (const CombinationEffect& effect : kEffects)
        for (const char* rule : effect.rules)
            if (rule && ruleId == rule)
                return &effect;
    return nullptr;
}

// Whether the rule's line is spoken once only: its flag, set as the rule is performed, says that
// the line has been heard.
bool HasOnceOnlyLine(const std::string& ruleId)
{
    const CombinationEffect* effect = FindEffect(ruleId);
    return effect && (effect->kind == EFFECT_ONCE_VOICE || effect->kind == EFFECT_SOUND_ONCE ||
                      effect->kind == EFFECT_GLOBAL_ONCE);
}

// The flights to the avatar: these objects change the avatar and never enter the inventory.
bool GoesToAvatar(const std::string& name) { return name == "ConqueDeBelbaab" || name == "Flute"; }
} // namespace

// ---------------------------------------------------------------------------------------------
// Names and excess results

bool IsRealObjectName(const std::string& name) { return name != "NULL"; }

std::string FindExcessResult(int32_t pendingId)
{
    CCombiManager* combis = Manager();
    const CPendingCombi* combi = combis ? combis->GetPending(pendingId) : nullptr;
    if (!combi || !combis->AreAllInputsFilled(pendingId))
        return "";
    for (const CCombiElement& result : combi->m_Record.m_Results)
        if (IsRealObjectName(result.m_Object.m_Name) && CountObject(result.m_Object.m_Name.c_str()) > 2)
            return result.m_Object.m_Name;
    return "";
}

// ---------------------------------------------------------------------------------------------
// Putting objects into the combining area

namespace
{
// Text 2157 with the object that the player holds too often, and the refusal sound.
void RefuseExcess(CAtelierInterface& page, const std::string& object)
{
    ShowTimedText(std::string(TextOf(2157)) + " " + ObjectText(CInventoryObject(object, -1, 0)), 4000, kWhite);
    page.PlayPageSound("AT_MarchePas");
}
} // namespace

bool CAtelierInterface::CombineDraggedWith(CInventoryObject& target, CWidget* targetWidget, const char* emptyName)
{
    CCombiManager* combis = Manager();
    CInventoryStore& store = GetInventory();
    if (!combis || store.m_Carried.IsEmpty() || target.IsEmpty())
        return false;
    const CInventoryObject carried = store.m_Carried;
    int32_t carriedSlot = -1;
    int32_t targetSlot = -1;
    bool placed = false;

    // A shown combination is extended when a copy of it takes both objects.
    const int32_t shown = ShownId(*combis, store.m_nPendingFormula);
    if (shown != -1)
    {
        const int32_t copy = combis->ClonePending(shown);
        if (combis->AddToCombination(copy, carried) >= 0)
        {
            if (combis->AddToCombination(copy, target) >= 0)
            {
                const std::string excess = FindExcessResult(copy);
                combis->RemovePending(copy);
                if (!excess.empty())
                {
                    RefuseExcess(*this, excess);
                    return false;
                }
                carriedSlot = combis->AddToCombination(shown, carried);
                targetSlot = combis->AddToCombination(shown, target);
                placed = true;
            }
            else
            {
                combis->RemoveFromCombination(copy, carried);
                combis->RemovePending(copy);
            }
        }
        else
            combis->RemovePending(copy);
    }

    // Otherwise a new combination of the two; one shown before stays pending.
    if (!placed)
    {
        int32_t id = -1;
        if (!combis->StartCombination(carried, target, id, carriedSlot, targetSlot))
        {
            ShowTimedTextById(91, 2000, kWhite);
            PlayPageSound("AT_MarchePas");
            return false;
        }
        const std::string excess = FindExcessResult(id);
        if (!excess.empty())
        {
            combis->RemovePending(id);
            RefuseExcess(*this, excess);
            return false;
        }
        store.m_nPendingFormula = id;
    }

    // Both fly into their slots: the carried one from the mouse, the target from its widget.
    CCore* core = CCore::PeekCore();
    const float width = iteminput::ScreenWidth(core);
    const float height = core && core->GetScreenHeight() ? core->GetScreenHeight() : 480.0f;
    CSprItem* dragged = store.m_pDragSprite;
    store.m_pDragSprite = nullptr;
    LaunchObject(carried, dragged, float(MouseX) / width, float(MouseY) / height,
                 Lookup(store.m_SlotMap, carriedSlot), false);
    if (targetWidget)
        LaunchObjectFromWidget(target, targetWidget, Lookup(store.m_SlotMap, targetSlot), false);
    else
        LaunchObject(target, nullptr, 0.0f, 0.0f, Lookup(store.m_SlotMap, targetSlot), false);

    ShowTimedText(std::string(TextOf(92)) + "\r\n" + ObjectText(carried) + "\r\n" + ObjectText(target), 2000, kWhite);
    target = CInventoryObject("", -1, 0xFFFFFFFFu);
    if (targetWidget)
    {
        targetWidget->DeleteItem();
        targetWidget->SetHint(-1);
        targetWidget->m_Name = emptyName ? emptyName : "";
    }
    EndDrop();
    m_bReady = false;
    m_nCombiState = 7;
    return true;
}

void CAtelierInterface::OnClickFormulaSlot(CWidget* slot)
{
    CCombiManager* combis = Manager();
    if (!slot || !combis)
        return;
    CInventoryStore& store = GetInventory();
    const int32_t shown = ShownId(*combis, store.m_nPendingFormula);

    if (store.m_Carried.IsEmpty())
    {
        // A placed input is taken back into the drag.
        if (slot->m_Name.compare(0, 6, "objcmb") != 0)
            return;
        std::string object;
        int32_t n = 0;
        if (!ReadPlacedSlot(slot->m_Name, object, n) || n < 0 || n >= kFormulaSlots)
            return;
        CCombiElement element;
        if (!combis->FindInputObject(shown, object, element))
        {
            PlayPageSound("AT_MarchePas");
            return;
        }
        store.m_Carried = element.m_Object;
        slot->m_Name = Format("knowncmb(%s %d)", object, n);
        slot->SetHint(81);
        const CSprItem* picture = dynamic_cast<const CSprItem*>(slot->m_pItem);
        CSprItem* sprite = new CSprItem();
        if (!sprite->Create(element.m_Object.m_Name.c_str(), picture ? picture->GetFile().c_str() : "", -1, 0.0f,
                            0.0f, 800, 600, false))
            sprite->m_Name = element.m_Object.m_Name;
        sprite->m_bVisible = false;
        delete store.m_pDragSprite;
        store.m_pDragSprite = sprite;
        StartDrag();
        combis->RemoveFromCombination(shown, element.m_Object);
        if (!combis->HasFilledInput(shown))
            store.m_nPendingFormula = DropShown(*combis, shown);
        return;
    }

    // The carried object goes into the shown combination when a copy of it takes the object.
    if (shown == -1)
    {
        PlayPageSound("AT_MarchePas");
        return;
    }
    const int32_t copy = combis->ClonePending(shown);
    if (combis->AddToCombination(copy, store.m_Carried) < 0)
    {
        combis->RemovePending(copy);
        ShowTimedTextById(93, 2000, kOpaqueWhite);
        PlayPageSound("AT_MarchePas");
        return;
    }
    const std::string excess = FindExcessResult(copy);
    combis->RemovePending(copy);
    if (!excess.empty())
    {
        RefuseExcess(*this, excess);
        return;
    }
    // Placed at once, without a flight.
    combis->AddToCombination(shown, store.m_Carried);
    delete store.m_pDragSprite;
    EndDrop();
    if (combis->AreAllInputsFilled(shown))
    {
        PerformCombination();
        PlayPageSound("AT_Reussi");
    }
    else
        PlayPageSound("AT_Daccord");
}

// ---------------------------------------------------------------------------------------------
// Drawing the area

void CAtelierInterface::RedrawFormula(bool combining)
{
    CCombiManager* combis = Manager();
    CInventoryStore& store = GetInventory();
    const int32_t id = combis ? ShownId(*combis, combining ? store.m_nPendingFormula : store.m_nPendingDismantling)
                              : -1;

    if (combining && id == -1)
    {
        for (int32_t i = 0; i < kFormulaSlots; ++i)
            if (CWidget* slot = Lookup(store.m_SlotMap, i))
            {
                slot->DeleteItem();
                slot->m_Name = Format("voidcmb(%d)", i);
                slot->SetHint(79);
            }
        return;
    }

    CCombiElement element;
    int32_t previous = COMBI_NO_MORE;
    for (int32_t i = 0; i < kFormulaSlots; ++i)
    {
        const int32_t kind = !combis  ? int32_t(COMBI_NO_MORE)
                             : i == 0 ? combis->FirstElement(id, element)
                                      : combis->NextElement(id, element);
        const bool present = kind != COMBI_NO_MORE;

        // The sign before the element: plus before an input and a later result, equals before
        // the first result.
        if (i >= 1)
            if (CWidget* sign = Lookup(store.m_SignMap, i - 1))
            {
                sign->DeleteItem();
                if (present)
                {
                    const int32_t frame = kind == COMBI_RESULT && previous == COMBI_INPUT ? 1 : 0;
                    ShowInWidget(sign, CopyCoreSprite("SPR_Punct", Format("punc(%d)", i - 1).c_str(), frame), this);
                }
            }
        previous = kind;

        CWidget* slot = Lookup(store.m_SlotMap, i);
        if (!slot)
            continue;
        slot->DeleteItem();
        const std::string& name = element.m_Object.m_Name;
        const bool real = IsRealObjectName(name);
        std::string slotName;
        CSprItem* picture = nullptr;
        int32_t hint = 79;
        if (combining)
        {
            if (present && element.m_nState == COMBI_HIDDEN)
            {
                slotName = Format("unknowncmb(%s %d)", name, i);
                picture = CopyCoreSprite("SPR_Unknown", slotName.c_str(), 0);
                hint = kind == COMBI_RESULT ? 82 : 83;
            }
            else if (present && element.m_nState == COMBI_NAMED && real)
            {
                slotName = Format("knowncmb(%s %d)", name, i);
                picture = CopyCoreSprite("SPR_Unknown", slotName.c_str(), -1);
                hint = 83;
            }
            else if (present && element.m_nState == COMBI_PLACED && real)
            {
                slotName = Format("objcmb(%s %d)", name, i);
                picture = CopyCoreSprite(name.c_str(), slotName.c_str(), -1);
                hint = GetObjectTextId(element.m_Object);
            }
            else
                slotName = Format("voidcmb(%d)", i);
        }
        else
        {
            if (present && element.m_nState == COMBI_HIDDEN)
            {
                slotName = Format("voiddecmb(%d)", i);
                picture = CopyCoreSprite("SPR_Unknown", slotName.c_str(), -1);
            }
            else if (present && element.m_nState == COMBI_NAMED && real)
            {
                slotName = Format("knowndecmb(%s %d)", name, i);
                picture = CopyCoreSprite("SPR_Unknown", slotName.c_str(), -1);
            }
            else if (present && (element.m_nState == COMBI_PLACED || element.m_nState == COMBI_TAKEN) && real)
            {
                slotName = Format("objdecmb(%s %d)", name, i);
                picture = CopyCoreSprite(name.c_str(), slotName.c_str(), -1);
                hint = GetObjectTextId(element.m_Object);
            }
            else
                slotName = Format("voiddecmb(%d)", i);
        }
        slot->m_Name = slotName;
        ShowInWidget(slot, picture, this);
        slot->SetHint(hint);
    }
}

void CAtelierInterface::ClearSigns()
{
    CInventoryStore& store = GetInventory();
    for (int32_t i = 0; i < kSigns; ++i)
        if (CWidget* sign = Lookup(store.m_SignMap, i))
            if (sign->m_pItem)
                sign->DeleteItem();
}

void CAtelierInterface::UpdateCycleButtons()
{
    CWidget* up = m_pRoot ? m_pRoot->FindByName("Up") : nullptr;
    CWidget* down = m_pRoot ? m_pRoot->FindByName("Down") : nullptr;
    CCombiManager* combis = Manager();
    bool upOn = false;
    bool downOn = false;
    if (combis && !combis->m_Pending.empty())
    {
        const int32_t shown = GetInventory().m_nPendingFormula;
        upOn = !combis->IsFirstPending(shown);
        downOn = !combis->IsLastPending(shown);
    }
    for (auto [widget, on] : {std::pair<CWidget*, bool>(up, upOn), std::pair<CWidget*, bool>(down, downOn)})
        if (widget)
        {
            widget->Enable(on);
            if (widget->m_pItem)
                widget->m_pItem->Enable(on);
        }
}

// ---------------------------------------------------------------------------------------------
// The machines

void CAtelierInterface::UpdateCombination()
{
    CCombiManager* combis = Manager();
    CInventoryStore& store = GetInventory();
    const uint32_t now = timeGetTime();
    CCore* core = CCore::PeekCore();
    const bool clicked = core && core->GetClickLatches()[iteminput::LEFT] != 0;
    if (!combis)
        return;
    ShownId(*combis, store.m_nPendingFormula);
    ShownId(*combis, store.m_nPendingDismantling);

    if (store.m_nPendingDismantling != -1)
    {
        switch (m_nDecombiState)
        {
        case 1:
            if (m_DecombiTime && now - *m_DecombiTime <= kResultWait && !clicked)
                break;
            m_DecombiTime.reset();
            m_nDecombiState = 2;
            break;
        case 2: {
            CCombiElement element;
            const int32_t id = store.m_nPendingDismantling;
            int32_t kind = combis->FirstElement(id, element);
            for (int32_t b = 0; b < kFormulaSlots && kind != COMBI_NO_MORE; ++b)
            {
                CWidget* slot = Lookup(store.m_SlotMap, b);
                if (slot)
                {
                    if (kind == COMBI_INPUT && IsRealObjectName(element.m_Object.m_Name))
                        LaunchObjectFromWidget(element.m_Object, slot, ArrivalTop(), true);
                    else
                        slot->DeleteItem();
                    slot->m_Name = Format("voiddecmb(%d)", b);
                    slot->SetHint(79);
                }
                kind = combis->NextElement(id, element);
            }
            ShowTimedText(BuildDismantlingReport(), 4000, kOpaqueWhite);
            ClearSigns();
            m_nDecombiState = 3;
            break;
        }
        case 3:
            if (!m_FlyingObjects.empty())
                break;
            m_bReady = true;
            DropShown(*combis, store.m_nPendingDismantling);
            store.m_nPendingDismantling = -1;
            m_nDecombiState = 0;
            break;
        default:
            RedrawFormula(false);
            if (m_DecombiTime)
                m_nDecombiState = 1;
            break;
        }
        return;
    }

    UpdateCycleButtons();
    switch (m_nCombiState)
    {
    case 1:
        if (m_CombiTime && now - *m_CombiTime <= kResultWait && !clicked)
            break;
        m_CombiTime.reset();
        m_nCombiState = 2;
        break;
    case 2: {
        // The results and the tools leave their slots; the consumed inputs vanish.
        CCombiElement element;
        const int32_t id = store.m_nPendingFormula;
        int32_t kind = combis->FirstElement(id, element);
        for (int32_t i = 0; i < kFormulaSlots && kind != COMBI_NO_MORE; ++i)
        {
            if (CWidget* slot = Lookup(store.m_SlotMap, i))
            {
                const std::string& name = element.m_Object.m_Name;
                if (IsRealObjectName(name) && (kind == COMBI_RESULT || element.m_bTool))
                {
                    if (GoesToAvatar(name))
                        LaunchObjectFromWidget(element.m_Object, slot,
                                               m_pRoot ? m_pRoot->FindByName("Avatar") : nullptr, false);
                    else
                        LaunchObjectFromWidget(element.m_Object, slot, ArrivalTop(), true);
                }
                else
                    slot->DeleteItem();
                slot->m_Name = Format("voidcmb(%d)", i);
                slot->SetHint(79);
            }
            kind = combis->NextElement(id, element);
        }
        ShowTimedText(BuildCombinationReport(), 5000, kOpaqueWhite);
        ClearSigns();
        m_nCombiState = 3;
        break;
    }
    case 3:
        if (!m_FlyingObjects.empty())
            break;
        m_bReady = true;
        store.m_nPendingFormula = DropShown(*combis, store.m_nPendingFormula);
        m_nCombiState = 0;
        break;
    case 4:
        OpenPendingComic();
        m_nCombiState = 5;
        break;
    case 5:
        CheckZoomRule(combis->GetPendingRuleId(store.m_nPendingFormula));
        m_nCombiState = 6;
        break;
    case 6:
        m_CombiTime = now;
        m_nCombiState = 0;
        break;
    case 7:
        if (!m_FlyingObjects.empty())
            break;
        if (combis->AreAllInputsFilled(store.m_nPendingFormula))
        {
            RedrawFormula(true);
            PerformCombination();
            PlayPageSound("AT_Reussi");
        }
        else
        {
            m_bReady = true;
            PlayPageSound("AT_Daccord");
            m_nCombiState = 0;
        }
        break;
    case 8:
        // A scripted line is playing: "EndVoixOff" ends the wait.
        break;
    default:
        RedrawFormula(true);
        if (m_CombiTime)
            m_nCombiState = 1;
        break;
    }
}

CWidget* CAtelierInterface::ArrivalTop() const
{
    return m_pFirstArrivalSlot ? m_pFirstArrivalSlot : Lookup(GetInventory().m_ArrivalSlots, 0);
}

bool CAtelierInterface::IsCombinationUnderWay() const
{
    switch (m_nCombiState)
    {
    case 0:
        return m_CombiTime.has_value();
    case 7:
        // Objects still fly into the formula: a formula they fill is performed as they land.
        return true;
    case 8:
        return false;
    default:
        return true;
    }
}

bool CAtelierInterface::IsBusy() const
{
    return m_nCombiState != 0 || m_nDecombiState != 0 || m_CombiTime.has_value() || m_DecombiTime.has_value();
}

void CAtelierInterface::StartDismantlingTimer()
{
    CInventoryStore& store = GetInventory();
    if (CCombiManager* combis = Manager())
        combis->MarkResultsFilled(store.m_nPendingDismantling);
    m_bReady = false;
    m_DecombiTime = timeGetTime();
}

// ---------------------------------------------------------------------------------------------
// Performing a combination

void CAtelierInterface::PerformCombination()
{
    CCombiManager* combis = Manager();
    if (!combis)
        return;
    const int32_t id = GetInventory().m_nPendingFormula;
    combis->CommitPending(id);
    m_sPendingComic.clear();
    RegisterPerformedCombination();
    m_nCombiState = ApplyCombinationEffects(combis->GetPendingRuleId(id));
    m_bReady = false;
}

void CAtelierInterface::RegisterPerformedCombination()
{
    CCombiManager* combis = Manager();
    CInventoryStore& store = GetInventory();
    const CPendingCombi* combi = combis ? combis->GetPending(store.m_nPendingFormula) : nullptr;
    if (!combi || store.m_PerformedRules.count(combi->m_RuleId))
        return;
    if (AddCombiHistory(combi->m_Record) && store.m_PerformedRules.empty())
        if (CWidget* bricolage = m_pRoot ? m_pRoot->FindByName("Bricolage") : nullptr)
        {
            bricolage->Enable(true);
            if (bricolage->m_pItem)
                bricolage->m_pItem->Enable(true);
        }
    if (!combi->m_Record.m_QIKey.empty())
        if (CGameInterface* hud = GameInterface())
            hud->ChangeQI(combi->m_Record.m_QIKey.c_str());
    store.m_PerformedRules.insert(combi->m_RuleId);
}

int32_t CAtelierInterface::ApplyCombinationEffects(const std::string& ruleId)
{
    const CombinationEffect* effect = FindEffect(ruleId);
    if (!effect)
        return 4;
    // Once: a rule whose flag is set has had its effect.
    auto once = [&]() {
        if (GetAtelierFlag(ruleId.c_str()))
            return false;
        SetAtelierFlag(ruleId.c_str(), 1);
        return true;
    };
    auto voice = [&]() {
        m_nVoiceTextId = effect->voiceText;
        m_sVoiceSpeaker = effect->speaker;
        RedrawFormula(true);
        return 9;
    };
    auto sound = [&]() {
        if (IInGamePage* hud = GetInGamePage())
            hud->SoundEvent(effect->argument, 0);
    };

    switch (effect->kind)
    {
    case EFFECT_ONCE_VOICE:
        return once() ? voice() : 4;
    case EFFECT_VOICE:
        return voice();
    case EFFECT_COMIC:
        m_sPendingComic = effect->argument;
        return 4;
    case EFFECT_SOUND:
        sound();
        return 4;
    case EFFECT_SOUND_VOICE:
        sound();
        return voice();
    case EFFECT_SOUND_ONCE:
        sound();
        return once() ? voice() : 4;
    case EFFECT_GLOBAL_ONCE: {
        float global = 0.0f;
        CScriptFunction::GetGlobalNumber(effect->argument, global);
        if (GetAtelierFlag(ruleId.c_str()) || global != 1.0f)
            return 4;
        SetAtelierFlag(ruleId.c_str(), 1);
        return voice();
    }
    }
    return 4;
}

std::string CAtelierInterface::BuildCombinationReport()
{
    CCombiManager* combis = Manager();
    const int32_t id = GetInventory().m_nPendingFormula;
    std::string results, tools, consumed;
    StartPart(results, 95);
    StartPart(tools, 97);
    StartPart(consumed, 98);
    bool firstResult = true, firstTool = true, firstConsumed = true;
    CCombiElement element;
    int32_t kind = combis ? combis->FirstElement(id, element) : int32_t(COMBI_NO_MORE);
    for (; kind != COMBI_NO_MORE; kind = combis->NextElement(id, element))
    {
        const std::string text = ObjectText(element.m_Object);
        if (kind == COMBI_RESULT)
        {
            if (IsRealObjectName(element.m_Object.m_Name))
                AppendEntry(results, firstResult, text);
        }
        else if (element.m_bTool)
            AppendEntry(tools, firstTool, text);
        else
            AppendEntry(consumed, firstConsumed, text);
    }
    if (firstResult)
        AppendEntry(results, firstResult, TextOf(3790));
    // A part that names nothing (no tool came back, say) is left out rather than shown bare.
    std::string report = std::string(TextOf(94)) + "\r\n" + results + "\r\n";
    if (!firstTool)
        report += tools + "\r\n";
    if (!firstConsumed)
        report += consumed + "\r\n";
    return report;
}

std::string CAtelierInterface::BuildDismantlingReport()
{
    CCombiManager* combis = Manager();
    const int32_t id = GetInventory().m_nPendingDismantling;
    std::string results, inputs;
    StartPart(results, 100);
    StartPart(inputs, 101);
    bool firstResult = true, firstInput = true;
    CCombiElement element;
    int32_t kind = combis ? combis->FirstElement(id, element) : int32_t(COMBI_NO_MORE);
    for (; kind != COMBI_NO_MORE; kind = combis->NextElement(id, element))
    {
        if (kind == COMBI_RESULT)
        {
            if (IsRealObjectName(element.m_Object.m_Name))
                AppendEntry(results, firstResult, ObjectText(element.m_Object));
        }
        else
            AppendEntry(inputs, firstInput, ObjectText(element.m_Object));
    }
    return results + "\r\n" + inputs + "\r\n";
}

void CAtelierInterface::OpenPendingComic()
{
    if (m_sPendingComic.empty())
        return;
    // The game's command dispatcher opens the comics screen on it.
    CScriptFunction::SendCommand("PlayComics", m_sPendingComic.c_str());
}

void CAtelierInterface::CheckZoomRule(const std::string& ruleId)
{
    if (ruleId != "Combi003")
        return;
    m_bReady = true;
    LeaveFor("ZoomLettreChapeau");
    CScriptFunction::StartPuzzle("ZoomLettreChapeau");
}

// ---------------------------------------------------------------------------------------------
// Flights

void CAtelierInterface::LaunchObject(const CInventoryObject& object, CItem* item, float x, float y,
                                     CWidget* destination, bool store)
{
    // An object without a picture still flies, shown by an empty sprite.
    if (!item)
        item = new CSprItem();
    item->m_Name = object.m_Name;
    item->SetPos(x, y);
    item->SetVisible(true);
    m_FlyingObjects.push_back({object, item, destination, store});
}

void CAtelierInterface::LaunchObjectFromWidget(const CInventoryObject& object, CWidget* widget, CWidget* destination,
                                               bool store)
{
    float x = 0.0f;
    float y = 0.0f;
    ScreenCorner(widget, x, y);
    LaunchObject(object, widget->DetachItem(), x + kSlotHalfWidth, y + kSlotHalfHeight, destination, store);
}

bool CAtelierInterface::MoveFlyingObject(FlyingObject& flight, float step)
{
    if (!flight.destination)
        return false;
    float tx = 0.0f;
    float ty = 0.0f;
    ScreenCorner(flight.destination, tx, ty);
    tx += kLandingOffset;
    ty += kLandingOffset;
    const float x = flight.item->GetX();
    const float y = flight.item->GetY();
    const float d = std::sqrt((tx - x) * (tx - x) + (ty - y) * (ty - y));
    if (d <= step)
        return false;
    flight.item->SetPos(x + (tx - x) * step / d, y + (ty - y) * step / d);
    return true;
}

void CAtelierInterface::UpdateFlyingObjects()
{
    const uint32_t now = timeGetTime();
    if (m_FlyingObjects.empty())
    {
        m_LastFlightTime.reset();
        return;
    }
    // One screen unit per second: by the frame rate, or by the time this frame took when the
    // core does not know its rate.
    CCore* core = CCore::PeekCore();
    const float rate = core ? core->GetFrameRate() : 0.0f;
    const float step = rate > 0.0f        ? (60.0f / rate) * 0.016666668f
                       : m_LastFlightTime ? float(now - *m_LastFlightTime) / 1000.0f
                                          : 0.0f;
    m_LastFlightTime = now;

    for (size_t k = 0; k < m_FlyingObjects.size();)
    {
        FlyingObject& flight = m_FlyingObjects[k];
        if (MoveFlyingObject(flight, step))
        {
            ++k;
            continue;
        }
        Land(flight);
        m_FlyingObjects.erase(m_FlyingObjects.begin() + std::ptrdiff_t(k));
    }
}

void CAtelierInterface::Land(FlyingObject& flight)
{
    CCore* core = CCore::PeekCore();
    const std::string& name = flight.object.m_Name;
    if (GoesToAvatar(name) && core)
        core->GetScriptManager()->ActionNotifyScript(GetScript(), name.c_str(), "AvatarUpdate", nullptr, 0);
    if (flight.store)
        AddObjectToInventory(name.c_str(), flight.object.m_nValue);
    delete flight.item;
    flight.item = nullptr;
}

void CAtelierInterface::LandFlyingObjects()
{
    for (FlyingObject& flight : m_FlyingObjects)
        Land(flight);
    m_FlyingObjects.clear();
}

void CAtelierInterface::FinishCombination()
{
    // Objects flying into the formula land now, and a formula they fill is performed.
    if (m_nCombiState == 7)
    {
        LandFlyingObjects();
        UpdateCombination();
    }
    // The voice-over is over, as its end would say ("EndVoixOff"); one that has not begun yet is
    // not spoken at all, and a line spoken once only has then not been heard: its flag is unset
    // again, so that the rule's next performance speaks it.
    if (m_nCombiState == 9)
    {
        StopDialog();
        if (m_nVoiceTextId != -1)
            if (CCombiManager* combis = Manager())
            {
                const std::string ruleId = combis->GetPendingRuleId(GetInventory().m_nPendingFormula);
                if (HasOnceOnlyLine(ruleId))
                    GetInventory().m_Flags.erase(ruleId);
            }
        m_nVoiceTextId = -1;
        m_nCombiState = 4;
    }
    // The rest of the course at once: the wait for the results is over and every object lands
    // where it flies. A step that hands over to another screen (a zoom) ends the hurry there.
    for (int step = 0; step < kFinishSteps && (m_nCombiState != 0 || m_CombiTime) && m_TargetScreen.empty(); ++step)
    {
        if (m_nCombiState == 1)
        {
            m_CombiTime.reset();
            m_nCombiState = 2;
        }
        if (m_nCombiState == 3 || m_nCombiState == 7)
            LandFlyingObjects();
        UpdateCombination();
    }
}

void CAtelierInterface::DrawFlyingObjects()
{
    for (FlyingObject& flight : m_FlyingObjects)
        if (flight.item && flight.item->IsVisible())
            flight.item->Draw();
}

void CAtelierInterface::StoreFlyingObjects()
{
    for (FlyingObject& flight : m_FlyingObjects)
    {
        if (flight.store)
            AddObjectToInventory(flight.object.m_Name.c_str(), flight.object.m_nValue);
        delete flight.item;
    }
    m_FlyingObjects.clear();
}
