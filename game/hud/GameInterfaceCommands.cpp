// The in-game page's text commands: the table that scripts reach with SendCommandInterface.
//
// Names are matched without regard to case, in the table's order. Arguments are one text read
// as the command's fields (CommandArgs.h); answers are "1", "0", "-1", another text kept in the
// page until the next command, or null. The localised texts the commands show are always shown
// as they are, never used as a format.
//
// "IsObjectOfClass" answers "0" while the page has no combination manager.
#include "game/hud/GameInterface.h"

#include "core/Core.h"
#include "game/DialogSystem.h"
#include "game/hud/CommandArgs.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "math3d/Frame.h"
#include "resources/StringManager.h"
#include "scene/Decor.h"
#include "scene/Item.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"

#include <strings.h>

#include <string>

namespace
{
// The colour the commands use when the script gives none: white with alpha 0. It is the same value
// the r g b a defaults 255 255 255 0 below give.
constexpr uint32_t WHITE = 0x00FFFFFFu;
// Fully opaque white, the colour of the sticky line ShowTakenObject puts up.
constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;
constexpr uint32_t NEW_IDEOGRAM_COLOUR = 0x00FF0000u;
// Frame layout values of the Taken frame for a just-taken object.
constexpr int32_t FRAME_ALIGNMENT = 16;
// How long, in milliseconds, the Taken frame is told to show a just-taken object: 3000 ms, three
// seconds.
constexpr int32_t TAKEN_FRAME_TIME = 3000;
// What "DisplayTimedMessage" gives a message whose duration the script leaves out.
constexpr int32_t DEFAULT_MESSAGE_MS = 3000;
// What "DisplayTimedInfo" gives an information line whose duration the script leaves out.
constexpr int32_t DEFAULT_INFO_MS = 3;
// Field of view of the view LookAt turns to.
constexpr float LOOK_AT_FOV_DEGREES = 76.0f;

// Texts of the string table the commands show.
enum CommandText : int32_t
{
    // Ids in the core's string table, read through Text; the commands below join each to an
    // object's or an ideogram's text.
    TEXT_TAKEN_OBJECT = 742,
    TEXT_UNKNOWN_IDEOGRAM = 2099,
    TEXT_TAKE_INFO = 2151,
    TEXT_USELESS_MANIP = 2157,
    TEXT_USED_OBJECT = 2160,
    TEXT_KNOWN_IDEOGRAM = 3834,
    TEXT_NEW_IDEOGRAM = 3848,
};

// Answers point at these constant texts, so unlike m_CommandResult they stay valid past the next
// command.
const char* const ONE = "1";
const char* const ZERO = "0";

// Looks a text up in the string manager; with no core it answers an empty text rather than null,
// so callers can always build a std::string from it.
const char* Text(int32_t id)
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetStringManager()->GetString(static_cast<uint32_t>(id)) : "";
}

// Every yes-or-no command answers through here, "1" for true and "0" for false.
const char* Answer(bool yes) { return yes ? ONE : ZERO; }

// "text(id) object" lines: a text, a blank, and the text of the object's name.
std::string ObjectLine(int32_t textId, const std::string& objectName)
{
    // The object's text id comes from a temporary inventory object of that name; the two texts are
    // joined with one blank.
    return std::string(Text(textId)) + " " + Text(GetObjectTextId(CInventoryObject(objectName, -1, 0)));
}

// The fields "id r g b a" of the information commands (id -1, white, alpha 0 by default).
struct IdColour
{
    int32_t id = -1;
    uint32_t colour = WHITE;
};
IdColour ReadIdColour(const char* arguments)
{
    // The defaults stand for the fields the script leaves out. With no arguments the id stays -1
    // and the colour is Colour(255, 255, 255, 0), which in 0xAARRGGBB is WHITE.
    int32_t fields[5] = {-1, 255, 255, 255, 0};
    CCommandArgs(arguments).Ints(fields, 5);
    return {fields[0], CCommandArgs::Colour(fields[1], fields[2], fields[3], fields[4])};
}

