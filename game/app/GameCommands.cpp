// The text commands the scripts send to the game through the script command SendCommand.
#include "game/app/GameApp.h"

#include "display/ColorFilter.h"
#include "game/app/MusicManager.h"
#include "script/ScriptFunction.h"

#include <cstdio>
#include <strings.h>

namespace
{
// Panorama rotation and mouse velocity for the speed digits "0" to "4".
struct SpeedPair
{
    float rotation;
    float mouseVelocity;
};
constexpr SpeedPair SPEEDS[] = {{0.25f, 1.0f}, {0.5f, 1.5f}, {1.0f, 2.0f}, {1.5f, 2.5f}, {2.5f, 3.0f}};

const char* const YES = "1";
const char* const NO = "0";

// A colour component: outside 0..255 (negative ones too) becomes 255.
uint32_t Component(int value) { return value < 0 || value > 255 ? 255u : static_cast<uint32_t>(value); }

// "%d %s": a number then one word (at most 259 characters); false when either is missing.
bool NumberAndWord(const char* text, int& number, std::string& word)
{
    char buffer[260] = {};
    if (std::sscanf(text, "%d %259s", &number, buffer) != 2)
        return false;
    word = buffer;
    return true;
}

int Number(const char* text, int fallback)
{
    int value = fallback;
    std::sscanf(text, "%d", &value);
    return value;
}

struct Command
{
    const char* name;
    const char* (*run)(CGameApp& game, const char* arguments);
};

CMusicManager* Music(CGameApp& game) { return game.GetMusicManager(); }

const Command COMMANDS[] = {
    {"SetSpeed", [](CGameApp&, const char* a) -> const char* {
         CGameApp::ApplySpeed(a);
         return nullptr;
     }},
    {"SetCenterView", [](CGameApp& game, const char* a) -> const char* {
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
         std::sscanf(a, "R=%d G=%d B=%d A=%d", &r, &g, &b, &alpha);
         game.SetColorFilterColor(Component(alpha) << 24 | Component(r) << 16 | Component(g) << 8 | Component(b));
         return nullptr;
     }},
    {"PlayComics", [](CGameApp& game, const char* a) -> const char* {
         game.StartComics(a);
         return nullptr;
     }},
    {"MsgBox", [](CGameApp& game, const char*) -> const char* {
         game.CreateScreen("MsgBox");
         return YES;
     }},
    {"PlayAmbientMusic", [](CGameApp& game, const char* a) -> const char* {
         int volume = 0;
         std::string file;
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
    if (!digit || digit[0] < '0' || digit[0] > '4')
        return;
    const SpeedPair& pair = SPEEDS[digit[0] - '0'];
    CScriptFunction::SetSpeed(pair.rotation);
    CScriptFunction::SetMouseVelocity(pair.mouseVelocity);
}

void CGameApp::EnableColorFilter(bool on) { m_bColorFilterOn = on; }

void CGameApp::SetColorFilterColor(uint32_t colour)
{
    m_nColorFilterColor = colour;
    m_pColorFilter->SetColorValue(colour);
}

const char* CGameApp::SendCommand(const char* name, const char* arguments)
{
    if (!name)
        return nullptr;
    const std::string argument = arguments ? arguments : "";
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
        return m_ProfileVarResult.c_str();
    }
    if (strcasecmp(name, "SetProfileVar") == 0)
    {
        // The key is the text before the first blank, the value the next word after it; a key
        // without a value writes nothing.
        const size_t blank = argument.find(' ');
        if (blank == std::string::npos)
            return nullptr;
        const size_t start = argument.find_first_not_of(" \t\r\n", blank);
        if (start == std::string::npos)
            return nullptr;
        const size_t end = argument.find_first_of(" \t\r\n", start);
        const std::string value = argument.substr(start, end == std::string::npos ? end : end - start);
        WriteProfileKey(m_ProfileName, argument.substr(0, blank).c_str(), value.c_str());
        return nullptr;
    }
    for (const Command& command : COMMANDS)
        if (strcasecmp(command.name, name) == 0)
            return command.run(*this, argument.c_str());
    return nullptr;
}
