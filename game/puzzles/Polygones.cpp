/*
 * Runs the shapes arithmetic panel. The constructor fills four level lists with problems, each
 * storing the operation its diode shows per shape slot and the result computed from its texts.
 * Build creates the shutter, level and operation diode sprites and two overlapping sets of shape
 * buttons, then shows a first problem. A release on a shown shape records the answer; UpdateRules
 * waits with the cursor off, then Judge moves the progress and draws another problem, or, at the
 * end, waits longer and ends the puzzle. The script's commands set the level and swap plain and
 * numbered shapes.
 */
#include "game/puzzles/Polygones.h"

#include "core/Core.h"
#include "core/Log.h"
#include "game/hud/CommandArgs.h"
#include "scene/JpegItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

namespace
{
// The name passed to Succeed when the progress reaches its end.
constexpr const char* SCREEN = "Polygones";
constexpr const char* SHUTTER_FILE = "Spr\\PT_Volet_terre_w04.SPR";
constexpr const char* LEVEL_DIODE_FILE = "Spr\\PT_Diodes_bleues_w04.SPR";
constexpr const char* OP_DIODE_FILE = "Spr\\PT_Diodes_rondes_w04.SPR";
constexpr const char* PLAIN_SHAPES_FILE = "Spr\\PT_Formes_w04.SPR";
constexpr const char* NUMBER_SHAPES_FILE = "Spr\\PT_Formes2_w04.SPR";
// A list of ten always holds another problem: the redraw gives up only on a list without one.
constexpr int32_t MAX_REDRAWS = 1000;

// The diode frame of an operation, within the four of a slot.
int32_t DiodeFrameOf(int32_t op)
{
    // Minus takes the first frame and plus the second, so this order differs from the OP_ values.
    // Divide, and any other value, falls to the fourth.
    switch (op)
    {
    case CPolygonesInterface::OP_MINUS: return 0;
    case CPolygonesInterface::OP_PLUS: return 1;
    case CPolygonesInterface::OP_TIMES: return 2;
    default: return 3;
    }
}

// Releases and deletes a sprite made with new by this page, then clears the pointer so a second
// Release finds nothing to free.
void ReleaseSprite(CSprItem*& sprite)
{
    if (!sprite)
        return;
    sprite->Release();
    delete sprite;
    sprite = nullptr;
}
} // namespace

// The first row (slots 0 to 4) stands for 8, 3, 7, 10, 6 and the second for 9, 11, 5, 4, 12, each
// number from 3 to 12 once.
const int32_t CPolygonesInterface::SLOT_NUMBERS[SLOTS] = {8, 3, 7, 10, 6, 9, 11, 5, 4, 12};

CPolygonesInterface::CPolygonesInterface() : CSpeakingPage(1024, 768)
{
    m_drawsBackdrop = false;
    m_scriptOnClock = true;
    m_borrowsHudFirst = true;
    // Each operand lights the diode of its own number's slot. {"+3", "+6"} shows plus beside the 3
    // (slot 1) and the 6 (slot 4), and its result 9 is slot 5.
    AddProblem(1, {"+3", "+6"});
    AddProblem(1, {"+6", "+4"});
    AddProblem(1, {"+3", "+5"});
    AddProblem(1, {"+4", "+8"});
    AddProblem(1, {"+5", "+4"});
    AddProblem(1, {"+3", "+4", "+5"});
    AddProblem(1, {"+3", "+8"});
    AddProblem(1, {"+3", "+4"});
    AddProblem(1, {"+5", "+6"});
    AddProblem(1, {"+3", "+7"});
    AddProblem(2, {"+8", "+3"});
    AddProblem(2, {"+8", "-5"});
    AddProblem(2, {"+12", "-8"});
    AddProblem(2, {"+10", "-3"});
    AddProblem(2, {"+11", "-8"});
    AddProblem(2, {"+12", "-3", "-5"});
    AddProblem(2, {"+11", "-5", "-3"});
    AddProblem(2, {"+10", "-6"});
    AddProblem(2, {"+11", "-4", "-3"});
    AddProblem(2, {"+6", "-3"});
    AddProblem(3, {"+4", "+7"});
    AddProblem(3, {"+7", "-3"});
    AddProblem(3, {"*3", "*4"});
    AddProblem(3, {"*8", "*5", "/4"});
    AddProblem(3, {"*12", "*3", "/6"});
    AddProblem(3, {"*6", "*8", "/4"});
    AddProblem(3, {"*10", "*3", "/5"});
    AddProblem(3, {"*12", "*3", "/4"});
    AddProblem(3, {"*6", "*4", "/8"});
    AddProblem(3, {"*6", "*5", "/10"});
    AddProblem(4, {"+3", "+7", "+8", "-11"});
    AddProblem(4, {"+12", "+11", "-8", "-3", "-9"});
    AddProblem(4, {"+3", "+4", "+5", "+9", "-11"});
    AddProblem(4, {"+9", "+5", "+10", "+11", "+8", "-12", "-3", "-4", "-6", "-7"});
    AddProblem(4, {"*9", "*4", "*6", "/12", "/3"});
    AddProblem(4, {"*12", "*8", "/4", "/6"});
    AddProblem(4, {"+3", "+11", "+8", "-7", "-9"});
    AddProblem(4, {"*5", "*6", "*4", "/8", "/3"});
    AddProblem(4, {"*8", "*9", "/12"});
    AddProblem(4, {"*4", "*7", "*9", "/12", "/3"});
}

