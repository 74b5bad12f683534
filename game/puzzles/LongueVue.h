// The telescope: the view onto the temple. The figure shows, animated, when
// "eBanni1SurTerritoire" is 1 (the page asks the scripts' LuneIsBanni1SurTerritoire() first), the
// door open when "ePorte40L" is 1. The first times the player looks ("bFirstTimeIn39L" and
// "bQILunetteL" both 0) the player comments: line 2026 on the figure a second after opening,
// when it shows, then line 2025 two seconds later, each waiting for the line before to end.
// Leaving by "BackToGame" always sends "EndPuzzle" to the scene's script.
#pragma once
#include "game/puzzles/SpeakingPage.h"

#include <cstdint>

class CLongueVueInterface : public CSpeakingPage
{
public:
    static constexpr int32_t LINE_FIGURE = 2026;
    static constexpr int32_t LINE_VIEW = 2025;
    static constexpr uint32_t FIGURE_WAIT = 1000;
    static constexpr uint32_t VIEW_WAIT = 2000;
    // The first-look comments: deciding, waiting before the line on the figure, waiting before
    // the closing line, done.
    enum CommentState : int32_t
    {
        COMMENT_START = 0,
        COMMENT_FIGURE = 1,
        COMMENT_VIEW = 3,
        COMMENT_DONE = 4,
    };

    CLongueVueInterface();
    ~CLongueVueInterface() override;

    void Release() override;
    // The comment timer starts with the program's first Update; the rules run on the system
    // clock, then the queued line plays.
    void Update(int32_t time) override;
    // Rule 5, then the open door and the figure when they show.
    void Draw() override;
    // A display re-creation rebuilds the items: the globals are read again.
    void PreRefresh() override;
    void Refresh() override;
    // Only "BackToGame" matters: its release ends the puzzle.
    void OnEvent(CWidget* widget, int32_t code, uintptr_t argument) override;
    CItem* FindOwnItem(const char* name) const override;

    int32_t GetCommentState() const { return m_commentState; }
    bool IsFigureShown() const { return m_showBanished; }
    bool IsDoorShown() const { return m_showDoor; }

protected:
    const char* BackgroundFile() override { return "jpg\\vue_temple01.jpg"; }
    // The figure and the door, the scripts asked where the figure is, the globals read.
    void Build() override;
    void UpdateRules(int32_t time) override;

private:
    void ReleaseItems();
    void UpdateComments();

    CSprItem* m_banished = nullptr;
    CSprItem* m_door = nullptr;
    bool m_showBanished = false;
    bool m_showDoor = false;
    int32_t m_commentState = COMMENT_START;
};