// The fields "id ms r g b a" of the timed commands.
struct IdTimeColour
{
    int32_t id = -1;
    int32_t duration = 0;
    uint32_t colour = WHITE;
};
IdTimeColour ReadIdTimeColour(const char* arguments, int32_t defaultDuration)
{
    // The same scheme with the duration second. The caller gives the duration's default, so
    // "DisplayTimedMessage" and "DisplayTimedInfo" can differ; arguments "12" alone give id 12,
    // that default and white.
    int32_t fields[6] = {-1, defaultDuration, 255, 255, 255, 0};
    CCommandArgs(arguments).Ints(fields, 6);
    return {fields[0], fields[1], CCommandArgs::Colour(fields[2], fields[3], fields[4], fields[5])};
}

std::string Word(const char* arguments)
{
    std::string word;
    CCommandArgs(arguments).Word(word);
    return word;
}

using Command = const char* (*)(CGameInterface& page, const char* arguments);

// ---- View and loading.

const char* LookAtSmoothly(CGameInterface& page, const char* a)
{
    // Only the first word of the arguments is the item name; this turns smoothly, LookAtAtOnce
    // turns at once.
    page.LookAt(Word(a).c_str(), true);
    return nullptr;
}
const char* LookAtAtOnce(CGameInterface& page, const char* a)
{
    page.LookAt(Word(a).c_str(), false);
    return nullptr;
}
const char* IsInQCM(CGameInterface& page, const char*) { return Answer(page.m_bMultipleChoiceShown); }
// Takes no action and answers null; the range is not kept anywhere.
const char* SetProgressBarRange(CGameInterface&, const char*) { return nullptr; }
const char* UpdateProgressBar(CGameInterface&, const char*)
{
    CCore* core = CCore::PeekCore();
    // The progress bar is the core's item "SprSablier". Without it, or when it is not a sprite,
    // the command does nothing.
    CItem* item = core ? core->FindItem("SprSablier") : nullptr;
    if (!item || item->GetKind() != KIND_SPRITE)
        return nullptr;
    CSprItem* sprite = static_cast<CSprItem*>(item);
    const int32_t next = sprite->m_nCurrentFrame + 1;
    // Steps one frame and wraps: with 8 frames, frame 7 goes back to 0.
    sprite->m_nCurrentFrame = next < sprite->GetFrameCount() ? next : 0;
    sprite->Draw();
    // Draws the sprite and presents at once, outside the page's frame, so the new frame is on
    // screen before the command returns.
    core->PresentFrame();
    return nullptr;
}
const char* CloseProgressBar(CGameInterface&, const char*)
{
    if (CCore* core = CCore::PeekCore())
    {
        core->LockCursor();
        core->SetCurCursor(9);
    }
    return nullptr;
}
const char* OpenInventory(CGameInterface& page, const char*)
{
    page.OpenWorkshop();
    return nullptr;
}

// ---- Information line and messages.