// Qualified so this class's own Release runs and frees the sprites, although the call is made from
// the destructor.
CPolygonesInterface::~CPolygonesInterface() { CPolygonesInterface::Release(); }

// A linear search of SLOT_NUMBERS. An unknown number falls back to slot 0, the 8, both for
// operands and for results.
int32_t CPolygonesInterface::NumberToSlot(int32_t n)
{
    for (int32_t slot = 0; slot < SLOTS; ++slot)
        if (SLOT_NUMBERS[slot] == n)
            return slot;
    return 0;
}

bool CPolygonesInterface::AddProblem(int32_t level, std::initializer_list<const char*> texts)
{
    if (level < 1 || level > LEVELS)
        return false;
    CShapeProblem problem;
    // Kept in 64 bits and brought back to 32 as the game's arithmetic wraps: no text overflows it.
    int64_t result = 0;
    for (const char* text : texts)
    {
        // A null or empty text ends the list; the texts read so far still form the problem.
        if (!text || !*text)
            break;
        // The digits after the sign. The operation goes to the slot of that number, so a number
        // met twice keeps only its last sign.
        const int32_t n = CCommandArgs::Number(text + 1);
        int32_t& op = problem.ops[NumberToSlot(n)];
        switch (text[0])
        {
        case '+':
            op = OP_PLUS;
            result += n;
            break;
        case '-':
            op = OP_MINUS;
            result -= n;
            break;
        case '*':
            // A product starting from 0 starts from 1 instead: {"*3", "*4"} gives 1*3*4 = 12, not
            // 0. This also holds when earlier terms summed to 0.
            if (result == 0)
                result = 1;
            op = OP_TIMES;
            result *= n;
            break;
        case '/':
            if (n == 0)
            {
                LogPrintf("Erreur( CPolygonesInterface \\ AddProblem ) : division par zero !\n");
                return false;
            }
            if (result == 0)
                result = 1;
            op = OP_DIVIDE;
            // Integer division truncating toward zero: {"*8", "*5", "/4"} gives 8, 40, then 10,
            // whose slot is 3.
            result /= n;
            break;
        default:
            break;
        }
        // Only the low 32 bits are kept, as a signed value, after every step, so each later
        // operation starts from the wrapped result.
        result = int64_t(int32_t(uint32_t(uint64_t(result))));
    }
    problem.result = int32_t(result);
    m_problems[level - 1].push_back(problem);
    return true;
}

const std::vector<CShapeProblem>& CPolygonesInterface::ProblemsFor(int32_t level) const
{
    // Level 1, 0, a negative level and any level above 4 all read the first list, for NewProblem
    // and GetProblem alike.
    return level >= 2 && level <= LEVELS ? m_problems[level - 1] : m_problems[0];
}

