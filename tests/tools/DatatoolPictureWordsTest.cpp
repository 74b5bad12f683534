// The words in the sample's pictures: the art commands draw the texts of the language's string
// listing given with --strings, in the game's face, so that the code page's accented capitals keep
// their accents; a listing that lacks a picture's word is refused. The sample builds every
// picture that carries words once per language, from pictures-with-words.txt: each lies in the
// French and in the English folder of the data, none in a common folder.
#include "support/TestSupport.h"
#include "MeshViewPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The first and last ids of the pictures' words (tools/datatool/ArtWords.h), and the gallery
// hall's word that the view pictures below draw.
constexpr int FIRST_WORD = 7500, LAST_WORD = 7539, HALL_WORD = 7532;

class DatatoolPictureWordsTest : public ::testing::Test
{
protected:
    // A listing of every picture word, "X" each, the hall's word and the others given; without the
    // id left out.
    std::string Listing(const std::string& hall, int leftOut = 0, const std::map<int, std::string>& others = {})
    {
        std::string text;
        for (int id = FIRST_WORD; id <= LAST_WORD; ++id)
            if (id != leftOut)
            {
                std::string word = id == HALL_WORD ? hall : "X";
                if (const auto other = others.find(id); other != others.end())
                    word = other->second;
                text += std::to_string(id) + "\tWORD\t" + word + "\n";
            }
        const std::string path = dir / ("listing" + std::to_string(++listings) + ".txt");
        test::WriteFile(path, text);
        return path;
    }

    // The view picture with the hall's word of the listing.
    meshview::Picture View(const std::string& hall)
    {
        const std::string out = dir / "view.ppm";
        const test::ToolRun run = test::Datatool(dir, "view-draw " + out + " 256 192 --word 7532 --strings " +
                                                          Listing(hall));
        EXPECT_EQ(run.code, 0) << run.err;
        meshview::Picture picture;
        EXPECT_TRUE(meshview::ReadPpm(out, picture));
        return picture;
    }

    test::TempDir dir;
    int listings = 0;
};

