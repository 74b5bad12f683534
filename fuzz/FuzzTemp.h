// A private folder for fuzz targets whose readers take files by path.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz
{
class TempFolder
{
public:
    // mkdtemp replaces the Xs to make a new, unique directory; failure aborts the target.
    TempFolder()
    {
        char pattern[] = "/tmp/aldane-fuzz-XXXXXX";
        if (char* p = mkdtemp(pattern))
            m_Path = p;
        else
            std::abort();
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Removes the whole tree; a failure is only reported, not fatal.
        std::filesystem::remove_all(m_Path, ec);
        if (ec)
            std::fprintf(stderr, "cannot remove %s\n", m_Path.c_str());
    }
    const std::string& Path() const { return m_Path; }

    // Creates each intermediate directory of the relative path (mkdir errors such as an existing
    // directory are ignored), then writes the file. An open failure aborts, and size zero leaves
    // an empty file.
    void Write(const std::string& relative, const uint8_t* data, size_t size) const
    {
        std::string path = m_Path + "/" + relative;
        for (size_t i = m_Path.size() + 1; i < path.size(); ++i)
            if (path[i] == '/')
            {
                std::string dir = path.substr(0, i);
                mkdir(dir.c_str(), 0777);
            }
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

private:
    std::string m_Path;
};
} // namespace fuzz