const CShapeProblem* CPolygonesInterface::GetProblem() const
{
    const std::vector<CShapeProblem>& list = ProblemsFor(m_level);
    // An index outside the list, after SetProblem or on an empty list, gives null rather than an
    // entry.
    return m_problem >= 0 && size_t(m_problem) < list.size() ? &list[size_t(m_problem)] : nullptr;
}

void CPolygonesInterface::NewProblem()
{
    // Draws with GetRandom until the index differs from the current one, at most MAX_REDRAWS
    // times.
    const int32_t count = int32_t(ProblemsFor(m_level).size());
    int32_t r = m_problem;
    for (int32_t draws = 0; draws < MAX_REDRAWS && r == m_problem; ++draws)
        r = GetRandom(count);
    // If every draw matched, the next index is taken, wrapping to 0 at the end of the list.
    if (r == m_problem && count > 0)
        r = (m_problem + 1) % count;
    m_problem = r;
    // The diodes follow the new problem at once.
    ShowDiodes();
}

void CPolygonesInterface::SetProblem(int32_t index)
{
    m_problem = index;
    ShowDiodes();
}

void CPolygonesInterface::ShowDiodes()
{
    const CShapeProblem* problem = GetProblem();
    for (int32_t slot = 0; slot < SLOTS; ++slot)
    {
        // A diode whose allocation failed is skipped.
        CSprItem* diode = m_opDiodes[slot];
        if (!diode)
            continue;
        const int32_t op = problem ? problem->ops[slot] : OP_NONE;
        // Values outside plus to divide, OP_NONE included, hide the diode. A lit diode takes frame
        // 4*slot plus its operation frame, so plus in slot 1 shows frame 5.
        const bool lit = op >= OP_PLUS && op <= OP_DIVIDE;
        diode->SetVisible(lit);
        if (lit)
            SetFrame(diode, 4 * slot + DiodeFrameOf(op));
    }
}

// The shutter's frame is the progress itself, from 0 to PROGRESS_END.
void CPolygonesInterface::ShowProgress() { SetFrame(m_shutter, m_progress); }

CSprItem* CPolygonesInterface::NewSprite(const char* name, const char* file, int32_t frame)
{
    // With nothrow a failed allocation gives null, which the loops over the sprites skip.
    auto* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return nullptr;
    sprite->Create(name, file, -1, 0.0f, 0.0f, 1024, 768, false);
    SetFrame(sprite, frame);
    sprite->SetVisible(true);
    return sprite;
}

void CPolygonesInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    char name[32];
    // The shutter starts at the frame of the current progress.
    m_shutter = NewSprite("SPRVoletTerre", SHUTTER_FILE, m_progress);
    for (int32_t n = 0; n < LEVELS; ++n)
    {
        std::snprintf(name, sizeof name, "SPRNiveau%d", n + 1);
        // Level diode n takes frame n. All four start shown until SetLevel hides those above the
        // level.
        m_levelDiodes[n] = NewSprite(name, LEVEL_DIODE_FILE, n);
    }
    for (int32_t slot = 0; slot < SLOTS; ++slot)
    {
        std::snprintf(name, sizeof name, "SPRVoyant%d", slot);
        // Operation diode frames come in groups of four per slot, and 4*slot is the slot's first.
        // ShowDiodes sets the right one when Build ends.
        m_opDiodes[slot] = NewSprite(name, OP_DIODE_FILE, 4 * slot);
    }
    char widget[32];
    for (int32_t slot = 0; slot < SLOTS; ++slot)
    {
        // Five columns 58 pixels apart from x 376, rows at y 115 and 220, each shape 52 x 60: slot
        // 7 sits at 376 + 58*2 = 492, y 220.
        const float x = float(376 + 58 * (slot % 5)) / 1024.0f;
        const float y = float(slot < 5 ? 115 : 220) / 768.0f;
        const float w = 52.0f / 1024.0f, h = 60.0f / 768.0f;
        std::snprintf(widget, sizeof widget, "WForme1%d", slot);
        std::snprintf(name, sizeof name, "SPRForme1%d", slot);
        m_plainShapes[slot] = AddControl(widget, x, y, w, h, name, PLAIN_SHAPES_FILE);
        SetFrame(m_plainShapes[slot], 2 * slot);
        std::snprintf(widget, sizeof widget, "WForme2%d", slot);
        std::snprintf(name, sizeof name, "SPRForme2%d", slot);
        // The numbered shape lies exactly over the plain one and starts hidden and disabled, so
        // only one of the two takes the mouse.
        m_numberShapes[slot] = AddControl(widget, x, y, w, h, name, NUMBER_SHAPES_FILE);
        SetFrame(m_numberShapes[slot], 2 * slot);
        if (m_numberShapes[slot])
        {
            m_numberShapes[slot]->Enable(false);
            m_numberShapes[slot]->SetVisible(false);
        }
        // m_shapes holds the set on show, the one SlotOf searches.
        m_shapes[slot] = m_plainShapes[slot];
    }
    // Lights the diodes of a first problem from the current level's list.
    NewProblem();
}