const char* DisplayTimedMessage(CGameInterface& page, const char* a)
{
    // Shows the string of the id for the given duration, or for DEFAULT_MESSAGE_MS (3000 ms) when
    // the script gives none; answers "1" whatever the id.
    const IdTimeColour f = ReadIdTimeColour(a, DEFAULT_MESSAGE_MS);
    page.DisplayTimedText(Text(f.id), f.duration, f.colour);
    return ONE;
}
// Shows the last taken object in the Taken frame with a sticky information line.
void ShowTakenObject(CGameInterface& page, int32_t textId)
{
    // The object the last "AddItemToInventory" returned; without one neither the frame nor the
    // information line changes.
    CItem* object = page.m_pLastTakenObject;
    if (!object)
        return;
    if (page.m_pTaken)
    {
        // The frame is optional: with no Taken frame only the sticky line is shown. SetObject gets
        // the alignment and the 3000 ms display time.
        page.m_pTaken->SetObject(object, FRAME_ALIGNMENT, true, true, TAKEN_FRAME_TIME, false, false);
        page.m_pTaken->SetVisible(true);
    }
    // Sticky, so ClearInfo leaves this line up while the Taken frame shows its object.
    page.DisplayStickyInfo(ObjectLine(textId, object->GetName()).c_str(), OPAQUE_WHITE);
}
const char* DisplayTakenObject(CGameInterface& page, const char*)
{
    ShowTakenObject(page, TEXT_TAKEN_OBJECT);
    return nullptr;
}
const char* DisplayUsedObject(CGameInterface& page, const char*)
{
    ShowTakenObject(page, TEXT_USED_OBJECT);
    return nullptr;
}
const char* DisplayInfo(CGameInterface& page, const char* a)
{
    const IdColour f = ReadIdColour(a);
    page.DisplayInfo(f.id, f.colour);
    return ONE;
}
const char* DisplayTimedInfo(CGameInterface& page, const char* a)
{
    const IdTimeColour f = ReadIdTimeColour(a, DEFAULT_INFO_MS);
    // An id of -1 passes no text instead of looking -1 up in the string table.
    page.DisplayTimedInfoText(f.id == -1 ? nullptr : Text(f.id), f.duration, f.colour);
    return ONE;
}
const char* DisplayTextInfo(CGameInterface& page, const char* a)
{
    // The whole argument text is shown as it is, in white, not read as fields.
    page.DisplayInfoText(a, WHITE);
    return ONE;
}
const char* DisplayTakeInfo(CGameInterface& page, const char* a)
{
    const IdColour f = ReadIdColour(a);
    // The take-info text, a blank, then the text of the id, in the colour read from the remaining
    // fields.
    page.DisplayInfoText((std::string(Text(TEXT_TAKE_INFO)) + " " + Text(f.id)).c_str(), f.colour);
    return ONE;
}
const char* DisplayUselessManip(CGameInterface& page, const char* a)
{
    // The first word names the object; the line is the useless-manipulation text followed by the
    // text of that object's name.
    page.DisplayInfoText(ObjectLine(TEXT_USELESS_MANIP, Word(a)).c_str(), WHITE);
    return ONE;
}
const char* ClearInfo(CGameInterface& page, const char*)
{
    page.ClearInfo();
    return ONE;
}
const char* DisplayDialog(CGameInterface& page, const char* a)
{
    // Shows or hides the active dialogue area by the flag. While no area is active, as before the
    // first SetInfoMode, only the shown state is set.
    if (page.m_pActiveInfoArea)
        page.m_pActiveInfoArea->SetVisible(CCommandArgs::Flag(a));
    page.m_bDialogueAreaShown = true;
    return nullptr;
}
const char* DisplayBackToGame(CGameInterface& page, const char* a)
{
    page.ShowBackToGame(CCommandArgs::Flag(a));
    return nullptr;
}
const char* DisplayText(CGameInterface& page, const char* a)
{
    const IdColour f = ReadIdColour(a);
    // All three text commands use layout 2; ClearText is the same call with an empty text.
    page.DisplayTimedMessageById(f.id, f.colour, 2);
    return ONE;
}
const char* DisplayText2(CGameInterface& page, const char* a)
{
    page.DisplayTimedMessage(a, WHITE, 2);
    return ONE;
}
const char* ClearText(CGameInterface& page, const char*)
{
    page.DisplayTimedMessage("", WHITE, 2);
    return ONE;
}

// ---- Inventory, ideograms, workshop and objectives.

