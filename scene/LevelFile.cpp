#include "scene/LevelFile.h"

#include "core/Core.h"
#include "platform/files/Files.h"
#include "platform/files/Reader.h"
#include "resources/DataFileSource.h"
#include "resources/FileManager.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Strings pass through the file manager's scratch buffer of this size.
constexpr int32_t SCRATCH_SIZE = 65536;

CFileManager* g_override = nullptr;
bool g_hostFiles = false;

// The file manager reads go through: the one given, or the core's; none for host files.
CFileManager* Manager()
{
    if (g_hostFiles)
        return nullptr;
    if (g_override)
        return g_override;
    CCore* core = CCore::GetCore();
    return core ? core->GetFileManager() : nullptr;
}

// An open file: its reader over the data file (or the host file) and the record bounds alive.
struct COpenFile
{
    CFileManager* manager = nullptr; // the data file's manager; null for a host file
    FILE* host = nullptr;
    std::unique_ptr<CReadSource> source;
    std::unique_ptr<CReader> reader;
    std::vector<std::unique_ptr<CReaderLimit>> limits; // innermost last
    bool overran = false;

    COpenFile(CFileManager* files, int handle, FILE* hostFile) : manager(files), host(hostFile)
    {
        if (files)
            source = std::make_unique<CDataFileSource>(files, handle);
        else
            source = std::make_unique<CFileSource>(hostFile);
        reader = std::make_unique<CReader>(*source);
    }
    ~COpenFile()
    {
        while (!limits.empty())
            limits.pop_back();
    }
    COpenFile(const COpenFile&) = delete;
    COpenFile& operator=(const COpenFile&) = delete;

    // Each read stands alone: a short read leaves the reader at the end of what may be read,
    // which the next read finds again. A short read outside every bound is an overrun.
    CReader& Start()
    {
        reader->ClearFailure();
        return *reader;
    }
    bool Finish()
    {
        if (reader->Ok())
            return true;
        if (limits.empty())
            overran = true;
        return false;
    }
};

std::map<int, std::unique_ptr<COpenFile>>& Files()
{
    static auto* files = new std::map<int, std::unique_ptr<COpenFile>>(); // never destroyed: the core's teardown at exit uses it
    return *files;
}

// The open file of a handle; a handle that the data file manager opened itself is taken in on
// first use. Null for a handle that is not open.
COpenFile* Find(int file)
{
    auto it = Files().find(file);
    if (it != Files().end())
        return it->second.get();
    CFileManager* files = Manager();
    if (!files || !files->GetEntry(file))
        return nullptr;
    return Files().emplace(file, std::make_unique<COpenFile>(files, file, nullptr)).first->second.get();
}

int g_nextHostHandle = 1;
} // namespace

void SetDataFileManager(CFileManager* manager) { g_override = manager; }

void SetHostFiles(bool host) { g_hostFiles = host; }

CFileManager* GetDataFileManager() { return Manager(); }

int LevelOpen(const char* fileName)
{
    if (!fileName)
        return 0;
    if (CFileManager* files = Manager())
    {
        int handle = 0;
        if (!files->Open(&handle, fileName, "rb"))
        {
            if (handle)
                files->Close(handle);
            return 0;
        }
        Files()[handle] = std::make_unique<COpenFile>(files, handle, nullptr);
        return handle;
    }
    FILE* f = OpenFile(ResolvePath(fileName), "rb");
    if (!f)
        return 0;
    int handle = g_nextHostHandle++;
    Files()[handle] = std::make_unique<COpenFile>(nullptr, handle, f);
    return handle;
}

void LevelClose(int file)
{
    auto it = Files().find(file);
    if (it == Files().end())
    {
        if (CFileManager* files = Manager())
            files->Close(file);
        return;
    }
    std::unique_ptr<COpenFile> open = std::move(it->second);
    Files().erase(it);
    if (open->manager)
        open->manager->Close(file);
    else if (open->host)
        std::fclose(open->host);
}

bool LevelOverran(int file)
{
    auto it = Files().find(file);
    return it != Files().end() && it->second->overran;
}

int64_t LevelTell(int file)
{
    COpenFile* open = Find(file);
    return open ? int64_t(open->reader->Tell()) : -1;
}

bool LevelSeek(int file, int64_t position)
{
    COpenFile* open = Find(file);
    if (!open || position < 0 || position > INT32_MAX)
        return false;
    return open->Start().Seek(uint64_t(position));
}

int64_t LevelEnd(int file)
{
    COpenFile* open = Find(file);
    return open ? int64_t(open->reader->End()) : -1;
}

int64_t LevelRemaining(int file)
{
    COpenFile* open = Find(file);
    return open ? int64_t(open->reader->Remaining()) : 0;
}

int32_t LevelBoundedCount(int file, int32_t count, int64_t entryBytes)
{
    if (count <= 0)
        return 0;
    const int64_t most = LevelRemaining(file) / (entryBytes > 0 ? entryBytes : 1);
    return count > most ? static_cast<int32_t>(most) : count;
}

bool LevelRead(int file, void* buffer, size_t size)
{
    COpenFile* open = Find(file);
    if (!open)
    {
        std::memset(buffer, 0, size);
        return false;
    }
    open->Start().Read(buffer, size);
    return open->Finish();
}

bool LevelReadInt32(int file, int32_t& value)
{
    COpenFile* open = Find(file);
    if (!open)
    {
        value = 0;
        return false;
    }
    value = open->Start().I32();
    return open->Finish();
}

bool LevelReadFloat(int file, float& value)
{
    COpenFile* open = Find(file);
    if (!open)
    {
        value = 0.0f;
        return false;
    }
    value = open->Start().Float();
    return open->Finish();
}

bool LevelReadByte(int file, uint8_t& value) { return LevelRead(file, &value, 1); }

bool LevelReadString(int file, std::string& text)
{
    text.clear();
    int32_t count = 0;
    if (!LevelReadInt32(file, count))
        return false;
    if (count <= 0)
        return true;
    COpenFile* open = Find(file);
    CReader& in = open->Start();
    if (count >= SCRATCH_SIZE)
    {
        // Longer than the scratch buffer: unreadable, and so is everything after it.
        in.Seek(in.End());
        in.Fail();
        return open->Finish();
    }
    // The text ends at its first zero within its count.
    std::string bytes;
    in.FixedString(bytes, uint64_t(count));
    if (!open->Finish())
        return false;
    text.swap(bytes);
    return true;
}

CLevelRecordBound::CLevelRecordBound(int file, int64_t end) : m_File(file), m_Bound(false)
{
    COpenFile* open = Find(file);
    if (!open)
        return;
    open->limits.push_back(std::make_unique<CReaderLimit>(*open->reader, end < 0 ? 0 : uint64_t(end)));
    m_Bound = true;
}

CLevelRecordBound::~CLevelRecordBound()
{
    if (!m_Bound)
        return;
    auto it = Files().find(m_File);
    if (it != Files().end() && !it->second->limits.empty())
        it->second->limits.pop_back();
}