template <class F> void CPolygonesInterface::ForEachSprite(F f)
{
    // Shutter first, then the level diodes, then the operation diodes. Draw, the refresh steps,
    // UpdateRules and FindOwnItem all go through them in this order.
    f(m_shutter);
    for (CSprItem*& diode : m_levelDiodes)
        f(diode);
    for (CSprItem*& diode : m_opDiodes)
        f(diode);
}

void CPolygonesInterface::Release()
{
    // The base release runs first. The shape pointers are only cleared, while the sprites, made
    // with new here, are deleted.
    CPuzzlePage::Release();
    ForEachSprite([](CSprItem*& sprite) { ReleaseSprite(sprite); });
    for (int32_t slot = 0; slot < SLOTS; ++slot)
        m_shapes[slot] = m_plainShapes[slot] = m_numberShapes[slot] = nullptr;
}

void CPolygonesInterface::Draw()
{
    // The page's sprites are drawn over the base page's items.
    CPuzzlePage::Draw();
    ForEachSprite([](CSprItem*& sprite) {
        if (sprite)
            sprite->Draw();
    });
}

void CPolygonesInterface::PreRefreshItems()
{
    // Passes the refresh steps on to the page's own sprites, which the base page does not hold.
    ForEachSprite([](CSprItem*& sprite) {
        if (sprite)
            sprite->PreRefresh();
    });
}

void CPolygonesInterface::RefreshItems()
{
    ForEachSprite([](CSprItem*& sprite) {
        if (sprite)
            sprite->Refresh();
    });
}

void CPolygonesInterface::UseNumberedShapes(bool numbered)
{
    for (int32_t slot = 0; slot < SLOTS; ++slot)
    {
        // In each slot one set is enabled and shown and the other disabled and hidden. m_shapes
        // then points at the shown set, so only its buttons are answered.
        CWidget* shown = numbered ? m_numberShapes[slot] : m_plainShapes[slot];
        CWidget* hidden = numbered ? m_plainShapes[slot] : m_numberShapes[slot];
        if (shown)
        {
            shown->Enable(true);
            shown->SetVisible(true);
        }
        if (hidden)
        {
            hidden->Enable(false);
            hidden->SetVisible(false);
        }
        m_shapes[slot] = shown;
    }
}

void CPolygonesInterface::OnCommand(const char* name, const char* arguments)
{
    if (strcasecmp(name, "SetLevel") == 0)
    {
        // The level is taken from the arguments as given. Values outside 1 to 4 are kept but read
        // level 1's list, and a level of 0 or below makes wrong answers free.
        m_level = CCommandArgs::Number(arguments);
        for (int32_t n = 0; n < LEVELS; ++n)
            if (m_levelDiodes[n])
                m_levelDiodes[n]->SetVisible(n == 0 || m_level >= n + 1);
        // A new problem from the new level's list is drawn at once.
        NewProblem();
    }
    else if (strcasecmp(name, "DisplayNumbers") == 0)
        UseNumberedShapes(arguments && std::strcmp(arguments, "1") == 0);
    else
        CSpeakingPage::OnCommand(name, arguments);
}

