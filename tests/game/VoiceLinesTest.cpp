// The rules of spoken lines: voice files and their stand-in, subtitles by speaker, scrambled
// alien speech, retort prices, and the link lists of the multiple-choice area.
#include "game/hud/VoiceLines.h"
#include "platform/system/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace voice;

TEST(VoiceLines, VoiceFileFromTheSoundName)
{
    struct Case
    {
        const char* sound;
        const char* file;
    };
    // In these cases a name ending in .wav, in either case, goes to the wav folder with only its
    // first letter upper case, while the other names keep their case and get the OGG folder and an
    // .ogg ending, the empty name included.
    for (const Case& c : {Case{"BLABLA.WAV", "wav\\Blabla.wav"}, Case{"blabla.wav", "wav\\Blabla.wav"},
                          Case{"Attic_01", "OGG\\Attic_01.ogg"}, Case{"blabla", "OGG\\blabla.ogg"},
                          Case{"", "OGG\\.ogg"}})
        EXPECT_EQ(GetVoiceFile(c.sound), c.file) << c.sound;
}

TEST(VoiceLines, SubtitlesBySpeakerAndOption)
{
    struct Case
    {
        const char* speaker;
        const char* sound;
        bool optionOff;
        bool optionOn;
    };
    // With the option on every case shows. With it off Gardien and Insecte still show and Off and
    // erudit do not. A Player line, the speaker matched in either case, shows only when its sound
    // starts with NV in either case: nv_02 and NV show, but Attic_02, N and the empty sound do
    // not.
    for (const Case& c : {Case{"Gardien", "Attic_01", true, true}, Case{"Insecte", "", true, true},
                          Case{"Off", "NV_01", false, true}, Case{"erudit", "x", false, true},
                          Case{"Player", "Attic_02", false, true}, Case{"player", "nv_02", true, true},
                          Case{"Player", "NV", true, true}, Case{"Player", "", false, true},
                          Case{"Player", "N", false, true}})
    {
        EXPECT_EQ(MustShowSubtitle(c.speaker, c.sound, false), c.optionOff) << c.speaker << " " << c.sound;
        EXPECT_EQ(MustShowSubtitle(c.speaker, c.sound, true), c.optionOn) << c.speaker << " " << c.sound;
    }
    // A null speaker is accepted and shows a subtitle even with the option off.
    EXPECT_TRUE(MustShowSubtitle(nullptr, "", false));
}

TEST(VoiceLines, AlienSpeakersAreUnderstoodByTheirAvatar)
{
    struct Case
    {
        const char* speaker;
        SpeakerKind kind;
        bool plainNone, plainSelenite, plainConque;
    };
    // Names match in any case. Selenite speakers read plainly when either count is 1, Conque
    // speakers only when the third argument is 1, and Other speakers are never scrambled, the name
    // Selenite included.
    for (const Case& c : {Case{"Insomniaque", SpeakerKind::Selenite, false, true, true},
                          Case{"grandlunaire", SpeakerKind::Selenite, false, true, true},
                          Case{"TECHNICIEN", SpeakerKind::Selenite, false, true, true},
                          Case{"Coq", SpeakerKind::Conque, false, false, true},
                          Case{"strangulica", SpeakerKind::Conque, false, false, true},
                          Case{"Gardien", SpeakerKind::Other, true, true, true},
                          Case{"Selenite", SpeakerKind::Other, true, true, true}})
    {
        EXPECT_EQ(GetSpeakerKind(c.speaker), c.kind) << c.speaker;
        EXPECT_EQ(!MustScramble(c.kind, 0, 0), c.plainNone) << c.speaker;
        EXPECT_EQ(!MustScramble(c.kind, 1, 0), c.plainSelenite) << c.speaker;
        EXPECT_EQ(!MustScramble(c.kind, 0, 1), c.plainConque) << c.speaker;
    }
    EXPECT_EQ(GetSpeakerKind(nullptr), SpeakerKind::Other);
}

