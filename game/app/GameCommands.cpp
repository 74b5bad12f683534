// The text commands the scripts send to the game through the script command SendCommand.
#include "game/app/GameApp.h"

#include "core/Log.h"
#include "display/ColorFilter.h"
#include "game/app/Journal.h"
#include "game/app/MusicManager.h"
#include "game/app/Screens.h"
#include "game/hud/CommandArgs.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/files/AtomicFile.h"
#include "resources/FileManager.h"
#include "scene/Interface.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptFiles.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "views/ZoneItem.h"

#include <lua.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <strings.h>

namespace
{
// Panorama rotation and mouse velocity for the speed digits "0" to "4".
struct SpeedPair
{
    float rotation;
    float mouseVelocity;
};
// Indexed by the speed digit minus '0', so "2" gives rotation 1.0 and mouse velocity 2.0, and "4"
// gives 2.5 and 3.0.
constexpr SpeedPair SPEEDS[] = {{0.25f, 1.0f}, {0.5f, 1.5f}, {1.0f, 2.0f}, {1.5f, 2.5f}, {2.5f, 3.0f}};

// The answers point at string literals, so they stay valid for the whole run, not only until the
// next command.
const char* const YES = "1";
const char* const NO = "0";

// A colour component: outside 0..255 (negative ones too) becomes 255.
uint32_t Component(int value) { return value < 0 || value > 255 ? 255u : static_cast<uint32_t>(value); }

// "%d %s": a number then one word (at most 259 characters); false when either is missing.
bool NumberAndWord(const char* text, int& number, std::string& word)
{
    // 260 bytes hold the 259 characters the %259s width allows plus the terminator, so a longer
    // word is cut rather than overrunning the buffer.
    char buffer[260] = {};
    // sscanf counts the fields it filled, so "80" alone gives 1 and answers false with the word
    // left as it was.
    if (std::sscanf(text, "%d %259s", &number, buffer) != 2)
        return false;
    word = buffer;
    return true;
}

// The number at the start of the text, or the fallback when there is none: "abc" or "" leaves
// value untouched, so Number("", 5000) is 5000.
int Number(const char* text, int fallback)
{
    int value = fallback;
    std::sscanf(text, "%d", &value);
    return value;
}

// "DistribCanSellObject" answers "0" above this sum of the price and the number.
constexpr int64_t DISTRIB_SELL_LIMIT = 9980;

// The comics screen while it is the current module, else null.
CComics* CurrentComics(CGameApp& game) { return dynamic_cast<CComics*>(game.GetOpenPage()); }

// The journal page while it is the current page, else null.
CJournalInterface* CurrentJournal(CGameApp& game)
{
    // The cast answers null both when no page is current and when the current page is of another
    // kind, so the journal commands do nothing outside the journal.
    return dynamic_cast<CJournalInterface*>(game.GetCurrentInterface());
}

// The kind of a comics line by its word, without regard to case: "off" a voice-over, "dial" a
// spoken line, any other word a caption.
int32_t ComicsKind(const char* word)
{
    // Case-insensitive, so "OFF" gives 0, "Dial" gives 1, and "caption" or any unknown word gives
    // 2.
    if (strcasecmp(word, "off") == 0)
        return 0;
    return strcasecmp(word, "dial") == 0 ? 1 : 2;
}

// "%d %s %s": an id and two words, added as an entry of that kind.
const char* AddNews(JournalEntryKind kind, const char* a)
{
    // w provides the two word slots that the %s conversions fill.
    CScanWords w(a, 2);
    int id = 0;
    // All three fields are needed: "7 clip" fills only two and adds nothing. The answer is null in
    // every case.
    if (std::sscanf(a, "%d %s %s", &id, w[0], w[1]) == 3)
        AddJournalEntry(kind, id, w[0], w[1]);
    return nullptr;
}

// One row of the table: a command name and the function that runs it with the game and the
// argument text, returning the answer or null.
struct Command
{
    const char* name;
    const char* (*run)(CGameApp& game, const char* arguments);
};

CMusicManager* Music(CGameApp& game) { return game.GetMusicManager(); }

// SendCommand searches these rows in order, ignoring letter case, and runs the first whose name
// matches.
const Command COMMANDS[] = {
    {"SetSpeed", [](CGameApp&, const char* a) -> const char* {
         CGameApp::ApplySpeed(a);
         return nullptr;
     }},
    {"SetCenterView", [](CGameApp& game, const char* a) -> const char* {
         // Only a leading '1' turns centring on. Any other text, including an empty argument,
         // turns it off.
         game.SetCenterMouse(a[0] == '1');
         return nullptr;
     }},
    {"IsColorFilterEnabled", [](CGameApp& game, const char*) { return game.IsColorFilterOn() ? YES : NO; }},
    {"EnableColorFilter", [](CGameApp& game, const char*) -> const char* {
         game.EnableColorFilter(true);
         return nullptr;
     }},
    {"DisableColorFilter", [](CGameApp& game, const char*) -> const char* {
         game.EnableColorFilter(false);
         return nullptr;
     }},
    {"SetColorFilter", [](CGameApp& game, const char* a) -> const char* {
         int r = 0, g = 0, b = 0, alpha = 0;
         // Fields are read in order and reading stops at the first mismatch, so a missing field
         // stays 0. "R=10" alone gives alpha 0, red 10, green 0, blue 0.
         std::sscanf(a, "R=%d G=%d B=%d A=%d", &r, &g, &b, &alpha);
         // Packed as alpha, red, green, blue from the high byte down: "R=255 G=0 B=0 A=128" gives
         // 0x80FF0000.
         game.SetColorFilterColor(Component(alpha) << 24 | Component(r) << 16 | Component(g) << 8 | Component(b));
         return nullptr;
     }},
    {"PlayComics", [](CGameApp& game, const char* a) -> const char* {
         game.StartComics(a);
         return nullptr;
     }},
    {"MsgBox", [](CGameApp& game, const char* a) -> const char* {
         // Missing numbers stay -1, so "12 3" opens text 12 with button 3 and no second button.
         int text = -1, button1 = -1, unused = -1, button3 = -1;
         std::sscanf(a, "%d %d %d %d", &text, &button1, &unused, &button3);
         game.OpenMsgBox(text, button1, unused, button3);
         // Answers "1" whatever the box shows.
         return YES;
     }},
    {"include", [](CGameApp& game, const char* a) -> const char* {
         game.IncludeScript(a);
         return nullptr;
     }},
    {"ShowSubtitles", [](CGameApp& game, const char* a) -> const char* {
         // Without a main interface the setting is not kept anywhere.
         if (CInterface* page = game.GetMainInterface())
             page->m_bSubTitles = a[0] == '1';
         return nullptr;
     }},
    {"RestaureCam", [](CGameApp& game, const char*) -> const char* {
         game.SetRestoreOrientation(true);
         return nullptr;
     }},
    {"SetHandleIsolatedZone", [](CGameApp&, const char* a) -> const char* {
         CZoneItem::SetHandleIsolatedZone(a[0] == '1');
         return nullptr;
     }},
    {"MediaView", [](CGameApp& game, const char* a) -> const char* {
         game.AddMediaLine(a);
         // Answers "1" even when AddMediaLine refuses the line or fails to write it.
         return YES;
     }},

    // The fields of the comics screen, while it is the current module.
    {"SetComicsName", [](CGameApp& game, const char* a) -> const char* {
         CScanWords w(a, 1);
         // Only the first word is taken, and only while the comics screen is the current module.
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%s", w[0]) == 1)
             comics->m_SpriteName = w[0];
         return nullptr;
     }},
    {"SetComicsFrameTime", [](CGameApp& game, const char* a) -> const char* {
         int panel = 0, ms = 0;
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%d %d", &panel, &ms) == 2)
             comics->SetFrameTime(panel, ms);
         return nullptr;
     }},
    {"SetComicsFrameText", [](CGameApp& game, const char* a) -> const char* {
         CScanWords w(a, 1);
         int panel = 0, id = 0;
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%d %d %s", &panel, &id, w[0]) == 3)
             comics->SetFrameText(panel, id, ComicsKind(w[0]));
         return nullptr;
     }},
    {"SetComicsSnd", [](CGameApp& game, const char* a) -> const char* {
         CScanWords w(a, 1);
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%s", w[0]) == 1)
             comics->m_SoundName = w[0];
         return nullptr;
     }},
    {"SetComicsClear", [](CGameApp& game, const char* a) -> const char* {
         int n = 0;
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%d", &n) == 1)
             comics->m_bClear = n == 1;
         return nullptr;
     }},
    {"SetComicsColorTxt", [](CGameApp& game, const char* a) -> const char* {
         int r = 0, g = 0, b = 0;
         if (CComics* comics = CurrentComics(game); comics && std::sscanf(a, "%d %d %d", &r, &g, &b) == 3)
             comics->m_nCaptionColour = 0xFF000000u | Component(r) << 16 | Component(g) << 8 | Component(b);
         return nullptr;
     }},

    // The journal's list, and its page while it is the current page.
    {"AddNewsText", [](CGameApp&, const char* a) -> const char* {
         int id = 0;
         // A text entry carries only its id; both word fields are passed empty.
         if (std::sscanf(a, "%d", &id) == 1)
             AddJournalEntry(JOURNAL_TEXT, id, "", "");
         return nullptr;
     }},
    {"AddNewsVideo", [](CGameApp&, const char* a) -> const char* { return AddNews(JOURNAL_VIDEO, a); }},
    {"AddNewsComics", [](CGameApp&, const char* a) -> const char* { return AddNews(JOURNAL_COMICS, a); }},
    {"AddNewsPicture", [](CGameApp&, const char* a) -> const char* { return AddNews(JOURNAL_PICTURE, a); }},
    {"AddNewsSpr", [](CGameApp&, const char* a) -> const char* {
         CScanWords w(a, 1);
         if (std::sscanf(a, "%s", w[0]) == 1)
             AddJournalSprite(w[0]);
         return nullptr;
     }},
    {"JournalPrev", [](CGameApp& game, const char*) -> const char* {
         if (CJournalInterface* journal = CurrentJournal(game))
             journal->PrevPage();
         return nullptr;
     }},
    {"JournalNext", [](CGameApp& game, const char*) -> const char* {
         if (CJournalInterface* journal = CurrentJournal(game))
             journal->NextPage();
         return nullptr;
     }},
    {"JournalStart", [](CGameApp& game, const char*) -> const char* {
         if (CJournalInterface* journal = CurrentJournal(game))
             journal->FirstPage();
         return nullptr;
     }},
    {"JournalEnd", [](CGameApp& game, const char*) -> const char* {
         if (CJournalInterface* journal = CurrentJournal(game))
             journal->LastPage();
         return nullptr;
     }},
    {"FillJournal", [](CGameApp&, const char*) -> const char* {
         ClearJournal();
         return nullptr;
     }},

    // The vending machine's registry.
    {"DistribReInit", [](CGameApp&, const char*) -> const char* {
         DistribReInit();
         return YES;
     }},
    {"DistribSetObjectPrice", [](CGameApp&, const char* a) -> const char* {
         CScanWords w(a, 1);
         int buy = -1, sellEmpty = -1, sellStocked = -1;
         // The name alone is enough. Prices missing from the text are passed as -1.
         if (std::sscanf(a, "%s %d %d %d", w[0], &buy, &sellEmpty, &sellStocked) >= 1)
             DistribSetObjectPrice(w[0], buy, sellEmpty, sellStocked);
         return YES;
     }},
    {"DistribAddObject", [](CGameApp&, const char* a) { return DistribAddObject(a) ? YES : NO; }},
    {"DistribCanSellObject", [](CGameApp&, const char* a) -> const char* {
         CScanWords w(a, 1);
         int n = -1;
         // With no word at all the name is made empty; a missing count leaves n at -1.
         if (std::sscanf(a, "%s %d", w[0], &n) < 1)
             w[0][0] = '\0';
         // The sum is taken in 64 bits so a large price plus count cannot overflow. For example,
         // 9000 + 980 = 9980 answers "1", while 9000 + 1000 answers "0".
         return int64_t(DistribGetObjectSellPrice(w[0])) + n > DISTRIB_SELL_LIMIT ? NO : YES;
     }},
    {"DistribGetObjectSellPrice", [](CGameApp&, const char* a) -> const char* {
         // The whole argument text is used as the object name. The price reaches the scripts
         // through that global, not through the answer.
         CScriptFunction::SetGlobalNumber("bDistribObjectSellPrice", float(DistribGetObjectSellPrice(a)));
         return YES;
     }},
    {"PlayAmbientMusic", [](CGameApp& game, const char* a) -> const char* {
         int volume = 0;
         std::string file;
         // Both the volume and the file are required, as in "80 theme.ogg". Without a music
         // manager nothing is played.
         if (Music(game) && NumberAndWord(a, volume, file))
             Music(game)->Playmusic(file.c_str(), volume);
         return nullptr;
     }},
    {"PlayOverrideMusic", [](CGameApp& game, const char* a) -> const char* {
         int volume = 0;
         std::string file;
         if (Music(game) && NumberAndWord(a, volume, file))
             Music(game)->PlayOverride(file.c_str(), volume);
         return nullptr;
     }},
    {"StopAmbientMusic", [](CGameApp& game, const char*) -> const char* {
         if (Music(game))
             Music(game)->Playmusic("", 0);
         return nullptr;
     }},
    {"SetMusicFadeOut", [](CGameApp& game, const char* a) -> const char* {
         if (Music(game))
             Music(game)->SetFadeOut(Number(a, 5000));
         return nullptr;
     }},
    {"SetMusicFadeIn", [](CGameApp& game, const char* a) -> const char* {
         if (Music(game))
             Music(game)->SetFadeIn(Number(a, 2000));
         return nullptr;
     }},
    {"ChangeMusicVolume", [](CGameApp& game, const char* a) -> const char* {
         if (Music(game))
             Music(game)->ChangeMusicVolume(Number(a, 100));
         return nullptr;
     }},
    {"SetMusicLoopDelay", [](CGameApp& game, const char* a) -> const char* {
         if (Music(game))
             Music(game)->SetLoopDelay(Number(a, -1));
         return nullptr;
     }},
    {"PauseMusic", [](CGameApp& game, const char*) -> const char* {
         if (Music(game))
             Music(game)->PauseMusic();
         return nullptr;
     }},
    {"ResumeMusic", [](CGameApp& game, const char*) -> const char* {
         if (Music(game))
             Music(game)->ResumeMusic();
         return nullptr;
     }},
    {"IsMusicPlaying", [](CGameApp& game, const char*) { return Music(game) && Music(game)->IsMusicPlaying() ? YES : NO; }},
};
} // namespace