int32_t CPolygonesInterface::SlotOf(const CWidget* widget) const
{
    // Only the shown set is searched, so events from a hidden shape give -1 and are ignored.
    for (int32_t slot = 0; widget && slot < SLOTS; ++slot)
        if (m_shapes[slot] == widget)
            return slot;
    return -1;
}

void CPolygonesInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    const int32_t slot = SlotOf(widget);
    if (slot < 0)
        return;
    switch (code)
    {
    case WIDGET_ENTER:
        m_cursorShape = PUZZLE_CURSOR_ACTIVE;
        break;
    case WIDGET_LEAVE:
        m_cursorShape = PUZZLE_CURSOR_NORMAL;
        // Leaving restores the up frame, so a press dragged off the shape does not stay drawn
        // down.
        SetFrame(widget, 2 * slot);
        break;
    case WIDGET_CLIC:
        // Only argument 1 counts as a press or a release.
        if (argument != 1)
            break;
        SoundEvent("P_PT_Touche");
        SetFrame(widget, 2 * slot + 1);
        break;
    case WIDGET_RELEASE:
        if (argument != 1)
            break;
        SetFrame(widget, 2 * slot);
        // The release, not the press, gives the answer. Clearing m_waitStart restarts the wait, so
        // a second release during the wait replaces the answer and waits afresh.
        m_answerPending = true;
        m_answer = slot;
        m_waitStart = 0;
        break;
    default:
        break;
    }
}

void CPolygonesInterface::UpdateRules(int32_t time)
{
    const uint32_t now = uint32_t(time);
    ForEachSprite([time](CSprItem*& sprite) {
        if (sprite)
            sprite->Update(time);
    });
    // The end of the puzzle takes precedence over a pending answer and uses the longer wait.
    if (m_progress == PROGRESS_END || m_answerPending)
    {
        const uint32_t wait = m_progress == PROGRESS_END ? uint32_t(END_WAIT) : uint32_t(ANSWER_WAIT);
        // Zero marks a wait not yet begun: this pass records the time and holds the cursor off.
        if (m_waitStart == 0)
        {
            m_waitStart = now;
            HoldCursorOff();
            return;
        }
        // The unsigned difference still measures correctly when the clock wraps.
        if (now - m_waitStart < wait)
            return;
        m_waitStart = 0;
        ReleaseCursor();
        if (m_progress == PROGRESS_END)
        {
            Succeed(SCREEN);
            return;
        }
        // The flag clears before Judge so the next release can start a new wait.
        m_answerPending = false;
        Judge();
    }
}

void CPolygonesInterface::Judge()
{
    const CShapeProblem* problem = GetProblem();
    // The answer is right when its slot is the result's slot. A result outside 3 to 12 maps to
    // slot 0, the 8.
    if (problem && NumberToSlot(problem->result) == m_answer)
    {
        if (m_progress < PROGRESS_END)
        {
            ++m_progress;
            ShowProgress();
            SoundEvent("P_PT_BonneReponse");
        }
        // At the end no new problem is drawn. UpdateRules then waits END_WAIT and ends the puzzle.
        if (m_progress < PROGRESS_END)
            NewProblem();
        return;
    }
    // A level below 0 costs nothing.
    const int32_t cost = m_level > 0 ? m_level : 0;
    // Progress drops by the level but not below 0: progress 3 becomes 1 at level 2 and 0 at level
    // 4.
    m_progress = cost >= m_progress ? 0 : m_progress - cost;
    ShowProgress();
    SoundEvent("P_PT_MauvaiseReponse");
    // A wrong answer always brings another problem.
    NewProblem();
}

CItem* CPolygonesInterface::FindOwnItem(const char* name) const
{
    // The base page's items are searched before the page's own sprites.
    if (CItem* item = CPuzzlePage::FindOwnItem(name))
        return item;
    CItem* found = nullptr;
    // The const_cast is needed because ForEachSprite is not const. The first sprite whose name
    // equals name wins, and a null name matches none.
    const_cast<CPolygonesInterface*>(this)->ForEachSprite([&](CSprItem*& sprite) {
        if (!found && sprite && name && sprite->m_Name == name)
            found = sprite;
    });
    return found;
}
