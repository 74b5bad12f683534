// The rules the in-game page follows when it speaks a line: where the line's voice file lies,
// which speakers talk in a tongue the player may not understand (their subtitles scrambled until
// the player's avatar speaks it), when a subtitle shows, how a retort's price enters its text,
// and the "@id[text]" link lists of subjects and options.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace voice
{
// The voice that stands in for any line whose own file cannot be played.
constexpr const char* FALLBACK_VOICE_FILE = "wav\\Blabla.wav";

// The file of a line's voice from the sound name of its string-table entry: the stand-in
// voice for "BLABLA.WAV" (any letter case), else "OGG\<name>.ogg".
std::string GetVoiceFile(const std::string& soundName);

enum class SpeakerKind
{
    Other,
    Selenite, // "Insomniaque", "Insecte", "EruditSelenite", "GrandLunaire", "Technicien"
    Conque,   // "Banni", "Voracia", "Sagittaria", "Mephitia", "Strangulica", "Gladiata", "Coq"
};

// The group of a speaker name (any letter case); Other for null.
SpeakerKind GetSpeakerKind(const char* speaker);

// Whether a speaker's subtitle shows. Narrators ("Off", "Erudit") follow the subtitles option;
// the player ("Player") too, except for lines whose sound name begins with "NV" (any case),
// which always show; everyone else always shows. soundName is that of the line's entry (empty
// when the line has none, as for id -1).
bool MustShowSubtitle(const char* speaker, const std::string& soundName, bool subtitlesOn);

// Whether a speaker's text is scrambled, given the script globals "bAvatarSelenite" and
// "bAvatarConque" (truncated to integers): a Selenite speaker is understood once the avatar is
// Selenite or Conque, a Conque speaker only once it is Conque.
bool MustScramble(SpeakerKind kind, int32_t avatarSelenite, int32_t avatarConque);

// The text with each byte but blanks, line ends and punctuation replaced by one of eight signs
// drawn with GetRandom (8).
std::string ScrambleText(const std::string& text);
// Whether ScrambleText keeps the byte.
bool IsKeptByScramble(unsigned char c);

// A retort's text with its price: the first integer field of the text ("%d", "%i" or "%u" with
// any flags, width and precision) shows the price and "%%" shows "%". The text is never handed
// to printf as a format: any other "%" sequence stays as written.
std::string FormatPrice(const std::string& text, int32_t price);

// A list of links for the multiple-choice area, one line "@<id>[<text>]\r\n" per entry, kept
// within the area's 1024-byte buffer (its terminating zero included): an entry that would not
// fit whole is left out, and so is every later one.
class CLinkList
{
public:
    static constexpr size_t CAPACITY = 1024;

    // False when the entry was left out.
    bool Append(int32_t id, const char* text);
    const std::string& GetText() const { return m_Text; }
    bool IsFull() const { return m_bFull; }

private:
    std::string m_Text;
    bool m_bFull = false;
};
} // namespace voice
