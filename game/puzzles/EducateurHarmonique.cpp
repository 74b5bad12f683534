/*
 * Runs the harmonic educator. Build places the cancel button, two sixteen-key control grids, seven
 * sprites and sixteen note sounds, draws the first hidden order and reads the level global.
 * Presses travel from OnControl to KeyStep, then to ClickLunarKey or ClickIdeogramKey; these
 * change each key's state (idle, lit, solved) and the error and pair counts, and may call Succeed
 * or Fail. UpdateRules ends the timed pauses, and Draw turns key states into sheet frames. The
 * timestamps m_highlightStart and m_resultStart double as flags: while either is nonzero, key
 * presses are ignored.
 */
#include "game/puzzles/EducateurHarmonique.h"

#include "core/Core.h"
#include "core/Log.h"
#include "game/puzzles/PuzzleTrace.h"
#include "platform/system/Random.h"
#include "scene/JpegItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/SprFile.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <strings.h>

namespace
{
constexpr const char* SCREEN = "EducateurHarmonique";
constexpr const char* LEVEL_GLOBAL = "nEducateurHarmoniqueLevel";
constexpr const char* NO_IDEOGRAM = "-1 255 255 255 0";
constexpr const char* CANCEL_TEXT = "2720 255 255 255 0";
constexpr const char* FAILED_TEXT = "3924 255 255 255 0";
// The question asked on leaving once a pair was found: "MsgBox" text, button 1, unused, button 3.
constexpr const char* LEAVE_QUESTION = "674 675 -1 676";

// Indexed by note number, as is NOTE_NAMES below; each name is the sound id that Build creates
// from the file at the same index and that Release destroys.
constexpr const char* NOTE_FILES[CEducateurHarmoniqueInterface::KEYS] = {
    "WAV/P_EH_1A.wav", "WAV/P_EH_1B.wav", "WAV/P_EH_1C.wav", "WAV/P_EH_1D.wav", "WAV/P_EH_2A.wav", "WAV/P_EH_2B.wav",
    "WAV/P_EH_2C.wav", "WAV/P_EH_2D.wav", "WAV/P_EH_3A.wav", "WAV/P_EH_3B.wav", "WAV/P_EH_3C.wav", "WAV/P_EH_3D.wav",
    "WAV/P_EH_4A.wav", "WAV/P_EH_4B.wav", "WAV/P_EH_4C.wav", "WAV/P_EH_4D.wav"};
constexpr const char* NOTE_NAMES[CEducateurHarmoniqueInterface::KEYS] = {
    "eh0", "eh1", "eh2", "eh3", "eh4", "eh5", "eh6", "eh7", "eh8", "eh9", "eh10", "eh11", "eh12", "eh13", "eh14", "eh15"};

// Page coordinates are fractions of a 1024×768 layout: X(186) is about 0.182 of the width.
constexpr float X(float pixels) { return pixels / 1024.0f; }
constexpr float Y(float pixels) { return pixels / 768.0f; }

// A script number as an integer, truncated; values beyond 32 bits stop at its ends, NaN is 0.
int32_t Truncate(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483647 is not exact as a float and rounds up to 2147483648, so this test catches every
    // value the cast below could not hold.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    return int32_t(value);
}
} // namespace

const int32_t CEducateurHarmoniqueInterface::KEY_IDEOGRAMS[KEYS] = {1, 6, 3, 12, 8, 13, 4, 10, 0, 2, 14, 9, 11, 15, 7, 5};

// The award's level is what the global becomes, and its qi is what the HUD gains. At level 0, 20
// errors is not above 30 but is at least 18, so the award is {2, 10}; with one error it is {4,
// 40}. Any other level, 4 and up or negative, keeps itself and gives no QI.
CEducateurHarmoniqueInterface::Award CEducateurHarmoniqueInterface::AwardFor(int32_t level, int32_t errors)
{
    switch (level)
    {
    case 0:
        if (errors > 30)
            return {1, 0};
        if (errors >= 18)
            return {2, 10};
        if (errors >= 2)
            return {3, 20};
        return {4, 40};
    case 1:
        if (errors > 17)
            return {2, 10};
        if (errors >= 2)
            return {3, 20};
        return {4, 30};
    case 2:
        return errors > 1 ? Award{3, 10} : Award{4, 30};
    case 3: return {4, 20};
    default: return {level, 0};
    }
}