const char* AddItemToInventory(CGameInterface& page, const char* a)
{
    // Kept so that a later "DisplayTakenObject" or "DisplayUsedObject" can frame the object; each
    // call replaces it with whatever AddObjectToInventory returns.
    page.m_pLastTakenObject = AddObjectToInventory(Word(a).c_str(), -1);
    return ONE;
}
const char* LeaveDraggedItemCommand(CGameInterface&, const char*)
{
    LeaveDraggedItem();
    return ONE;
}
const char* IsObjectOfClass(CGameInterface& page, const char* a)
{
    std::string object, className;
    CCommandArgs args(a);
    args.Word(object);
    args.Word(className);
    // The arguments come object first, then class, but the manager takes the class first. Without
    // a manager the answer is "0".
    return Answer(page.m_pCombiManager && page.m_pCombiManager->IsObjectOfClass(className.c_str(), object.c_str()));
}
const char* FillIdeogramBook(CGameInterface&, const char*)
{
    ::FillIdeogramBook();
    return ONE;
}
const char* AddKnownIdeogram(CGameInterface&, const char* a)
{
    ::AddKnownIdeogram(CCommandArgs::Number(a));
    return ONE;
}
const char* IsKnownIdeogram(CGameInterface&, const char* a) { return Answer(::IsKnownIdeogram(CCommandArgs::Number(a))); }
// The ideogram's meaning after a known-ideogram line; the unknown-ideogram text for one the player
// has not learned or that has no meaning.
const char* DisplayIdeogram(CGameInterface& page, const char* a)
{
    const int32_t index = CCommandArgs::Number(a);
    const int32_t textId = GetIdeogramTextId(index);
    // Index -1 hides the line. A known ideogram with a meaning gets the known-ideogram text and
    // its meaning on one line. Any other index, learned or not, gets the unknown-ideogram text
    // alone.
    if (index == -1)
        page.DisplayInfoText(nullptr, WHITE);
    else if (textId != -1 && ::IsKnownIdeogram(index))
        page.DisplayInfoText((std::string(Text(TEXT_KNOWN_IDEOGRAM)) + " " + Text(textId)).c_str(), WHITE);
    else
        page.DisplayInfoText(Text(TEXT_UNKNOWN_IDEOGRAM), WHITE);
    return ONE;
}
const char* DisplayNewIdeogram(CGameInterface& page, const char* a)
{
    const int32_t index = CCommandArgs::Number(a);
    const int32_t textId = GetIdeogramTextId(index);
    // Unlike DisplayIdeogram, this does not ask whether the ideogram is known. An index with no
    // meaning leaves the line as it was, and a meaning goes on a second line after "\r\n".
    if (index == -1)
        page.DisplayInfoText(nullptr, NEW_IDEOGRAM_COLOUR);
    else if (textId != -1)
        page.DisplayInfoText((std::string(Text(TEXT_NEW_IDEOGRAM)) + "\r\n" + Text(textId)).c_str(),
                             NEW_IDEOGRAM_COLOUR);
    return ONE;
}
const char* SetRetortPrice(CGameInterface& page, const char* a)
{
    int32_t fields[2] = {-1, 0};
    CCommandArgs(a).Ints(fields, 2);
    // An id of -1, which is also what a missing first field gives, is ignored. A second price for
    // the same retort id replaces the first.
    if (fields[0] != -1)
        page.m_RetortPrices[fields[0]] = fields[1];
    return nullptr;
}
// "1" only for three or more of the object: a count of 2 answers "0".
const char* HasEnoughItem(CGameInterface&, const char* a) { return Answer(CountObject(Word(a).c_str()) > 2); }
// These answer "1" only when the workshop flag is exactly 1; any other value answers "0".
const char* KlipsoAlreadyDone(CGameInterface&, const char*) { return Answer(GetAtelierFlag("Combi130") == 1); }
const char* XulkadirAlreadyDone(CGameInterface&, const char*) { return Answer(GetAtelierFlag("Combi116") == 1); }
const char* ChlorureDeSodiumAlreadyOwned(CGameInterface&, const char*)
{
    return Answer(GetAtelierFlag("ChlorureDeSodiumAlreadyOwned") == 1);
}
const char* SetObjectiveCommand(CGameInterface&, const char* a)
{
    SetObjective(CCommandArgs::Number(a));
    return ONE;
}
const char* SetPriorityObjectiveCommand(CGameInterface&, const char* a)
{
    SetPriorityObjective(CCommandArgs::Number(a));
    return ONE;
}