TEST(VoiceLines, ScrambleKeepsPunctuationBlanksAndLineEnds)
{
    // Bytes in kept pass unchanged; the letters and digits of text must each become one of the
    // eight bytes in signs, position for position.
    const std::string kept = "\t\n\r !\"'(),-.:;?\xA1\xBF";
    const std::string text = "Bonjour, ami!\r\n\xA1Qu'est-ce (\"z\") ?\tOui; non: 42.\xBF";
    const std::string signs = "&~#@$%\xB0*";
    CrtSrand(7);
    std::string first = ScrambleText(text);
    ASSERT_EQ(first.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (kept.find(text[i]) != std::string::npos)
            EXPECT_EQ(first[i], text[i]) << i;
        else
            EXPECT_NE(signs.find(first[i]), std::string::npos) << i;
    }
    // Reseeding with 7 replays the same draws, so the output must match byte for byte.
    CrtSrand(7);
    EXPECT_EQ(ScrambleText(text), first); // the draws come from the program's generator
    // Over many draws every one of the eight signs appears.
    std::string many = ScrambleText(std::string(400, 'a'));
    for (char sign : signs)
        EXPECT_NE(many.find(sign), std::string::npos) << int(static_cast<unsigned char>(sign));
    // IsKeptByScramble must answer true exactly for the bytes in kept over all 256 values; byte 0,
    // which kept cannot hold, must not be kept.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsKeptByScramble(static_cast<unsigned char>(c)), c != 0 && kept.find(char(c)) != std::string::npos)
            << c;
}

TEST(VoiceLines, PriceFillsTheFirstIntegerFieldOnly)
{
    struct Case
    {
        const char* text;
        int32_t price;
        const char* shown;
    };
    // Width and the '-' flag hold for %d, %i, %ld and %u, %% becomes %, and only the first integer
    // field is filled; %s, %n, %x, %p, a lone % and an oversized width stay as written, and %u
    // shows -1 as 4294967295.
    for (const Case& c : {Case{"It costs %d coins.", 12, "It costs 12 coins."},
                          Case{"%5d!", 42, "   42!"}, Case{"%-4i|", 7, "7   |"}, Case{"%ld", -3, "-3"},
                          Case{"100%% sure: %d", 9, "100% sure: 9"}, Case{"%d and %d", 1, "1 and %d"},
                          Case{"%s costs %d", 5, "%s costs 5"}, Case{"%n%x%p", 5, "%n%x%p"},
                          Case{"no field", 5, "no field"}, Case{"trailing %", 5, "trailing %"},
                          Case{"%99999999d", 5, "%99999999d"}, Case{"%u", -1, "4294967295"}})
        EXPECT_EQ(FormatPrice(c.text, c.price), c.shown) << c.text;
}

TEST(VoiceLines, LinkListsStayInsideTheirBuffer)
{
    CLinkList list;
    // Each line is @, the number, the text in brackets, then \r\n; a null text gives empty
    // brackets.
    EXPECT_TRUE(list.Append(5001, "Who are you?"));
    EXPECT_TRUE(list.Append(-1, nullptr));
    EXPECT_EQ(list.GetText(), "@5001[Who are you?]\r\n@-1[]\r\n");

    // A long list keeps whole lines under 1024 bytes with room for the terminating zero; once a
    // line is left out the later ones are too, even short ones.
    CLinkList longList;
    const std::string text(100, 'x');
    int added = 0;
    while (longList.Append(7000 + added, text.c_str()))
        ++added;
    // For ids 7000 to 7008: 1 + 4 + 1 + 100 + 1 + 2 = 109 bytes. Nine lines make 981, and a tenth
    // would reach 1090, past 1023.
    EXPECT_EQ(added, 9); // each line is 109 bytes
    EXPECT_LT(longList.GetText().size(), CLinkList::CAPACITY);
    EXPECT_TRUE(longList.IsFull());
    EXPECT_FALSE(longList.Append(1, ""));
    EXPECT_EQ(longList.GetText().size(), 9u * 109u);

    // A line of exactly the room left (1023 bytes in all) fits; one byte more does not.
    CLinkList exact;
    // With id 1 the markup @1[ and ]\r\n takes 6 bytes, so 1017 letters give 1023 bytes; 1018
    // would need 1024, leaving no room for the zero.
    EXPECT_TRUE(exact.Append(1, std::string(1023 - 6, 'y').c_str()));
    EXPECT_EQ(exact.GetText().size(), 1023u);
    CLinkList over;
    EXPECT_FALSE(over.Append(1, std::string(1024 - 6, 'y').c_str()));
    EXPECT_EQ(over.GetText(), "");
}