int32_t CEducateurHarmoniqueInterface::ErrorLimit(int32_t level)
{
    switch (level)
    {
    // Level 0 never fails. Levels 1 and 2 fail on the 31st and 16th error. Every other level (3
    // and 4 as the page uses them) fails on the first, since the check is errors above the limit.
    case 0: return -1;
    case 1: return 30;
    case 2: return 15;
    default: return 0;
    }
}

int32_t CEducateurHarmoniqueInterface::GaugeStep(int32_t level)
{
    switch (level)
    {
    // Level 0 draws no gauge. Level 2 with 5 errors puts the clip edge at GAUGE_LEFT 399 plus 80,
    // pixel 479.
    case 0: return 0;
    case 1: return 8;
    case 2: return 16;
    default: return 254;
    }
}

const char* CEducateurHarmoniqueInterface::NoteName(int32_t note) { return ValidKey(note) ? NOTE_NAMES[note] : ""; }

CEducateurHarmoniqueInterface::CEducateurHarmoniqueInterface() : CSpeakingPage(1024, 768) { m_scriptOnClock = true; }

// Release nulls each sprite it frees and clears m_soundsMade, so a second run frees none of them
// again.
CEducateurHarmoniqueInterface::~CEducateurHarmoniqueInterface() { CEducateurHarmoniqueInterface::Release(); }

int32_t CEducateurHarmoniqueInterface::GetUsedLevel() const
{
    // Clamps to 0..4: a global of 7 is used as 4, and -2 as 0.
    return m_level < 0 ? 0 : (m_level > MAX_LEVEL ? MAX_LEVEL : m_level);
}

CSprItem* CEducateurHarmoniqueInterface::NewSprite(const char* name, const char* file)
{
    // Each sprite spans the whole 1024×768 page from the origin. A failed allocation returns null,
    // which every user of these pointers tests.
    auto* sprite = new (std::nothrow) CSprItem();
    if (sprite)
        sprite->Create(name, file, -1, 0.0f, 0.0f, 1024, 768, false);
    return sprite;
}

void CEducateurHarmoniqueInterface::Build()
{
    if (m_background)
        m_background->SetVisible(true);
    m_cancelWidget = AddControl("CANCEL", X(186), Y(502), X(58), Y(63), "SPR_CANCEL", "Spr\\SV_bouton_valider.SPR");
    m_lunarKeyboard = NewSprite("SPR_CLAVIER_LUNAIRES", "Spr\\SV_boutons_lunaires.SPR");
    m_ideogramKeyboard = NewSprite("SPR_CLAVIER_IDEOGRAMMES", "Spr\\SV_boutons_ideogrammes.SPR");
    char name[32];
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
        {
            // Keys are numbered across each row: column c, row r is key c + 4r. So c = 2, r = 1 is
            // key 6, at x 378 on the lunar pad and x 676 on the ideogram pad, y 193.
            const int32_t k = c + 4 * r;
            const float y = Y(float(131 + 62 * r));
            std::snprintf(name, sizeof name, "LUNAIRE(%d)", k);
            m_lunarKeys[k] = AddControl(name, X(float(266 + 56 * c)), y, X(48), Y(43), nullptr, nullptr);
            std::snprintf(name, sizeof name, "IDEO(%d)", k);
            m_ideogramKeys[k] = AddControl(name, X(float(564 + 56 * c)), y, X(48), Y(43), nullptr, nullptr);
        }
    m_errorGauge = NewSprite("SPR_ERROR", "Spr\\SV_barre_etat.SPR");
    // Keeps the sheet's clip edge as loaded, before Draw starts moving it with the error count.
    if (m_errorGauge && m_errorGauge->m_pSprite)
        m_gaugeClipRight = m_errorGauge->m_pSprite->m_nClipRight;
    m_whiteDiode = NewSprite("SPR_DIODE_BLANCHE", "Spr\\SV_diode_blanche.SPR");
    m_blueDiode = NewSprite("SPR_DIODE_BLEUE", "Spr\\SV_diode_bleue.SPR");
    m_redDiode = NewSprite("SPR_DIODE_ROUGE", "Spr\\SV_diode_rouge.SPR");
    m_greenDiode = NewSprite("SPR_DIODE_VERTE", "Spr\\SV_diode_verte.SPR");
    // The first hidden order is drawn here, so the keys are playable before any cancel press.
    NewAttempt();
    float level = 0.0f;
    CScriptFunction::GetGlobalNumber(LEVEL_GLOBAL, level);
    // m_level keeps the global as read, in range or not; only GetUsedLevel clamps it, while
    // AwardFor sees it raw.
    m_level = Truncate(level);
    if (CSoundManagerEx* sounds = GetSoundManager())
    {
        for (int32_t n = 0; n < KEYS; ++n)
            sounds->CreateSound(NOTE_NAMES[n], NOTE_FILES[n], 0, false, true);
        // Set only when the manager existed, so Release destroys only sounds that were made.
        m_soundsMade = true;
    }
}

