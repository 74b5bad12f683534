// The private CUPS daemon of the printing tests (started by tests/support/cups/start-cupsd.sh)
// and the poppler tools that read what it captured.
#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace test
{
struct PrivateCups
{
    std::string folder;  // the daemon's temporary folder
    std::string server;  // host:port for CUPS_SERVER

    std::string Capture() const { return folder + "/capture"; }

    // The daemon started by the fixture; false outside it.
    bool Find()
    {
        const char* state = std::getenv("ALDANE_CUPS_STATE");
        if (!state)
            return false;
        std::ifstream in(state);
        if (!std::getline(in, folder))
            return false;
        std::ifstream s(folder + "/server");
        return static_cast<bool>(std::getline(s, server));
    }

    // Printing goes to this daemon's default queue.
    void Use() const
    {
        setenv("CUPS_SERVER", server.c_str(), 1);
        unsetenv("LPDEST");
        unsetenv("PRINTER");
        unsetenv("ALDANE_PRINT_FILE");
    }

    // The documents captured so far, oldest first (their paths).
    std::vector<std::string> Jobs() const
    {
        std::vector<std::pair<int, std::string>> jobs;
        for (const auto& entry : std::filesystem::directory_iterator(Capture()))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("job-", 0) == 0 && entry.path().extension() == ".pdf")
                jobs.push_back({std::atoi(name.c_str() + 4), entry.path().string()});
        }
        std::sort(jobs.begin(), jobs.end());
        std::vector<std::string> paths;
        for (auto& job : jobs)
            paths.push_back(job.second);
        return paths;
    }

    // Waits (up to a minute: the daemon hands jobs to the backend in its own time, slower on a
    // loaded machine) until more than `count` documents were captured; the newest.
    std::string WaitForJob(size_t count) const
    {
        for (int i = 0; i < 1200; ++i)
        {
            std::vector<std::string> jobs = Jobs();
            if (jobs.size() > count)
                return jobs.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
};

// A captured job's file beside its document: ".title" or ".options".
inline std::string JobFile(const std::string& pdf, const char* extension)
{
    std::ifstream in(pdf.substr(0, pdf.size() - 4) + extension);
    std::string line;
    std::getline(in, line);
    return line;
}

// The standard output of a shell command.
inline std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// A field of pdfinfo ("Pages", "Page size", "Title").
inline std::string PdfInfo(const std::string& pdf, const std::string& field)
{
    const std::string info = RunCommand("pdfinfo '" + pdf + "' 2>/dev/null");
    const size_t at = info.find(field + ":");
    if (at == std::string::npos)
        return {};
    size_t begin = info.find_first_not_of(' ', at + field.size() + 1);
    size_t end = info.find('\n', begin);
    return info.substr(begin, end - begin);
}

inline std::string PdfText(const std::string& pdf, int page = 0)
{
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return RunCommand("pdftotext -layout" + range + " '" + pdf + "' - 2>/dev/null");
}
} // namespace test

namespace test
{
// A page of a PDF rasterised by pdftoppm at dpi: 8-bit RGB pixels.
struct PdfRaster
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool Load(const std::string& pdf, int page, int dpi)
    {
        const std::string ppm = RunCommand("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                           " -l " + std::to_string(page) + " '" + pdf + "' 2>/dev/null");
        // "P6\n<w> <h>\n255\n" then the pixels.
        int maxValue = 0, consumed = 0;
        if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &consumed) != 3 || maxValue != 255)
            return false;
        const size_t start = static_cast<size_t>(consumed) + 1;
        const size_t bytes = static_cast<size_t>(width) * height * 3;
        if (ppm.size() < start + bytes)
            return false;
        rgb.assign(ppm.begin() + start, ppm.begin() + start + bytes);
        return true;
    }
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    // The box of the pixels that pass the test: left, top, right, bottom (inclusive); false for none.
    template <typename Test> bool Box(Test test, int box[4]) const
    {
        box[0] = width, box[1] = height, box[2] = -1, box[3] = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (test(At(x, y)))
                {
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
                }
        return box[2] >= 0;
    }
};
} // namespace test
