// Runs a fuzz target's entry on files and folders of inputs, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Reads the whole file into memory and passes it once to the target, whose return value is
// ignored; only a file that cannot be opened counts as a failure.
static int RunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(data.data(), data.size());
    return 0;
}

// A non-folder runs at once; a folder's entries are run recursively in readdir's order, skipping
// "." and "..", and their failures summed. A folder that cannot be opened adds no failure.
static int RunPath(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
    {
        std::fprintf(stderr, "missing %s\n", path.c_str());
        return 1;
    }
    if (!S_ISDIR(st.st_mode))
        return RunFile(path);
    int failures = 0;
    if (DIR* dir = opendir(path.c_str()))
    {
        while (dirent* e = readdir(dir))
        {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                failures += RunPath(path + "/" + name);
        }
        closedir(dir);
    }
    return failures;
}

int main(int argc, char** argv)
{
    int failures = 0;
    for (int i = 1; i < argc; ++i)
        failures += RunPath(argv[i]);
    // Exit status 1 if any path was missing or unreadable; with no arguments nothing runs and the
    // status is 0.
    return failures ? 1 : 0;
}