template <class F> void CEducateurHarmoniqueInterface::ForEachSprite(F f)
{
    // Each member is handed over by reference so a callback can null it. The cancel and key
    // widgets are not in this list; they come from AddControl.
    for (CSprItem** sprite : {&m_lunarKeyboard, &m_ideogramKeyboard, &m_errorGauge, &m_whiteDiode, &m_blueDiode,
                              &m_redDiode, &m_greenDiode})
        f(*sprite);
}

void CEducateurHarmoniqueInterface::Release()
{
    if (m_soundsMade)
    {
        if (CSoundManagerEx* sounds = GetSoundManager())
            for (const char* note : NOTE_NAMES)
                sounds->DestroySound(note);
        m_soundsMade = false;
    }
    // The clip limit is the sheet's own: the gauge's errors do not outlive the page.
    if (m_errorGauge && m_errorGauge->m_pSprite)
        m_errorGauge->m_pSprite->m_nClipRight = m_gaugeClipRight;
    // Each sprite is released, deleted and nulled, so a later Release or Draw finds nothing.
    ForEachSprite([](CSprItem*& sprite) {
        if (!sprite)
            return;
        sprite->Release();
        delete sprite;
        sprite = nullptr;
    });
    // After the base Release, the widget pointers are cleared, so LunarKeyOf, IdeogramKeyOf and
    // KeyStep match none of them.
    CPuzzlePage::Release();
    m_cancelWidget = nullptr;
    for (int32_t k = 0; k < KEYS; ++k)
        m_lunarKeys[k] = m_ideogramKeys[k] = nullptr;
}

void CEducateurHarmoniqueInterface::PreRefreshItems()
{
    ForEachSprite([](CSprItem*& sprite) {
        if (sprite)
            sprite->PreRefresh();
    });
}

void CEducateurHarmoniqueInterface::RefreshItems()
{
    ForEachSprite([](CSprItem*& sprite) {
        if (sprite)
            sprite->Refresh();
    });
}

void CEducateurHarmoniqueInterface::NewAttempt()
{
    // Resets only the attempt: the level, m_pairFoundOnce and any running pause stay as they are.
    m_errors = 0;
    m_pairsFound = 0;
    m_whiteDiodeFrame = 0;
    m_armedLunarKey = -1;
    for (int32_t k = 0; k < KEYS; ++k)
    {
        m_lunarStates[k] = m_ideogramStates[k] = KEY_IDLE;
        m_hiddenMap[k] = k;
    }
    // Every swap partner j lies below i, so each step splices key i into one growing cycle. The
    // order therefore ends as a single cycle through all sixteen keys, and no lunar key k ever
    // hides note k. The mask keeps the random value non-negative.
    for (int32_t i = 1; i < KEYS; ++i)
    {
        const int32_t j = (CrtRand() & 0x7FFF) % i;
        const int32_t swap = m_hiddenMap[i];
        m_hiddenMap[i] = m_hiddenMap[j];
        m_hiddenMap[j] = swap;
    }
}

void CEducateurHarmoniqueInterface::PlayNote(int32_t note)
{
    // An invalid note plays nothing; a valid one is traced by name before it plays.
    if (!ValidKey(note))
        return;
    TraceSound(NOTE_NAMES[note]);
    if (CSoundManagerEx* sounds = GetSoundManager())
        sounds->PlaySound(NOTE_NAMES[note], 0, false);
}

