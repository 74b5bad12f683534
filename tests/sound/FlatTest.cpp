// The flat interface: the table walked row by row (every function called once, with empty
// arguments, on an open manager: refusals, never a crash), the rows' names against their targets,
// and a few plays driven through the flat functions alone.
#include "SoundTestSupport.h"

#include "sound/library/SoundFlat.h"

#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{
// Calls a flat function with the manager and value-initialised arguments.
template <class Result, class... Parameters>
void CallWithEmptyArguments(Result (*function)(CSoundManager*, Parameters...), CSoundManager* manager)
{
    std::tuple<std::decay_t<Parameters>...> arguments{};
    std::apply([&](auto&... a) { (void)function(manager, a...); }, arguments);
}

struct Row
{
    std::string name;
    std::string target;
    std::function<void(CSoundManager*)> call;
};

std::vector<Row> Rows()
{
    std::vector<Row> rows;
#define SOUND_FLAT_ROW0(name, result, parameters, target)                                                       \
    rows.push_back(Row{#name, #target, [](CSoundManager*) { SndMgr_Destroy(SndMgr_##name()); }});
#define SOUND_FLAT_ROW(name, result, parameters, target)                                                        \
    rows.push_back(Row{#name, #target, [](CSoundManager* m) { CallWithEmptyArguments(&SndMgr_##name, m); }});
    SOUND_FLAT_TABLE(SOUND_FLAT_ROW0, SOUND_FLAT_ROW)
#undef SOUND_FLAT_ROW0
#undef SOUND_FLAT_ROW
    return rows;
}

class FlatTest : public soundtest::SoundLibraryTest
{
};

TEST(FlatTableTest, TheTableHasTheLibrarysTwoHundredAndEightFunctionsEachOnItsOperation)
{
    std::vector<Row> rows = Rows();
    EXPECT_EQ(rows.size(), 208u);
    std::set<std::string> names;
    for (const Row& r : rows)
    {
        EXPECT_TRUE(names.insert(r.name).second) << r.name << " twice";
        // Every row forwards to the operation of its name, but for the documented ones.
        if (r.name == "Create" || r.name == "Destroy")
            continue;
        std::string operation = r.name == "InitializeEx" ? "Initialize" : r.name;
        EXPECT_EQ(r.target.find("manager->" + operation + "("), 0u) << r.name << " forwards to " << r.target;
    }
    EXPECT_NE(Rows()[2].target.find("(version, 0)"), std::string::npos) << "Initialize passes no check";
    EXPECT_NE(Rows()[3].target.find("(version, check)"), std::string::npos);
}

TEST_F(FlatTest, EveryFlatFunctionOnceWithEmptyArguments)
{
    Open(SOUND_OPEN_3D | SOUND_OPEN_NO_LIST_THREAD | SOUND_OPEN_LIST_TIMER);
    for (const Row& r : Rows())
    {
        SCOPED_TRACE(r.name);
        // Destroy is walked on a manager of its own.
        CSoundManager* own = r.name == "Destroy" ? SndMgr_Create() : nullptr;
        r.call(own ? own : m.get());
    }
    // Destroy with null does nothing.
    SndMgr_Destroy(nullptr);
}

TEST_F(FlatTest, PlaysDrivenThroughTheFlatFunctions)
{
    CSoundManager* manager = SndMgr_Create();
    ASSERT_NE(manager, nullptr);
    // Initialize never reads the DirectSound version; InitializeEx with a flag does.
    ASSERT_TRUE(SndMgr_Initialize(manager, SOUND_LIBRARY_VERSION));
    EXPECT_EQ(manager->GetDSoundVersionText(), nullptr);
    ASSERT_TRUE(SndMgr_InitializeEx(manager, SOUND_LIBRARY_VERSION, 1)) << SndMgr_GetErrorText(manager);
    EXPECT_NE(manager->GetDSoundVersionText(), nullptr);
    int window;
    ASSERT_TRUE(SndMgr_Open(manager, &window, SndMgr_GetDevice(manager, 0), SOUND_OPEN_2D));
    EXPECT_EQ(SndMgr_GetWindow(manager), &window);
    auto source = soundtest::MemorySound::Mono16(soundtest::Ramp(20000, 1));
    LoadedSound sound{};
    ASSERT_TRUE(SndMgr_LoadSound(manager, "flat", &sound, soundtest::MemoryInfo, soundtest::MemoryRead,
                                 soundtest::MemoryClose, &source, 0));
    int32_t first = 0, second = 0;
    ASSERT_TRUE(SndMgr_PlayLoadedSound(manager, &sound, 0, &first));
    ASSERT_TRUE(SndMgr_PlayLoadedSound(manager, &sound, 0, &second));
    EXPECT_NE(first, second);
    // Pause and resume reach every instance of the sound.
    ASSERT_TRUE(SndMgr_PauseInstances(manager, &sound));
    EXPECT_FALSE(SndMgr_IsInstancePlaying(manager, first));
    EXPECT_FALSE(SndMgr_IsInstancePlaying(manager, second));
    EXPECT_FALSE(SndMgr_IsSoundPlaying(manager, &sound));
    ASSERT_TRUE(SndMgr_ResumeInstances(manager, &sound));
    EXPECT_TRUE(SndMgr_IsInstancePlaying(manager, first));
    EXPECT_TRUE(SndMgr_IsInstancePlaying(manager, second));
    // Results and last errors come through unchanged.
    EXPECT_FALSE(SndMgr_Play2D(manager, nullptr, 0));
    EXPECT_EQ(SndMgr_GetLastErrorCode(manager), SOUND_ERROR_ARGUMENT);
    EXPECT_STREQ(SndMgr_GetErrorText(manager), "SoundManager Error -1360\tUndefined error.");
    EXPECT_EQ(SndMgr_DSB_Stop(manager, nullptr), DSERR_INVALIDPARAM);
    ASSERT_TRUE(SndMgr_UnloadSound(manager, &sound));
    ASSERT_TRUE(SndMgr_Close(manager));
    SndMgr_Destroy(manager);
}
} // namespace