// The first and last rows that hold the word's white ink; -1, -1 when none does.
std::pair<int, int> InkRows(const meshview::Picture& picture)
{
    int first = -1, last = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint32_t c = picture.At(x, y);
            if ((c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200)
            {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    return {first, last};
}

TEST_F(DatatoolPictureWordsTest, AccentedCapitalsKeepTheirAccents)
{
    // Code page 1252: the accent stands above the capital, the cedilla under it.
    const struct
    {
        const char* accented;
        const char* plain;
        bool below;
    } cases[] = {{"\xC0", "A", false}, {"\xC9", "E", false}, {"\xCA", "E", false}, {"\xC8", "E", false},
                 {"\xCE", "I", false}, {"\xD4", "O", false}, {"\xDB", "U", false}, {"\xC7", "C", true}};
    for (const auto& c : cases)
    {
        const std::pair<int, int> plain = InkRows(View(c.plain)), accented = InkRows(View(c.accented));
        ASSERT_GE(plain.first, 0) << c.plain;
        if (c.below)
        {
            EXPECT_EQ(accented.first, plain.first) << c.plain;
            EXPECT_GT(accented.second, plain.second + 2) << "a cedilla under " << c.plain;
        }
        else
        {
            EXPECT_LT(accented.first, plain.first - 2) << "an accent over " << c.plain;
            EXPECT_EQ(accented.second, plain.second) << c.plain;
        }
    }
}

TEST_F(DatatoolPictureWordsTest, WordsComeFromTheListingAndAListingMustHoldThemAll)
{
    // Another listing, other words; no listing, no words.
    const std::string board = dir / "board.jpg";
    std::vector<std::string> made;
    for (bool withListing : {true, false})
        for (const std::string& title : {std::string("ENQU\xCA"
                                                     "TE"),
                                         std::string("INVESTIGATION")})
        {
            std::string text;
            for (int id = FIRST_WORD; id <= LAST_WORD; ++id)
                text += std::to_string(id) + "\tWORD\t" + (id == 7504 ? title : "X") + "\n";
            test::WriteFile(dir / "board.txt", text);
            const test::ToolRun run = test::Datatool(dir, "doc-art board-back " + board +
                                                              (withListing ? " --strings " + dir / "board.txt" : ""));
            ASSERT_EQ(run.code, 0) << run.err;
            made.push_back(test::ReadFile(board));
        }
    EXPECT_NE(made[0], made[1]) << "each listing's title";
    EXPECT_EQ(made[2], made[3]) << "no listing, no title";
    EXPECT_NE(made[0], made[2]);

    // A listing without one of the words, and none at all, are refused.
    const struct
    {
        std::string arguments, message;
    } refused[] = {
        {"--strings " + Listing("X", 7520), "has no text 7520 for the pictures' words"},
        {"--strings " + dir / "none.txt", "cannot read"},
        {"--strings", "--strings needs a listing"},
    };
    for (const auto& r : refused)
    {
        const test::ToolRun run = test::Datatool(dir, "atelier-art I_Atelier.jpg " + dir / "a.jpg " + r.arguments);
        EXPECT_EQ(run.code, 1) << r.arguments;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    const test::ToolRun word = test::Datatool(dir, "view-draw " + dir / "v.ppm" + " 64 64 --word 7400");
    EXPECT_EQ(word.code, 2);
    EXPECT_NE(word.err.find("bad value '7400' for --word"), std::string::npos) << word.err;
}

TEST_F(DatatoolPictureWordsTest, TheClearAndRestartButtonsCarryTheirWord)
{
    // Each button drawn from three listings: the words of one, then its clear word changed, then
    // its restart word changed. A button shows the word that makes it differ.
    constexpr int CLEAR = 7538, RESET = 7539;
    const struct
    {
        const char* file;
        int word;
    } buttons[] = {{"SC_annuler.SPR", CLEAR}, {"SL_annuler.SPR", RESET}, {"SV_bouton_valider.SPR", RESET}};
    const std::string listings[] = {Listing("X", 0, {{CLEAR, "EFFACER"}, {RESET, "\xC0 Z\xC9RO"}}),
                                    Listing("X", 0, {{CLEAR, "CLEAR"}, {RESET, "\xC0 Z\xC9RO"}}),
                                    Listing("X", 0, {{CLEAR, "EFFACER"}, {RESET, "RESET"}})};
    for (const auto& b : buttons)
    {
        SCOPED_TRACE(b.file);
        std::vector<std::string> made;
        for (const std::string& listing : listings)
        {
            const std::string out = dir / b.file;
            const test::ToolRun run = test::Datatool(dir, std::string("puzzle-art ") + b.file + " " + out +
                                                              " --strings " + listing);
            ASSERT_EQ(run.code, 0) << run.err;
            made.push_back(test::ReadFile(out));
        }
        EXPECT_EQ(made[0] != made[1], b.word == CLEAR) << "the clear word";
        EXPECT_EQ(made[0] != made[2], b.word == RESET) << "the restart word";
    }
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The file under the folder whose path matches without regard to case, as the file manager finds
// it (folders whose names differ only in case, "Jpg" and "jpg", are one); "" when none does.
std::string FindIgnoringCase(const std::filesystem::path& folder, const std::string& path)
{
    const size_t slash = path.find('/');
    const std::string part = Lower(path.substr(0, slash));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (Lower(entry.path().filename().string()) != part)
            continue;
        if (slash == std::string::npos)
            return entry.path().string();
        const std::string found = FindIgnoringCase(entry.path(), path.substr(slash + 1));
        if (!found.empty())
            return found;
    }
    return std::string();
}

// French capitals keep their accents in the French texts: a sentence never begins with a bare
// "A" word, which French writes "\xC0" (code page 1252) at the head of a sentence ("\xC0 propos").
TEST(SampleStrings, FrenchSentencesBeginWithAnAccentedA)
{
    std::ifstream listing(ALDANE_SAMPLE_SOURCE_DIR "/strings/FR.txt", std::ios::binary);
    ASSERT_TRUE(listing.good());
    int texts = 0;
    for (std::string line; std::getline(listing, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t', line.find('\t') + 1);
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string text = line.substr(tab + 1);
        ++texts;
        for (size_t at = 0; (at = text.find("A ", at)) != std::string::npos; ++at)
        {
            const bool starts = at == 0 || (at >= 2 && text[at - 1] == ' ' && std::strchr(".!?:", text[at - 2]));
            EXPECT_FALSE(starts) << line;
        }
    }
    EXPECT_GT(texts, 100);
}

TEST(SamplePictures, PicturesWithWordsLieInEachLanguagesFolderOnly)
{
    const char* data = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(data, nullptr);
    std::ifstream list(ALDANE_SAMPLE_SOURCE_DIR "/pictures-with-words.txt");
    ASSERT_TRUE(list.good());
    int pictures = 0;
    for (std::string line; std::getline(list, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string path = line.substr(0, line.find_first_of(" \t"));
        ++pictures;
        for (const char* language : {"FR", "UK"})
        {
            const std::string folder = std::string(data) + "/LOC/" + language + "/CMN";
            const std::string file = FindIgnoringCase(folder, path);
            ASSERT_FALSE(file.empty()) << path << " in " << language;
            EXPECT_GT(std::filesystem::file_size(file), 0u) << file;
        }
        for (const char* common : {"CMN/CMN", "CMN/LOW", "CMN/MED", "CMN/HIG"})
            EXPECT_EQ(FindIgnoringCase(std::string(data) + "/" + common, path), "") << path << " in " << common;
    }
    EXPECT_GT(pictures, 0);
}
} // namespace