int32_t CEducateurHarmoniqueInterface::LunarKeyOf(const CWidget* widget) const
{
    // A null widget matches no key; -1 means the widget is not a key of this pad.
    for (int32_t k = 0; widget && k < KEYS; ++k)
        if (m_lunarKeys[k] == widget)
            return k;
    return -1;
}

int32_t CEducateurHarmoniqueInterface::IdeogramKeyOf(const CWidget* widget) const
{
    for (int32_t k = 0; widget && k < KEYS; ++k)
        if (m_ideogramKeys[k] == widget)
            return k;
    return -1;
}

void CEducateurHarmoniqueInterface::OnControl(CWidget* widget, int32_t code, uintptr_t argument)
{
    const int32_t lunar = LunarKeyOf(widget), ideogram = IdeogramKeyOf(widget);
    const bool isKey = lunar >= 0 || ideogram >= 0 || widget == m_cancelWidget;
    switch (code)
    {
    case WIDGET_ENTER:
    {
        KeyStep(widget, code);
        // The active cursor shows only over the cancel button and idle keys. Lit and solved keys
        // keep the current shape on entry, and leaving any key or the cancel button sets it back
        // to normal.
        if (widget == m_cancelWidget || (ideogram >= 0 && m_ideogramStates[ideogram] == KEY_IDLE) ||
            (lunar >= 0 && m_lunarStates[lunar] == KEY_IDLE))
            m_cursorShape = PUZZLE_CURSOR_ACTIVE;
        // Entering an ideogram key sends its ideogram from KEY_IDEOGRAMS as the first number of
        // the command; any other widget sends -1 there to hide it.
        if (ideogram >= 0)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%d 255 255 255 0", KEY_IDEOGRAMS[ideogram]);
            HudCommand("DisplayIdeogram", text);
        }
        else
            HudCommand("DisplayIdeogram", NO_IDEOGRAM);
        if (widget == m_cancelWidget)
            HudCommand("DisplayText", CANCEL_TEXT);
        break;
    }
    case WIDGET_LEAVE:
        KeyStep(widget, code);
        if (isKey)
            m_cursorShape = PUZZLE_CURSOR_NORMAL;
        HudCommand("DisplayIdeogram", NO_IDEOGRAM);
        HudCommand("ClearText", "");
        break;
    case WIDGET_CLIC:
    case WIDGET_RELEASE:
        // Only presses and releases with argument 1 reach KeyStep. A release only resets the
        // cancel frame, since keys act on the press.
        if (argument == 1)
            KeyStep(widget, code);
        break;
    default:
        break;
    }
}

void CEducateurHarmoniqueInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Once a pair was found, leaving asks first; the scripts answer "StopEducateurHarmoniquePuzzle".
    if (m_pairFoundOnce && code == WIDGET_RELEASE && argument == 1 && IsHudPart(widget, "BackToGame"))
    {
        CCore::GetCore()->SendCommand("MsgBox", LEAVE_QUESTION);
        return;
    }
    CPuzzlePage::OnEvent(widget, code, argument);
}

void CEducateurHarmoniqueInterface::KeyStep(CWidget* widget, int32_t code)
{
    if (!widget)
        return;
    // Any code but a press, or a press during a result pause, puts the cancel button back to frame
    // 0; entering and leaving reach here from OnControl.
    if (widget == m_cancelWidget)
    {
        if (code == WIDGET_CLIC && m_resultStart == 0)
        {
            SetFrame(widget, 1);
            SoundEvent("P_ButtonClick");
            // Cancel restarts the attempt even during a highlight pause; that pause still ends on
            // its own clock.
            NewAttempt();
        }
        else
            SetFrame(widget, 0);
        return;
    }
    // Keys act on the press only, and not while a highlight pause or a result pause runs.
    if (code != WIDGET_CLIC || m_highlightStart != 0 || m_resultStart != 0)
        return;
    if (const int32_t lunar = LunarKeyOf(widget); lunar >= 0)
        ClickLunarKey(lunar);
    else if (const int32_t ideogram = IdeogramKeyOf(widget); ideogram >= 0)
        ClickIdeogramKey(ideogram);
}