void CGameApp::ApplySpeed(const char* digit)
{
    // Null, empty, or any first character outside '0'..'4' (such as "5") returns here with both
    // speeds unchanged.
    if (!digit || digit[0] < '0' || digit[0] > '4')
        return;
    const SpeedPair& pair = SPEEDS[digit[0] - '0'];
    CScriptFunction::SetSpeed(pair.rotation);
    CScriptFunction::SetMouseVelocity(pair.mouseVelocity);
}

// Only the on/off flag changes; the stored colour is kept for when the filter is turned back on.
void CGameApp::EnableColorFilter(bool on) { m_bColorFilterOn = on; }

void CGameApp::SetColorFilterColor(uint32_t colour)
{
    // The colour is stored and also handed to the filter at once, so the filter must have been
    // made before this is called.
    m_nColorFilterColor = colour;
    m_pColorFilter->SetColorValue(colour);
}

const char* CGameApp::SendCommand(const char* name, const char* arguments)
{
    // When arguments is null it becomes an empty string, so handlers that read a[0] see the
    // terminator rather than dereferencing null.
    if (!name)
        return nullptr;
    const std::string argument = arguments ? arguments : "";
    // Unlike every other name here, "GetProfile" is matched with exact case. The answer is valid
    // until the profile name changes.
    if (std::string(name) == "GetProfile")
        return m_ProfileName.c_str();
    if (strcasecmp(name, "SetProfile") == 0)
    {
        ApplyProfile(argument);
        return nullptr;
    }
    if (strcasecmp(name, "GetProfileVar") == 0)
    {
        // An absent key answers the previous result.
        ReadProfileKey(m_ProfileName, argument.c_str(), m_ProfileVarResult);
        // The answer stays valid until the next "GetProfileVar" overwrites this member.
        return m_ProfileVarResult.c_str();
    }
    if (strcasecmp(name, "SetProfileVar") == 0)
    {
        // The key is the text before the first blank, the value the next word after it; a key
        // without a value writes nothing.
        const size_t blank = argument.find(' ');
        if (blank == std::string::npos)
            return nullptr;
        // For "volume  75 extra", blank is 6, start is 8 and end is 10, which gives key "volume"
        // and value "75"; the trailing "extra" is ignored.
        const size_t start = argument.find_first_not_of(" \t\r\n", blank);
        if (start == std::string::npos)
            return nullptr;
        const size_t end = argument.find_first_of(" \t\r\n", start);
        const std::string value = argument.substr(start, end == std::string::npos ? end : end - start);
        // A setting that could not be kept (a full disc) answers "0", so that the player hears of it.
        return WriteProfileKey(m_ProfileName, argument.substr(0, blank).c_str(), value.c_str()) ? nullptr : NO;
    }
    // Shooter commands are tried before the table, so a name the shooter accepts never reaches a
    // table row.
    if (RunShooterCommand(m_Shooter, name, argument.c_str()))
        return nullptr;
    for (const Command& command : COMMANDS)
        if (strcasecmp(command.name, name) == 0)
            return command.run(*this, argument.c_str());
    // An unknown name answers null, the same answer as many known commands give.
    return nullptr;
}

