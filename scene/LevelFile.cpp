#include "scene/LevelFile.h"
#include "platform/system/ByteOrder.h"

#include "core/Core.h"
#include "platform/files/Files.h"
#include "resources/FileManager.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// Strings pass through the file manager's scratch buffer of this size.
constexpr int32_t SCRATCH_SIZE = 65536;

// The record bounds of the open files.
std::map<int, int64_t>& Bounds()
{
    static std::map<int, int64_t> bounds;
    return bounds;
}

// The files whose unbounded reads ran short.
std::map<int, bool>& Overruns()
{
    static std::map<int, bool> overruns;
    return overruns;
}

void NoteShortRead(int file)
{
    if (!Bounds().count(file))
        Overruns()[file] = true;
}

// ---- the file primitives: through the data file manager, or host files without one ----

CFileManager* g_override = nullptr;
bool g_hostFiles = false;

CFileManager* Manager()
{
    if (g_hostFiles)
        return nullptr;
    if (g_override)
        return g_override;
    CCore* core = CCore::GetCore();
    return core ? core->GetFileManager() : nullptr;
}

std::map<int, FILE*>& HostFiles()
{
    static std::map<int, FILE*> files;
    return files;
}

FILE* HostFile(int file)
{
    auto it = HostFiles().find(file);
    return it == HostFiles().end() ? nullptr : it->second;
}

int64_t FileTell(int file)
{
    if (CFileManager* files = Manager())
        return files->Tell(file);
    FILE* f = HostFile(file);
    return f ? int64_t(ftello(f)) : -1;
}

bool FileSeek(int file, int64_t position)
{
    if (position < 0 || position > INT32_MAX)
        return false;
    if (CFileManager* files = Manager())
        return files->Seek(file, long(position), 0);
    FILE* f = HostFile(file);
    return f && fseeko(f, off_t(position), SEEK_SET) == 0;
}

int64_t FileSize(int file)
{
    if (CFileManager* files = Manager())
        return files->GetSize(file);
    FILE* f = HostFile(file);
    if (!f)
        return -1;
    off_t here = ftello(f);
    fseeko(f, 0, SEEK_END);
    off_t size = ftello(f);
    fseeko(f, here, SEEK_SET);
    return size;
}

size_t FileRead(int file, void* buffer, size_t size)
{
    if (CFileManager* files = Manager())
        return files->Read(file, buffer, size);
    FILE* f = HostFile(file);
    return f ? std::fread(buffer, 1, size, f) : 0;
}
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
        if (files->Open(&handle, fileName, "rb"))
            return handle;
        if (handle)
            files->Close(handle);
        return 0;
    }
    FILE* f = OpenFile(ResolvePath(fileName), "rb");
    if (!f)
        return 0;
    static int next = 1;
    int handle = next++;
    HostFiles()[handle] = f;
    return handle;
}

void LevelClose(int file)
{
    if (CFileManager* files = Manager())
        files->Close(file);
    else if (FILE* f = HostFile(file))
        std::fclose(f);
    HostFiles().erase(file);
    Bounds().erase(file);
    Overruns().erase(file);
}

bool LevelOverran(int file)
{
    auto it = Overruns().find(file);
    return it != Overruns().end() && it->second;
}

int64_t LevelTell(int file) { return FileTell(file); }

bool LevelSeek(int file, int64_t position) { return FileSeek(file, position); }

int64_t LevelEnd(int file)
{
    int64_t end = FileSize(file);
    auto it = Bounds().find(file);
    if (it != Bounds().end() && it->second < end)
        end = it->second;
    return end;
}

int64_t LevelRemaining(int file)
{
    int64_t position = LevelTell(file);
    int64_t end = LevelEnd(file);
    return position < 0 || end < position ? 0 : end - position;
}

bool LevelRead(int file, void* buffer, size_t size)
{
    int64_t position = LevelTell(file);
    int64_t end = LevelEnd(file);
    if (position < 0 || end < position || size > uint64_t(end - position))
    {
        // Short: nothing is delivered and the file stays at the end of what may be read.
        std::memset(buffer, 0, size);
        if (position >= 0 && position < end)
            LevelSeek(file, end);
        NoteShortRead(file);
        return false;
    }
    size_t got = FileRead(file, buffer, size);
    if (got != size)
    {
        std::memset(buffer, 0, size);
        NoteShortRead(file);
        return false;
    }
    return true;
}

bool LevelReadInt32(int file, int32_t& value)
{
    unsigned char b[4];
    bool ok = LevelRead(file, b, sizeof b);
    value = int32_t(LoadLE32(b));
    return ok;
}

bool LevelReadFloat(int file, float& value)
{
    int32_t bits = 0;
    bool ok = LevelReadInt32(file, bits);
    std::memcpy(&value, &bits, sizeof value);
    return ok;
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
    if (count >= SCRATCH_SIZE)
    {
        // Longer than the scratch buffer: unreadable, and so is everything after it.
        LevelSeek(file, LevelEnd(file));
        NoteShortRead(file);
        return false;
    }
    std::string bytes(size_t(count), '\0');
    if (!LevelRead(file, &bytes[0], bytes.size()))
        return false;
    size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    text.swap(bytes);
    return true;
}

CLevelRecordBound::CLevelRecordBound(int file, int64_t end) : m_File(file), m_Previous(0), m_HadPrevious(false)
{
    auto it = Bounds().find(file);
    if (it != Bounds().end())
    {
        m_HadPrevious = true;
        m_Previous = it->second;
        if (end > it->second)
            end = it->second;
    }
    Bounds()[file] = end;
}

CLevelRecordBound::~CLevelRecordBound()
{
    if (m_HadPrevious)
        Bounds()[m_File] = m_Previous;
    else
        Bounds().erase(m_File);
}