void CEducateurHarmoniqueInterface::ClickLunarKey(int32_t k)
{
    // Pressing the armed key again, or a solved one, does nothing.
    if (k == m_armedLunarKey || m_lunarStates[k] == KEY_SOLVED)
        return;
    // When switching from a lit armed key, the old key goes idle at once. A highlight pause then
    // starts that dims nothing more but holds off presses for HIGHLIGHT_TIME.
    if (m_armedLunarKey != -1 && m_lunarStates[m_armedLunarKey] == KEY_LIT)
    {
        m_lunarStates[m_armedLunarKey] = KEY_IDLE;
        m_highlightStart = m_lastTime;
    }
    m_armedLunarKey = k;
    if (m_lunarStates[k] == KEY_IDLE)
    {
        // The white diode shows frame 1 while a lunar key waits for its ideogram; an ideogram
        // press returns it to 0.
        m_whiteDiodeFrame = 1;
        m_lunarStates[k] = KEY_LIT;
        PlayNote(m_hiddenMap[k]);
    }
}

void CEducateurHarmoniqueInterface::ClickIdeogramKey(int32_t k)
{
    // Only an idle ideogram key counts; pressing a lit or solved one skips to the end checks
    // below.
    if (m_ideogramStates[k] == KEY_IDLE)
    {
        m_whiteDiodeFrame = 0;
        m_ideogramStates[k] = KEY_LIT;
        PlayNote(k);
        const int32_t armed = m_armedLunarKey;
        // Right pair: ideogram k is the armed lunar key's hidden note, and both keys stay solved
        // for the rest of the attempt.
        if (armed != -1 && k == m_hiddenMap[armed])
        {
            m_ideogramStates[k] = KEY_SOLVED;
            m_lunarStates[armed] = KEY_SOLVED;
            ++m_pairsFound;
            m_pairFoundOnce = true;
        }
        else if (armed != -1)
        {
            m_litLunarKey = armed;
            m_litIdeogramKey = k;
            m_highlightStart = m_lastTime;
            ++m_errors;
        }
        else
        {
            m_litIdeogramKey = k;
            m_highlightStart = m_lastTime;
        }
        m_armedLunarKey = -1;
    }
    // Checked after every ideogram press. A press changes at most one of the two counts, so at
    // most one outcome can fire; at level 2 the 16th error fails.
    const int32_t limit = ErrorLimit(GetUsedLevel());
    if (limit >= 0 && m_errors > limit)
        Fail();
    else if (m_pairsFound == KEYS)
        Succeed();
}

// Sends EndPuzzle at once, but the page itself stops only after SUCCESS_TIME, in UpdateRules.
void CEducateurHarmoniqueInterface::Succeed()
{
    m_succeeded = true;
    m_failed = false;
    m_resultStart = m_lastTime;
    CCore* core = CCore::GetCore();
    if (CScene* scene = core->PeekCurScene())
    {
        if (CScriptManager* scripts = core->GetScriptManager())
            scripts->ActionNotifyScript(scene->GetScript(), SCREEN, "EndPuzzle", nullptr, 1);
    }
    else
        LogPrintf("Erreur( CPuzzle \\ EndPuzzle ) : pas de scène courante pour %s !\n", SCREEN);
    HoldCursorOff();
    // The award uses m_level raw, so a global above 4 reaches AwardFor's default and is written
    // back unchanged with no QI. The errors are read before they are cleared, and clearing them
    // empties the gauge during the success pause.
    const Award award = AwardFor(m_level, m_errors);
    if (award.qi > 0 && m_hud)
        m_hud->AddQI(award.qi);
    CScriptFunction::SetGlobalNumber(LEVEL_GLOBAL, float(award.level));
    m_errors = 0;
}

// Fail only marks the result. UpdateRules shows the failure text until FAILURE_TIME passes, then
// starts a new attempt.
void CEducateurHarmoniqueInterface::Fail()
{
    m_succeeded = false;
    m_failed = true;
    m_resultStart = m_lastTime;
}