namespace
{
// A name that stays inside the data folder: not empty, not absolute (a leading separator or a
// drive), and no ".." part.
bool IsDataFolderName(const std::string& name)
{
    // A leading '/' or '\\' is rejected, and so is a colon anywhere in the name, which covers
    // drive letters. The ".." check is left to IsSafeDataFileName.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    return IsSafeDataFileName(name.c_str());
}
} // namespace

bool CGameApp::IncludeScript(const std::string& name)
{
    lua_State* L = GetScriptManager()->GetLuaState();
    // Without a Lua state nothing can run, so the call answers false.
    if (!L || !IsDataFolderName(name))
        return false;
    // The stack height is saved so that whatever the chunk or its error leaves behind can be
    // dropped afterwards.
    const int top = lua_gettop(L);
    int status = lua40::STATUS_FILE;
    if (IsDevMode())
    {
        // Development mode runs the loose file of the common folders.
        std::string path;
        if (!BuildCommonScriptPath(name, path))
            return false;
        status = lua40::DoFile(L, path.c_str());
    }
    else
    {
        std::string content;
        // Outside development mode the script is read from the game's data rather than from a
        // loose file.
        if (!ReadScriptData(name.c_str(), content))
            return false;
        status = lua40::DoBuffer(L, content.data(), content.size(), nullptr);
    }
    // The stack is restored before the status is checked, so a failed run does not leave its error
    // message on the stack.
    lua_settop(L, top);
    return status == lua40::STATUS_OK;
}

