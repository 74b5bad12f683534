// Conversations: subjects, retorts and speakers.
//
// A subject is a named, numbered list of retorts, each retort one spoken line (a localised text
// id that also names the line's voice) with its speaker. Scripts build the subjects and speakers
// and step through a conversation with the in-game page's text commands:
//   PlaySubject (retort ready) -> StartRetort (playing; the page plays the line)
//   -> EndRetort with the line's id (next retort ready, or the subject ended) -> ...
//   -> CloseDialog or ResetSubjects.
// WhoHasToTalk tells the scripts which step they are at. CGameDialogSystem, the one object of the
// program, adds the script notifications, the link to the in-game page and the set of subjects
// already played, which is the only part a saved game carries.
#pragma once
#include "game/SaveFile.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>

class CReader;

class CDialogRetort
{
public:
    CDialogRetort(std::string speaker, int32_t lineId) : m_Speaker(std::move(speaker)), m_nLineId(lineId) {}
    virtual ~CDialogRetort() = default;
    std::string m_Speaker;
    int32_t m_nLineId;
};

class CDialogSubject
{
public:
    CDialogSubject(std::string name, int32_t id, uint32_t flags) : m_Name(std::move(name)), m_nFlags(flags), m_nId(id) {}
    virtual ~CDialogSubject() = default;
    std::string m_Name;
    uint32_t m_nFlags; // the scripts' bits; SUBJECT_SKIPPED marks one PlaySubjectId passes over
    int32_t m_nId;
    std::list<CDialogRetort> m_Retorts;
};

class CDialogSpeaker
{
public:
    CDialogSpeaker(std::string name, uint32_t colour) : m_Name(std::move(name)), m_nColour(colour) {}
    virtual ~CDialogSpeaker() = default;
    std::string m_Name;
    uint32_t m_nColour; // 0xAARRGGBB
};

constexpr uint32_t SUBJECT_SKIPPED = 2;

class CDialogSystem
{
public:
    CDialogSystem();
    virtual ~CDialogSystem();

    // Empties the speakers, then ResetSubjects.
    virtual void Clear();
    // Destroys every subject; no current subject; the flags cleared; last speaker "NoDial".
    virtual void ResetSubjects();
    // Appends a subject (flags 1 when flag is 1, else 0); a name already there is added again.
    virtual void AddSubject(const char* name, int32_t id, int32_t flag);
    // Adds the speaker, or gives the one of that name the new colour.
    virtual void AddSpeaker(const char* name, uint32_t colour);
    // Appends a retort to the first subject of that name; nothing when there is none.
    virtual void AddSubjectRetort(const char* subject, const char* speaker, int32_t lineId);
    virtual void SetSubjectFlag(const char* subject, uint32_t bits, bool on);
    // True when any of the bits is set; false for a missing subject.
    virtual bool TestSubjectFlag(const char* subject, uint32_t bits);
    // Erases the first subject of that name.
    virtual void RemoveSubject(const char* subject);
    // Makes the subject current with its first retort ready; false when it is missing or has no
    // retort (the subject has then ended).
    virtual bool PlaySubject(const char* name);
    // Plays the first subject of that id that the test accepts; false when none.
    virtual bool PlaySubjectIdIf(int32_t id, const std::function<bool(const CDialogSubject&)>& test);
    // No current subject; true.
    virtual bool DeselectSubject();
    // Ends the playing retort when it has that line id: the next retort becomes ready, or the
    // subject ends. False, and nothing changes, otherwise.
    virtual bool EndRetort(int32_t lineId);
    // No current subject, the subject not ended, last speaker "NoDial"; true.
    virtual bool CloseDialog();
    // The ready retort starts playing; true.
    virtual bool StartRetort();
    // The ready retort's speaker, else "Running" while a retort plays, else "SubjectEnd" when
    // the subject ended, else "NoDial".
    virtual std::string WhoHasToTalk();
    // The speaker of that name while a retort of the current subject is ready or playing, else null.
    virtual CDialogSpeaker* FindSpeaker(const char* name);

    // The played subjects into a saved game: a 32-bit count, then each name as a 32-bit length
    // and its bytes, in name order. False when a name is too long to be read back.
    bool Save(save::COutput& out) const;
    // Reads what Save wrote into the played subjects. False on a short read or a name longer
    // than a name may be; the played subjects are then empty.
    bool Load(CReader& in);

    // The current subject, or null; the current retort (kept when the subject is closed), or null.
    CDialogSubject* GetCurrentSubject();
    CDialogRetort* GetCurrentRetort();
    const std::list<CDialogSubject>& GetSubjects() const { return m_Subjects; }
    const std::set<std::string>& GetPlayedSubjects() const { return m_PlayedSubjects; }
    std::set<std::string>& GetPlayedSubjects() { return m_PlayedSubjects; }

    bool m_bRetortPlaying = false;
    bool m_bRetortReady = false;
    bool m_bSubjectEnded = false;
    std::string m_LastSpeaker;

protected:
    CDialogSubject* FindSubject(const char* name);

    std::list<CDialogSubject> m_Subjects;
    std::map<std::string, CDialogSpeaker> m_Speakers;
    std::list<CDialogSubject>::iterator m_CurSubject;
    bool m_bHasSubject = false;
    // The current retort and the subject it belongs to. Deselecting or closing the subject keeps
    // them: a retort still marked ready or playing stays the one WhoHasToTalk and EndRetort see.
    std::list<CDialogSubject>::iterator m_RetortSubject;
    std::list<CDialogRetort>::iterator m_CurRetort;
    bool m_bHasRetort = false;
    // The subjects already played; kept here so that Save and Load belong to the base.
    std::set<std::string> m_PlayedSubjects;
};

// The game's dialogue state: notifications to the current scene's script, the in-game page's
// subject list and retort display, the played subjects, and its part of saved games.
class CGameDialogSystem : public CDialogSystem, public ISaveChunkOwner
{
public:
    // Remembers the name as played, then plays it; the scene's script gets "StartSubject".
    bool PlaySubject(const char* name) override;
    // Plays the first subject of that id whose SUBJECT_SKIPPED bit is clear; true.
    bool PlaySubjectId(int32_t id);
    // Stores the flag; when on, no subject is current and the in-game page shows the subjects.
    bool SetProposing(bool on);
    // A new game: no speaker, subject or subject list, and no subject played.
    void Forget();
    // The scene's script gets "EndRetort" with the line id when the retort ended.
    bool EndRetort(int32_t lineId) override;
    // Also hides the cursor and has the in-game page play the retort.
    bool StartRetort() override;
    // Also ends the in-game page's dialogue display.
    bool CloseDialog() override;

    bool SaveChunk(save::COutput& out) override { return Save(out); }
    bool LoadChunk(CReader& in) override { return Load(in); }

    bool m_bProposing = false;

private:
    // ActionNotifyScript to the current scene's script, when there is a current scene.
    void NotifyScene(const char* item, const char* action, int32_t value);
};

// The one dialogue state of the program.
CGameDialogSystem& GetGameDialogSystem();