void CEducateurHarmoniqueInterface::UpdateRules(int32_t time)
{
    const uint32_t now = uint32_t(time);
    if (m_hud)
        m_hud->UpdateQICounter(time);
    m_lastTime = now;
    if (m_resultStart != 0)
    {
        // Unsigned subtraction survives the clock wrapping: started at 0xFFFFFF00 with now at
        // 0x100, elapsed is 512.
        const uint32_t elapsed = now - m_resultStart;
        if (m_succeeded && elapsed > SUCCESS_TIME)
        {
            ReleaseCursor();
            Stop();
            m_resultStart = 0;
        }
        else if (m_failed && elapsed > FAILURE_TIME)
        {
            NewAttempt();
            // m_failed is cleared before the text check below, so the failure text is not sent
            // again on this tick.
            m_failed = false;
            HudCommand("ClearText", "");
            m_resultStart = 0;
        }
    }
    if (m_highlightStart != 0 && now - m_highlightStart > HIGHLIGHT_TIME)
    {
        // Only keys still lit go idle; a key solved in the meantime keeps its state.
        if (ValidKey(m_litIdeogramKey) && m_ideogramStates[m_litIdeogramKey] == KEY_LIT)
            m_ideogramStates[m_litIdeogramKey] = KEY_IDLE;
        if (ValidKey(m_litLunarKey) && m_lunarStates[m_litLunarKey] == KEY_LIT)
            m_lunarStates[m_litLunarKey] = KEY_IDLE;
        m_highlightStart = 0;
        m_litIdeogramKey = m_litLunarKey = -1;
    }
    // The failure text is sent again on every tick of the failure pause.
    if (m_failed)
        HudCommand("DisplayText", FAILED_TEXT);
}

void CEducateurHarmoniqueInterface::OnCommand(const char* name, const char*)
{
    // Case-insensitive; the arguments are ignored.
    if (strcasecmp(name, "StopEducateurHarmoniquePuzzle") == 0)
        Stop();
}

void CEducateurHarmoniqueInterface::Draw()
{
    CPuzzlePage::Draw();
    auto drawAt = [](CSprItem* sprite, int32_t frame) {
        if (!sprite)
            return;
        SetFrame(sprite, frame); // a frame beyond the sheet keeps the previous one
        sprite->Draw();
    };
    // Each key has three frames on its sheet, one per state: key 5 lit is frame 3·5 + 1 = 16.
    for (int32_t k = 0; k < KEYS; ++k)
        drawAt(m_lunarKeyboard, 3 * k + m_lunarStates[k]);
    for (int32_t k = 0; k < KEYS; ++k)
        drawAt(m_ideogramKeyboard, 3 * k + m_ideogramStates[k]);
    drawAt(m_whiteDiode, m_whiteDiodeFrame);
    // During a result pause the red or green diode blinks. It is drawn while the time in tenths of
    // a second is odd: 100 ms on, 100 ms off.
    if (m_resultStart != 0 && (m_lastTime / 100) % 2 == 1)
    {
        if (m_failed && m_redDiode)
            m_redDiode->Draw();
        if (m_succeeded && m_greenDiode)
            m_greenDiode->Draw();
    }
    const int32_t level = GetUsedLevel();
    // One blue diode per level, drawn with frames 0 to level − 1.
    for (int32_t i = 0; i < level; ++i)
        drawAt(m_blueDiode, i);
    if (level > 0 && m_errorGauge && m_errorGauge->m_pSprite)
    {
        // The sum is taken in 64 bits and clamped, so no error count can overflow it. Level 1 with
        // 30 errors reaches 399 + 240 = 639.
        const int64_t right = int64_t(GAUGE_LEFT) + int64_t(m_errors) * GaugeStep(level);
        m_errorGauge->m_pSprite->m_nClipRight = right > INT32_MAX ? INT32_MAX : int32_t(right);
        m_errorGauge->Draw();
    }
}

CItem* CEducateurHarmoniqueInterface::FindOwnItem(const char* name) const
{
    // The base page's items come first. Then the page's own sprites are matched by m_Name, and a
    // null name matches none. The const_cast only lets the non-const ForEachSprite walk the
    // members; the callback only reads them.
    if (CItem* item = CPuzzlePage::FindOwnItem(name))
        return item;
    CItem* found = nullptr;
    const_cast<CEducateurHarmoniqueInterface*>(this)->ForEachSprite([&](CSprItem*& sprite) {
        if (!found && sprite && name && sprite->m_Name == name)
            found = sprite;
    });
    return found;
}