// ---- Gauges and counters.

template <void (CGameInterface::*Operation)(bool)>
const char* FlagCommand(CGameInterface& page, const char* a)
{
    (page.*Operation)(CCommandArgs::Flag(a));
    return nullptr;
}
// Each instance is bound to one member function at compile time, so the table holds plain function
// pointers; both kinds of command answer null.
template <void (CGameInterface::*Operation)(int32_t)>
const char* NumberCommand(CGameInterface& page, const char* a)
{
    (page.*Operation)(CCommandArgs::Number(a));
    return nullptr;
}
const char* SetJump(CGameInterface& page, const char* a)
{
    int32_t fields[3] = {-1, -1, -1};
    CCommandArgs(a).Ints(fields, 3);
    // A field the script leaves out stays -1, which SetJump takes as "keep the current value".
    page.SetJump(fields[0], fields[1], fields[2]);
    return nullptr;
}
const char* IsJumpOK(CGameInterface& page, const char*)
{
    const int32_t answer = page.IsJumpOK();
    // Maps the sign to the three answers: below the window "-1", above it "1", inside it "0".
    return answer < 0 ? "-1" : answer > 0 ? ONE : ZERO;
}

// ---- Dialogues.

const char* IsVoiceSilent(CGameInterface& page, const char*)
{
    // With no dialogue playing the answer is "0"; only a playing dialogue can be silent.
    if (!page.m_bDialoguePlaying)
        return ZERO;
    CSoundManagerEx* sounds = page.VoiceSounds();
    // A voice that has already gone is silent.
    if (!sounds || !sounds->IsSndExist(page.m_DialogueSound))
        return ONE;
    // The sound exists by name; the answer is "1" when it cannot be fetched or its voice is
    // silent.
    CSound* sound = sounds->GetNameSnd(page.m_DialogueSound);
    return Answer(!sound || sound->IsVoiceSilent());
}
const char* ResetSubjects(CGameInterface&, const char*)
{
    GetGameDialogSystem().ResetSubjects();
    return ONE;
}
const char* AddSubject(CGameInterface&, const char* a)
{
    std::string name;
    int32_t fields[2] = {0, 0};
    CCommandArgs args(a);
    args.Word(name);
    args.Ints(fields, 2);
    // Only a second field of exactly 1 passes 1; any other value passes 0.
    GetGameDialogSystem().AddSubject(name.c_str(), fields[0], fields[1] == 1 ? 1 : 0);
    return ONE;
}
const char* AddSpeaker(CGameInterface&, const char* a)
{
    std::string name;
    int32_t rgb[3] = {255, 255, 255};
    CCommandArgs args(a);
    args.Word(name);
    args.Ints(rgb, 3);
    // Speaker colours always come out opaque: the script gives r g b, and alpha is fixed at 255.
    GetGameDialogSystem().AddSpeaker(name.c_str(), CCommandArgs::Colour(rgb[0], rgb[1], rgb[2], 255));
    return ONE;
}
const char* AddSubjectRetort(CGameInterface&, const char* a)
{
    std::string subject, speaker;
    int32_t lineId = 0;
    CCommandArgs args(a);
    args.Word(subject);
    args.Word(speaker);
    args.Int(lineId);
    GetGameDialogSystem().AddSubjectRetort(subject.c_str(), speaker.c_str(), lineId);
    return ONE;
}
const char* ProposeSubjects(CGameInterface&, const char*)
{
    GetGameDialogSystem().SetProposing(true);
    return ONE;
}
const char* CloseSubjects(CGameInterface& page, const char*)
{
    // The dialogue is stopped before subject proposing is turned off.
    page.StopDialog();
    GetGameDialogSystem().SetProposing(false);
    return nullptr;
}
const char* ContinueRetort(CGameInterface&, const char*)
{
    GetGameDialogSystem().StartRetort();
    return ONE;
}
const char* WhoHasToTalk(CGameInterface& page, const char*)
{
    // The answer is copied into m_CommandResult, so the pointer handed back stays valid until the
    // next command.
    page.m_CommandResult = GetGameDialogSystem().WhoHasToTalk();
    return page.m_CommandResult.c_str();
}
const char* PlaySubject(CGameInterface&, const char* a)
{
    GetGameDialogSystem().PlaySubject(Word(a).c_str());
    return ONE;
}
const char* PlaySubjectId(CGameInterface&, const char* a)
{
    int32_t id = 0;
    CCommandArgs(a).Int(id);
    GetGameDialogSystem().PlaySubjectId(id);
    return ONE;
}
const char* EndCurrentRetort(CGameInterface&, const char* a)
{
    int32_t id = 0;
    CCommandArgs(a).Int(id);
    return Answer(GetGameDialogSystem().EndRetort(id));
}
const char* EndSubject(CGameInterface&, const char*)
{
    GetGameDialogSystem().CloseDialog();
    return ONE;
}
const char* CurrentSubject(CGameInterface& page, const char*)
{
    const CDialogSubject* subject = GetGameDialogSystem().GetCurrentSubject();
    // "NoDial" when no subject is current; CurrentSpeaker answers the same when no retort is
    // current.
    page.m_CommandResult = subject ? subject->m_Name : "NoDial";
    return page.m_CommandResult.c_str();
}
const char* CurrentSpeaker(CGameInterface& page, const char*)
{
    const CDialogRetort* retort = GetGameDialogSystem().GetCurrentRetort();
    page.m_CommandResult = retort ? retort->m_Speaker : "NoDial";
    return page.m_CommandResult.c_str();
}
const char* LastSpeaker(CGameInterface& page, const char*)
{
    page.m_CommandResult = GetGameDialogSystem().m_LastSpeaker;
    return page.m_CommandResult.c_str();
}
const char* SetDialogFlag(CGameInterface&, const char* a)
{
    std::string subject;
    int32_t fields[2] = {0, 0};
    CCommandArgs args(a);
    args.Word(subject);
    args.Ints(fields, 2);
    // The bits are passed as unsigned, and any nonzero second field passes true.
    GetGameDialogSystem().SetSubjectFlag(subject.c_str(), static_cast<uint32_t>(fields[0]), fields[1] != 0);
    return ONE;
}
const char* GetDialogFlag(CGameInterface&, const char* a)
{
    std::string subject;
    int32_t bits = 0;
    CCommandArgs args(a);
    args.Word(subject);
    args.Int(bits);
    return Answer(GetGameDialogSystem().TestSubjectFlag(subject.c_str(), static_cast<uint32_t>(bits)));
}
const char* CurrentRetort(CGameInterface& page, const char*)
{
    const CDialogRetort* retort = GetGameDialogSystem().GetCurrentRetort();
    // The retort's line id as decimal text, or "-1" when no retort is current.
    page.m_CommandResult = retort ? std::to_string(retort->m_nLineId) : "-1";
    return page.m_CommandResult.c_str();
}