bool CGameApp::AddMediaLine(const std::string& line)
{
    // With no valid current profile there is no folder to write into, so the call answers false.
    if (!IsValidProfileName(m_ProfileName))
        return false;
    // One gallery entry is one line of the file: a line end inside it would add another.
    if (line.find('\n') != std::string::npos)
    {
        LogPrintf("Erreur( CGameApp \\ AddMediaLine ) : fin de ligne dans l'entrée refusée !\n");
        return false;
    }
    const std::string path = GetProfileFolder(m_ProfileName) + "Media.ini";
    std::string content;
    std::error_code error;
    // An absent file leaves content empty, and the file is then created holding only the new line.
    if (std::filesystem::exists(path, error))
    {
        // A file that is there but cannot be read is never written over as if it were empty.
        std::ifstream in;
        // A path that exists but is not a regular file, such as a folder, leaves the stream closed
        // and is refused below.
        if (std::filesystem::is_regular_file(path, error))
            in.open(path, std::ios::binary);
        if (!in.is_open())
        {
            LogPrintf("Erreur( CGameApp \\ AddMediaLine ) : lecture de %s impossible !\n", path.c_str());
            return false;
        }
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
        {
            LogPrintf("Erreur( CGameApp \\ AddMediaLine ) : lecture de %s impossible !\n", path.c_str());
            return false;
        }
    }
    // Each line is compared without its line end; letter case counts.
    size_t start = 0;
    // For content "a\nb" and line "b", the first pass compares "a", then start moves to 2, end
    // falls to 3 and "b" matches. The call answers true without writing, so duplicates are never
    // added. A '\r' before a '\n' stays part of the compared line.
    while (start < content.size())
    {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        if (content.compare(start, end - start, line) == 0)
            return true;
        start = end + 1;
    }
    // An unterminated last line gets its line end first, so the new entry starts on a line of its
    // own.
    if (!content.empty() && content.back() != '\n')
        content += '\n';
    content += line + "\n";
    std::string why;
    // The whole file is replaced with the new content in one call. On failure only the path is
    // logged, not the reason placed in why.
    if (ReplaceFile(path, content.data(), content.size(), &why))
        return true;
    LogPrintf("Erreur( CGameApp \\ AddMediaLine ) : écriture de %s impossible !\n", path.c_str());
    return false;
}

void CGameApp::UnescapeArgs(char* text)
{
    // A null pointer skips the loop. Otherwise every character up to the terminator is visited
    // once.
    for (; text && *text; ++text)
        if (*text == '$')
            *text = ' ';
}
