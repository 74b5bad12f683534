// Loads an archive and reads every entry it lists: tree, file records, stored and LZ data.
#include "fuzz/FuzzTemp.h"
#include "resources/BigFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Walks the directory tree depth first and keeps at most 64 file paths; each call returns as soon
// as the list is full, so a deep chain of directories also stops there. Directories are descended
// into but not listed themselves.
void Collect(const CBigFileNode& node, const std::string& prefix, std::vector<std::string>& paths)
{
    for (const CBigFileEntry& e : node.entries)
    {
        if (paths.size() >= 64)
            return;
        // At the root the prefix is empty, so "snd" then "a.wav" gives "snd\a.wav" with no leading
        // backslash.
        std::string path = prefix.empty() ? e.name : prefix + "\\" + e.name;
        if (e.dir)
            Collect(*e.dir, path, paths);
        else
            paths.push_back(path);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::TempFolder folder;
    folder.Write("archive.bf", data, size);
    std::string path = folder.Path() + "/archive.bf";
    CBigFile bf;
    bf.Init(BIGFILE_VERSION);
    // Its result is ignored: the archive is opened below whatever this returns.
    bf.CheckArchiveFile(path.c_str());
    if (!bf.OpenArchive(path.c_str(), 0))
        return 0;
    std::vector<std::string> paths;
    Collect(*bf.GetRoot(), "", paths);
    CBigFileIterator it;
    // Visits at most 64 top-level entries; the return to the root runs only when entering the
    // entry as a directory succeeded.
    for (int ok = bf.FirstEntry(&it), n = 0; ok && n < 64; ok = bf.NextEntry(&it), ++n)
        bf.EnterDir(it.entry->name.c_str()) && bf.ChangeDir("\\");
    static char buffer[4096];
    for (const std::string& p : paths)
    {
        // Every listed file is opened once in each mode.
        for (int mode : {BIGFILE_MODE_BINARY, BIGFILE_MODE_TEXT})
        {
            int h = 0;
            if (!bf.Open(p.c_str(), &h, mode))
                continue;
            long size = bf.GetSize(h);
            size_t total = 0;
            // The loop stops after 256 calls or 1 MiB; every third call, the first included, asks
            // for just 7 bytes.
            for (int reads = 0; reads < 256 && total < (1u << 20); ++reads)
            {
                size_t got = 0;
                int ok = bf.Read(h, buffer, reads % 3 ? sizeof buffer : 7, &got);
                total += got;
                if (!ok || got == 0 || bf.IsEof(h))
                    break;
            }
            // Seeks with all three origin values, results ignored, then reads and asks the
            // position from wherever they left it.
            bf.Seek(h, size / 2, 0);
            bf.Seek(h, 3, 2);
            bf.Seek(h, -5, 1);
            size_t got = 0;
            bf.Read(h, buffer, 16, &got);
            bf.Tell(h);
            bf.Close(h);
        }
    }
    return 0;
}