struct CommandEntry
{
    const char* name;
    Command run;
};

// Searched from the top, and the first case-insensitive match wins, so a name repeated in another
// case would never be reached.
const CommandEntry COMMANDS[] = {
    // View and loading.
    {"LookAt", LookAtSmoothly},
    {"ImmediateLookAt", LookAtAtOnce},
    {"IsInQCM", IsInQCM},
    {"SetProgressBarRange", SetProgressBarRange},
    {"UpdateProgressBar", UpdateProgressBar},
    {"CloseProgressBar", CloseProgressBar},
    {"OpenInventory", OpenInventory},
    // Information line and messages.
    {"DisplayTimedMessage", DisplayTimedMessage},
    {"DisplayTakenObject", DisplayTakenObject},
    {"DisplayUsedObject", DisplayUsedObject},
    {"DisplayInfo", DisplayInfo},
    {"DisplayTimedInfo", DisplayTimedInfo},
    {"DisplayTextInfo", DisplayTextInfo},
    {"DisplayTakeInfo", DisplayTakeInfo},
    {"DisplayUselessManip", DisplayUselessManip},
    {"ClearInfo", ClearInfo},
    {"DisplayDialog", DisplayDialog},
    {"DisplayBackToGame", DisplayBackToGame},
    {"DisplayText", DisplayText},
    {"DisplayText2", DisplayText2},
    {"ClearText", ClearText},
    // Inventory, ideograms, workshop and objectives.
    {"AddItemToInventory", AddItemToInventory},
    {"LeaveDraggedItem", LeaveDraggedItemCommand},
    {"IsObjectOfClass", IsObjectOfClass},
    {"FillIdeogramBook", FillIdeogramBook},
    {"AddKnownIdeogram", AddKnownIdeogram},
    {"IsKnownIdeogram", IsKnownIdeogram},
    {"DisplayIdeogram", DisplayIdeogram},
    {"DisplayNewIdeogram", DisplayNewIdeogram},
    {"SetRetortPrice", SetRetortPrice},
    {"HasEnoughItem", HasEnoughItem},
    {"KlipsoAlreadyDone", KlipsoAlreadyDone},
    {"XulkadirAlreadyDone", XulkadirAlreadyDone},
    {"ChlorureDeSodiumAlreadyOwned", ChlorureDeSodiumAlreadyOwned},
    {"SetObjective", SetObjectiveCommand},
    {"SetPriorityObjective", SetPriorityObjectiveCommand},
    // Gauges and counters.
    {"SetJump", SetJump},
    {"DisplayJump", FlagCommand<&CGameInterface::ShowJump>},
    {"IsJumpOK", IsJumpOK},
    {"DisplayBidon", FlagCommand<&CGameInterface::ShowBidon>},
    {"SetBidonLevel", NumberCommand<&CGameInterface::SetBidonLevel>},
    {"SetBidonMaxLevel", NumberCommand<&CGameInterface::SetBidonMaxLevel>},
    {"DisplaySablier", FlagCommand<&CGameInterface::ShowSablier>},
    {"SetSablierLevel", NumberCommand<&CGameInterface::SetSablierLevel>},
    {"SetSablierMaxLevel", NumberCommand<&CGameInterface::SetSablierMaxLevel>},
    {"DisplayAltimetre", FlagCommand<&CGameInterface::ShowAltimetre>},
    {"SetAltimetreLevel", NumberCommand<&CGameInterface::SetAltimetreLevel>},
    {"SetAltimetreMaxLevel", NumberCommand<&CGameInterface::SetAltimetreMaxLevel>},
    {"DisplayCapsuleSpeed", FlagCommand<&CGameInterface::ShowCapsuleSpeed>},
    {"SetCapsuleSpeed", NumberCommand<&CGameInterface::SetCapsuleSpeed>},
    {"DisplayArgent", FlagCommand<&CGameInterface::DisplayArgent>},
    {"SetArgent", NumberCommand<&CGameInterface::SetArgent>},
    {"AddArgent", NumberCommand<&CGameInterface::AddMoney>},
    {"DisplayQI", FlagCommand<&CGameInterface::DisplayQI>},
    {"SetQI", NumberCommand<&CGameInterface::SetQI>},
    {"AddQI", NumberCommand<&CGameInterface::AddQIPoints>},
    {"HighlightQI", FlagCommand<&CGameInterface::HighlightQI>},
    // Dialogues.
    {"IsVoiceSilent", IsVoiceSilent},
    {"ResetSubjects", ResetSubjects},
    {"AddSubject", AddSubject},
    {"AddSpeaker", AddSpeaker},
    {"AddSubjectRetort", AddSubjectRetort},
    {"ProposeSubjects", ProposeSubjects},
    {"CloseSubjects", CloseSubjects},
    {"ContinueRetort", ContinueRetort},
    {"WhoHasToTalk", WhoHasToTalk},
    {"PlaySubject", PlaySubject},
    {"PlaySubjectId", PlaySubjectId},
    {"EndCurrentRetort", EndCurrentRetort},
    {"EndSubject", EndSubject},
    {"CurrentSubject", CurrentSubject},
    {"CurrentSpeaker", CurrentSpeaker},
    {"LastSpeaker", LastSpeaker},
    {"SetDialogFlag", SetDialogFlag},
    {"GetDialogFlag", GetDialogFlag},
    {"CurrentRetort", CurrentRetort},
};
} // namespace

