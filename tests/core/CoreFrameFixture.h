// A created core that runs frames headless, with stand-ins that record what the frame does:
// the transitions asked for, the frame ends, pages, movie items and transition effects.
#pragma once
#include "CoreFixture.h"

#include "core/ScriptObject.h"
#include "display/Transition.h"
#include "movie/MovieItem.h"

#include <string>
#include <vector>

namespace coretest
{
inline std::vector<std::string> g_events;

// A core whose hooks record into g_events and its own lists.
class FrameCore : public CCore
{
public:
    CTransition* CreateTransition(int32_t code) override
    {
        transitions.push_back(code);
        return transitionToGive;
    }
    void OnFrameEnd(bool completed) override
    {
        frameEnds.push_back(completed);
        CCore::OnFrameEnd(completed);
    }
    void PreFrame() override { g_events.push_back("pre-frame"); }
    bool IsSkipRequested(const char*, int32_t) override { return skip; }
    void OnVideoStart() override { ++videoStarts; }
    void OnCommand(int32_t script, const char* item, const char* action, void* data, int32_t value) override
    {
        g_events.push_back(std::string("action ") + item + ":" + action);
        if (std::string(item) == "Keyboard" && std::string(action) == "Esc")
            escapes.push_back(script);
        CCore::OnCommand(script, item, action, data, value);
    }
    void OnVideoEnd() override { ++videoEnds; }

    std::vector<int32_t> transitions;
    std::vector<bool> frameEnds;
    std::vector<int32_t> escapes; // the scripts that heard Escape, in order
    CTransition* transitionToGive = nullptr;
    bool skip = false;
    int videoStarts = 0, videoEnds = 0;
};

// A page that records its start-up, its frames and its end.
class FakePage : public CScriptObject
{
public:
    explicit FakePage(std::string name, bool initResult = true) : m_Tag(std::move(name)), m_bInit(initResult) {}
    ~FakePage() override { g_events.push_back(m_Tag + " deleted"); }
    bool Init() override
    {
        g_events.push_back(m_Tag + " init");
        return m_bInit;
    }
    void Update(int32_t) override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    void Draw() override { ++draws; }
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    std::string m_Tag;
    bool m_bInit;
    int updates = 0, draws = 0;
    void (*onUpdate)() = nullptr;
};

// A movie item that opens and plays as told.
class FakeMovie : public CMovieItem
{
public:
    static inline bool createResult = true;
    static inline bool playResult = true;
    static inline int32_t state = MOVIE_PLAYING;
    static inline int live = 0, draws = 0, stops = 0;
    static inline std::string lastFile;
    static inline float lastWidth = 0.0f, lastHeight = 0.0f;

    FakeMovie() { ++live; }
    ~FakeMovie() override { --live; }
    bool Create(const char* name, CDirectDrawWindow*, const char* file, float x, float y, float width, float height,
                bool, bool) override
    {
        Init(name, x, y, width, height);
        lastFile = file ? file : "";
        lastWidth = width;
        lastHeight = height;
        return createResult;
    }
    int32_t GetState() override { return state; }
    bool Play() override { return playResult; }
    bool Stop() override
    {
        ++stops;
        return true;
    }
    void Draw() override { ++draws; }

    static CMovieItem* Make() { return new FakeMovie(); }
    static void Reset()
    {
        createResult = playResult = true;
        state = MOVIE_PLAYING;
        draws = stops = 0;
        lastFile.clear();
    }
};

// A transition effect that counts its calls and ends when told.
class FakeTransition : public CTransition
{
public:
    void Start() override { ++starts; }
    bool Finish() override
    {
        ++finishes;
        return true;
    }
    bool Update(int32_t) override
    {
        ++updates;
        return true;
    }
    bool Draw() override { return done; }
    int starts = 0, finishes = 0, updates = 0;
    bool done = false;
};

class FrameTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        g_events.clear();
        FakeMovie::Reset();
        SetMovieItemFactory(nullptr);
    }

    void TearDown() override
    {
        SetMovieItemFactory(nullptr);
        CoreTest::TearDown();
    }

    // A created core on the sample data folder (loose files in development mode).
    FrameCore* MakeSampleCore(bool devMode = true)
    {
        const char* sample = std::getenv("ALDANE_DATA_DIR");
        EXPECT_NE(sample, nullptr);
        WriteConfig({{"DEVMODE", devMode ? "1" : "0"}, {"LOG", "1"}, {"LOC", "FR"}}, std::string(sample) + "/");
        dataFolder = std::string(sample) + "/";
        FrameCore* core = MakeCore<FrameCore>();
        EXPECT_TRUE(core->Create(Record())) << capture.Text();
        core->transitions.clear();
        core->frameEnds.clear();
        g_events.clear();
        return core;
    }

    static void Frame(CCore* core, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            core->FrameTask(&core->GetFrameTask());
    }

    // Loads and selects the sample's level on the given scene and runs the frames that apply it.
    static void EnterSampleLevel(FrameCore* core, const char* scene)
    {
        core->PostLoadLevel("Lvl\\Level1.lvl");
        core->PostSetCurLevel("Level1", "Level1", scene, "");
        Frame(core);
        core->transitions.clear();
        core->frameEnds.clear();
    }
};
} // namespace coretest
