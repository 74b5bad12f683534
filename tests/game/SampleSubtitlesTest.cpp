// The sample's subtitles can be read, in French and in English: every line it shows under a movie
// (its subtitle files) or over a voice (the string table's lines that have a voice) stays up at
// least 1.5 s and as long as reading it takes at 15 characters a second, and the movie or the
// voice behind it lasts that long. Read from the data folder that the build makes.
#include "core/Core.h"
#include "game/hud/VoiceLines.h"
#include "movie/SubTitles.h"
#include "movie/player/VmvFormat.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "sound/SoundReaders.h"
#include "support/Reading.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using test::ReadingSeconds;

// Times are written to the millisecond.
constexpr double SLACK = 0.001;

const char* const kLanguages[] = {"FR", "UK"};

// Seconds as a reader of the failure wants them.
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::filesystem::path DataFolder()
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    return data ? data : "";
}

// The data folder's loose files of that extension, by path.
std::vector<std::filesystem::path> LooseFiles(const std::string& extension)
{
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// How long a sound of the data lasts, in seconds; negative when it cannot be opened.
double SoundSeconds(const std::string& file)
{
    uint32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    const bool ogg = file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0;
    OggReaderContext oggContext;
    WavReaderContext wavContext;
    const int32_t opened = ogg ? OggOpenForLoad(file.c_str(), &bytes, &rate, &bits, &channels, &oggContext)
                               : WavOpenForLoad(file.c_str(), &bytes, &rate, &bits, &channels, &wavContext);
    if (!opened)
        return -1.0;
    if (ogg)
        OggClose(&oggContext);
    else
        WavClose(&wavContext);
    const double frameBytes = double(channels) * double(bits / 8);
    return rate && frameBytes > 0.0 ? double(bytes) / frameBytes / double(rate) : -1.0;
}
} // namespace

TEST(SampleSubtitles, EveryMovieLineStaysUpLongEnoughToBeReadAndTheMovieLastsAsLong)
{
    ASSERT_FALSE(DataFolder().empty());
    // The movies' lengths, by name: their frames at their frame rate.
    std::map<std::string, double> movies;
    for (const std::filesystem::path& movie : LooseFiles(".qmv"))
    {
        const std::string bytes = test::ReadFile(movie.string());
        ASSERT_GE(bytes.size(), VMV_HEADER_SIZE) << movie;
        VmvHeader header;
        VmvParseHeader(reinterpret_cast<const uint8_t*>(bytes.data()), header);
        movies[movie.stem().string()] = double(header.frameCount) / double(header.Fps());
    }
    // Every subtitle file lies beside its movie, or in a language's folder, under the movie's name.
    size_t lines = 0;
    std::map<std::string, size_t> languages;
    for (const std::filesystem::path& file : LooseFiles(".srt"))
    {
        const std::string where = std::filesystem::relative(file, DataFolder()).generic_string();
        for (const char* language : kLanguages)
            if (where.rfind(std::string("LOC/") + language + "/", 0) == 0)
                ++languages[language];
        ASSERT_TRUE(movies.count(file.stem().string())) << where << ": no movie of that name";
        const double movieSeconds = movies[file.stem().string()];
        const std::string bytes = test::ReadFile(file.string());
        CSrtSubTitleList list;
        list.ReadBuffer(bytes.data(), bytes.size());
        EXPECT_FALSE(list.GetEntries().empty()) << where;
        for (const SubTitleEntry& entry : list.GetEntries())
        {
            ++lines;
            EXPECT_GE(entry.end - entry.start, ReadingSeconds(entry.text) - SLACK)
                << where << ": \"" << entry.text << "\" shows from " << Seconds(entry.start) << " to "
                << Seconds(entry.end);
            EXPECT_GE(entry.start, 0.0f) << where << ": \"" << entry.text << "\"";
            EXPECT_LE(entry.end, movieSeconds + SLACK)
                << where << ": \"" << entry.text << "\" ends after its movie (" << Seconds(movieSeconds) << ")";
        }
    }
    EXPECT_GT(lines, 0u);
    for (const char* language : kLanguages)
        EXPECT_GT(languages[language], 0u) << "no subtitles in " << language;
}

TEST(SampleSubtitles, EveryVoiceLastsAsLongAsItsLineTakesToReadInEachLanguage)
{
    ASSERT_FALSE(DataFolder().empty());
    CCore* core = new CCore();
    CCore::SetCore(core);
    CFileManager* files = core->GetFileManager();
    files->SetDevMode(false);
    files->SetDataFolder("datas");
    files->SetDiscCallback([](int, void*) { return false; }, nullptr);
    files->SetRootPath(DataFolder().string().c_str());
    ASSERT_TRUE(files->ReadFileList("INS\\Install.ins"));

    std::map<std::string, double> voices; // file -> seconds, or negative for a line without voice
    for (int language = 0; language < 2; ++language)
    {
        files->SetLanguage(language);
        ASSERT_STREQ(CFileManager::GetLanguageFolder(language), (std::string(kLanguages[language]) + "\\").c_str());
        CStringManager strings(files);
        ASSERT_TRUE(strings.Load("Txt\\ZP3.bin")) << kLanguages[language];
        size_t spoken = 0;
        for (const auto& [id, entry] : strings.GetTable())
        {
            if (entry.m_Name.empty())
                continue;
            const std::string file = voice::GetVoiceFile(entry.m_Name);
            if (!voices.count(file))
                voices[file] = SoundSeconds(file);
            if (voices[file] < 0.0)
                continue;
            ++spoken;
            EXPECT_GE(voices[file], ReadingSeconds(entry.m_Text) - SLACK)
                << kLanguages[language] << " line " << id << " \"" << entry.m_Text << "\": its voice " << file
                << " lasts " << Seconds(voices[file]);
        }
        // The guardian's, the insect's, the player's and the workshop's lines at least.
        EXPECT_GT(spoken, 20u) << kLanguages[language];
    }
    CCore::SetCore(nullptr);
}