const char* CGameInterface::SendCommand(const char* name, const char* arguments)
{
    // A null name answers null. Null arguments reach the handler as an empty text, so no handler
    // needs to test for null.
    if (!name)
        return nullptr;
    for (const CommandEntry& command : COMMANDS)
        if (strcasecmp(name, command.name) == 0)
            return command.run(*this, arguments ? arguments : "");
    return nullptr;
}

void CGameInterface::LookAt(const char* itemName, bool smooth)
{
    CCore* core = CCore::PeekCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    CDecor* decor = core ? core->GetCurDecorPtr() : nullptr;
    // Nothing happens unless there is a core, a current scene, a name and a current decor, and the
    // named item is a sprite-warp item of that scene.
    CItem* found = scene && itemName ? scene->FindItem(itemName) : nullptr;
    if (!found || found->GetKind() != KIND_SPW || !decor)
        return;
    CSpwItem* item = static_cast<CSpwItem*>(found);
    CFrame panorama = decor->GetWarpFrame();
    CFrame target = item->GetFrame();
    C3DVector from, to;
    panorama.GetPosition(from, nullptr);
    target.GetPosition(to, nullptr);
    // The direction runs from where the panorama stands to where the item stands.
    const C3DVector direction(to.x - from.x, to.y - from.y, to.z - from.z);
    // An item where the panorama stands gives no direction to look in.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        return;
    // The orientation is built from that direction together with the vector (0, -1, 0).
    const CQuaternion orientation(direction, C3DVector(0.0f, -1.0f, 0.0f));
    m_LookAtOrientation[0] = orientation.x;
    m_LookAtOrientation[1] = orientation.y;
    m_LookAtOrientation[2] = orientation.z;
    m_LookAtOrientation[3] = orientation.w;
    // The view keeps the panorama's position; only its orientation turns.
    m_LookAtPosition[0] = from.x;
    m_LookAtPosition[1] = from.y;
    m_LookAtPosition[2] = from.z;
    // 76 degrees in radians: 76 × π / 180 ≈ 1.326.
    m_fLookAtFieldOfView = LOOK_AT_FOV_DEGREES * 3.14159265358979f / 180.0f;
    // The target is already recorded in the page's fields at this point, so it is kept even when
    // the scene has no warp view to apply it to.
    CItem* view = scene->GetWarpItem();
    if (!view || view->GetKind() != KIND_WARP)
        return;
    ViewRecord record;
    record.m_Orientation = orientation;
    record.m_Position = from;
    record.m_Fov = m_fLookAtFieldOfView;
    // The smooth flag chooses between turning to the view and jumping to it.
    static_cast<CWarpItem*>(view)->SetView(record, smooth);
}
