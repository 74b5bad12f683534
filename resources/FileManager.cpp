/*
 * Finds game data files through a list file and opens them behind integer handles, either as loose
 * files or as entries of big-file archives, and also as std::istream objects. ReadFileList fills
 * the archive table and the file records; Open and OpenStream then both go through Resolve, which
 * picks a location with ChooseLocation and tries the loose folders or the archive names in a fixed
 * order. Each handle maps to a CFileEntry holding either a FILE* or an archive and its entry
 * handle, and Read, Seek, Tell, GetSize and IsEof dispatch on which one is set. Archives and the
 * patch open on first use and stay open until CloseAll. In dev mode the list is skipped and only
 * loose folders under the root are searched.
 */
#include "resources/FileManager.h"

#include "platform/files/Files.h"
#include "platform/files/HostFile.h"
#include "platform/files/Reader.h"
#include "platform/system/CodePage.h"
#include "resources/BigFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <new>

namespace
{
// Indexed by the language number; GetLanguageFolder and GetLanguagePart accept 0 to 8 and fall
// back to index 0.
const char* const LANGUAGE_FOLDERS[] = {"FR\\", "UK\\", "US\\", "RU\\", "JP\\", "GE\\", "IT\\", "SP\\", "HU\\"};
const char* const LANGUAGE_PARTS[] = {"loc_FR", "loc_UK", "loc_US", "loc_RU", "loc_JP",
                                      "loc_GE", "loc_IT", "loc_SP", "loc_HU"};
// Indexed by the quality number, 0 to 3, with index 0 as the fallback for any other value.
const char* const QUALITY_FOLDERS[] = {"CMN\\", "LOW\\", "MED\\", "HIG\\"};
const char* const QUALITY_PARTS[] = {"cmn", "low", "med", "hig"};
// Indexed by disc location 0 to 2; a copied archive is looked up under the root in its disc's
// folder.
const char* const DISC_COPY_FOLDERS[] = {"cd1\\", "cd2\\", "cd3\\"};
const char* const LOC_FOLDER = "LOC\\";
const char* const CMN_FOLDER = "CMN\\";
const char* const PATCH_NAME = "patch.bf";
// How many times GetLooseFilePath calls the disc callback before it gives up.
constexpr int DISC_REQUEST_ATTEMPTS = 3;
// Keys are cut to this length, so two names that differ only after 259 characters share one
// record.
constexpr size_t LIST_NAME_MAX = 259;

// The list's key of a name: upper case, at most 259 characters.
std::string ListKey(const char* name, bool slashes)
{
    // Upper-casing makes lookups ignore case; with slashes set, "data/a.txt" becomes "DATA\A.TXT",
    // so a name written either way finds a backslash entry.
    std::string key = UpperCase(name);
    if (key.size() > LIST_NAME_MAX)
        key.resize(LIST_NAME_MAX);
    if (slashes)
        std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

// Guarantees one trailing backslash so folders can be joined by plain concatenation; an empty path
// becomes a single backslash.
std::string WithBackslash(const char* path)
{
    std::string s = path;
    if (s.empty() || s.back() != '\\')
        s += '\\';
    return s;
}

// The in bit is always set because the result opens an ifstream; every other bit is copied only
// when asked for.
std::ios_base::openmode StreamMode(int bits)
{
    std::ios_base::openmode mode = std::ios_base::in;
    if (bits & FILE_STREAM_OUT)
        mode |= std::ios_base::out;
    if (bits & FILE_STREAM_ATE)
        mode |= std::ios_base::ate;
    if (bits & FILE_STREAM_APP)
        mode |= std::ios_base::app;
    if (bits & FILE_STREAM_TRUNC)
        mode |= std::ios_base::trunc;
    if (bits & FILE_STREAM_BINARY)
        mode |= std::ios_base::binary;
    return mode;
}

std::ifstream* OpenLooseStream(const std::string& path, int bits)
{
    // Only a regular file is a data file: a folder (the four folders themselves, for an empty
    // name) or a device never opens.
    const std::string native = ResolvePath(path);
    if (GetHostPathKind(native) != HostPathKind::File)
        return nullptr;
    // An allocation failure gives nullptr, just as a missing file does; on success the caller owns
    // the stream and frees it through CloseStream.
    auto* stream = new (std::nothrow) std::ifstream();
    if (!stream)
        return nullptr;
    stream->open(native, StreamMode(bits));
    if (!stream->is_open())
    {
        delete stream;
        return nullptr;
    }
    return stream;
}
} // namespace

// Refuses null and any part that is exactly "..", with parts split at '\' and '/'. For example
// "a/../b" fails, while "..a" and "a.." pass; empty names and empty parts pass.
bool IsSafeDataFileName(const char* name)
{
    if (!name)
        return false;
    const char* part = name;
    for (const char* p = name;; ++p)
    {
        if (*p == '\\' || *p == '/' || *p == 0)
        {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == 0)
                return true;
            part = p + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Archive input streams

CBigFileStreamBuf::CBigFileStreamBuf(CBigFile* bigFile) : m_pBigFile(bigFile)
{
}

// Closes the archive entry only when Open succeeded; the archive object itself belongs to the file
// manager.
CBigFileStreamBuf::~CBigFileStreamBuf()
{
    if (m_bOpen && m_pBigFile)
        m_pBigFile->Close(m_nHandle);
    m_bOpen = false;
    m_nHandle = -1;
}

// One entry per buffer: a second Open while one is open fails, so the first handle is not lost.
bool CBigFileStreamBuf::Open(const char* name, int mode)
{
    if (m_bOpen || !m_pBigFile)
        return false;
    int handle = 0;
    if (!m_pBigFile->Open(name, &handle, mode))
        return false;
    m_nHandle = handle;
    m_bOpen = true;
    return true;
}

// No put area exists, so each character is written straight to the archive. An eof argument
// returns 0, which counts as success.
CBigFileStreamBuf::int_type CBigFileStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return 0;
    size_t written = 0;
    char ch = traits_type::to_char_type(c);
    if (m_bOpen && m_pBigFile->Write(m_nHandle, &ch, 1, &written) && written == 1)
        return c;
    return traits_type::eof();
}

// Puts a character back by moving the archive position one byte back; c is returned as given and
// is not compared with the byte there.
CBigFileStreamBuf::int_type CBigFileStreamBuf::pbackfail(int_type c)
{
    if (!m_bOpen || traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::eof();
    if (!m_pBigFile->Seek(m_nHandle, -1, 1))
        return traits_type::eof();
    return c;
}

// Reads one byte with no buffering. It returns eof when the byte is not read, or when IsEof
// reports the end after the read.
CBigFileStreamBuf::int_type CBigFileStreamBuf::uflow()
{
    if (!m_bOpen)
        return traits_type::eof();
    unsigned char c = 0;
    size_t read = 0;
    m_pBigFile->Read(m_nHandle, &c, 1, &read);
    if (read != 1 || m_pBigFile->IsEof(m_nHandle))
        return traits_type::eof();
    return traits_type::to_int_type(static_cast<char>(c));
}

// With no get area, a peek reads one byte and then steps back through pbackfail, so the position
// is unchanged afterwards.
CBigFileStreamBuf::int_type CBigFileStreamBuf::underflow()
{
    int_type c = uflow();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return c;
    pbackfail(c);
    return c;
}

// Bulk reads go straight to the archive; the result is the count the archive reports, or 0 when
// the buffer is closed.
std::streamsize CBigFileStreamBuf::xsgetn(char* s, std::streamsize n)
{
    if (!m_bOpen || n <= 0)
        return 0;
    size_t read = 0;
    m_pBigFile->Read(m_nHandle, s, static_cast<size_t>(n), &read);
    return static_cast<std::streamsize>(read);
}

// Maps seekdir to the archive's whence values 0, 1 and 2, then reports the new position from Tell;
// any failure gives -1. The open mode is ignored.
CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode)
{
    if (!m_bOpen)
        return pos_type(off_type(-1));
    int whence;
    if (way == std::ios_base::beg)
        whence = 0;
    else if (way == std::ios_base::cur)
        whence = 1;
    else if (way == std::ios_base::end)
        whence = 2;
    else
        return pos_type(off_type(-1));
    if (!m_pBigFile->Seek(m_nHandle, static_cast<long>(off), whence))
        return pos_type(off_type(-1));
    return pos_type(off_type(m_pBigFile->Tell(m_nHandle)));
}

CBigFileStreamBuf::pos_type CBigFileStreamBuf::seekpos(pos_type pos, std::ios_base::openmode)
{
    if (!m_bOpen || !m_pBigFile->Seek(m_nHandle, static_cast<long>(off_type(pos)), 0))
        return pos_type(off_type(-1));
    return pos_type(off_type(m_pBigFile->Tell(m_nHandle)));
}

// Sets buffering on the archive's own FILE, not on this streambuf; a null s makes it unbuffered,
// and n below zero counts as 0.
std::streambuf* CBigFileStreamBuf::setbuf(char* s, std::streamsize n)
{
    FILE* f = m_pBigFile ? m_pBigFile->GetArchiveFile() : nullptr;
    if (!f || std::setvbuf(f, s, s ? _IOFBF : _IONBF, static_cast<size_t>(n < 0 ? 0 : n)) != 0)
        return nullptr;
    return this;
}

// Flushes the archive's FILE; with no archive file there is nothing to flush, and the call
// succeeds.
int CBigFileStreamBuf::sync()
{
    FILE* f = m_pBigFile ? m_pBigFile->GetArchiveFile() : nullptr;
    if (f && std::fflush(f) != 0)
        return -1;
    return 0;
}

// The base is built with no buffer because m_Buf is constructed after it; init then attaches
// m_Buf.
CBigFileInputStream::CBigFileInputStream(CBigFile* bigFile) : std::istream(nullptr), m_Buf(bigFile)
{
    init(&m_Buf);
}

CBigFileInputStream::~CBigFileInputStream() = default;

// ---------------------------------------------------------------------------------------------
// File list and locations

CFileManager::CFileManager(GameVersionCallback onGameVersion, void* user)
    : m_pGameVersionCallback(onGameVersion), m_pGameVersionUser(user)
{
}

// CloseAll releases every handle, archive and the patch, so nothing stays open after destruction.
CFileManager::~CFileManager()
{
    CloseAll();
}

const char* CFileManager::GetLanguageFolder(int index)
{
    return index >= 0 && index < 9 ? LANGUAGE_FOLDERS[index] : LANGUAGE_FOLDERS[0];
}

const char* CFileManager::GetLanguagePart(int index)
{
    return index >= 0 && index < 9 ? LANGUAGE_PARTS[index] : LANGUAGE_PARTS[0];
}

const char* CFileManager::GetQualityFolder(int index)
{
    return index >= 0 && index < 4 ? QUALITY_FOLDERS[index] : QUALITY_FOLDERS[0];
}

const char* CFileManager::GetQualityPart(int index)
{
    return index >= 0 && index < 4 ? QUALITY_PARTS[index] : QUALITY_PARTS[0];
}

const char* CFileManager::GetLanguageFolder() const
{
    return GetLanguageFolder(m_nLanguage);
}

const char* CFileManager::GetQualityFolder() const
{
    return GetQualityFolder(m_nQuality);
}

// Only disc locations 0 to 2 have a drive slot; any other location reports FILE_NO_DRIVE.
int CFileManager::GetDiscDrive(int location) const
{
    return location >= 0 && location < 3 ? m_Drives[location] : FILE_NO_DRIVE;
}

void CFileManager::SetRootPath(const char* path)
{
    if (path)
        m_RootPath = WithBackslash(path);
}

void CFileManager::SetDataFolder(const char* name)
{
    if (name)
        m_DataFolder = WithBackslash(name);
}

// A null callback is ignored, so the previous one stays in place. Resolve fails for every file
// until a callback is set.
void CFileManager::SetDiscCallback(DiscCallback callback, void* user)
{
    if (!callback)
        return;
    m_pDiscCallback = callback;
    m_pDiscUser = user;
}

// Discs are numbered 1 to 3 and stored at location disc-1. A drive belongs to at most one disc:
// SetDiscDrive(2, 4) while disc 1 holds drive 4 gives disc 1 FILE_NO_DRIVE and sets m_Drives[1] to
// 4. An out-of-range disc changes nothing and is returned as given.
int CFileManager::SetDiscDrive(int disc, int drive)
{
    if (disc < 1 || disc > 3)
        return disc;
    for (unsigned char& d : m_Drives)
        if (d == static_cast<unsigned char>(drive))
            d = FILE_NO_DRIVE;
    m_Drives[disc - 1] = static_cast<unsigned char>(drive);
    return disc;
}

// Archive names are keyed exactly as given, so case matters here. Adding the same name again only
// updates its copied flag.
bool CFileManager::AddBigFile(const char* name, unsigned char location, bool copied)
{
    if (!name || location > 2)
        return false;
    CArchiveRecord& record = m_BigFiles[location][name];
    record.m_bCopied = copied ? 1 : 0;
    return true;
}

// Accepts discs 0 to 2, the patch or the hard disk. A new name starts a record, and the patch
// always marks it as archived. For a known name, the patch replaces the list; the hard disk
// replaces it unless the patch is first; a disc is appended, even as a duplicate. The in-archive
// flag is set only when the record is created.
bool CFileManager::AddFile(const char* name, unsigned char location, bool inArchive)
{
    if (!name)
        return false;
    if (location > 2 && location != FILE_LOCATION_PATCH && location != FILE_LOCATION_HARD_DISK)
        return false;
    std::string key = ListKey(name, false);
    auto it = m_Files.find(key);
    if (it == m_Files.end())
    {
        CFileRecord record;
        record.m_Locations.push_back(location);
        record.m_bInArchive = (inArchive || location == FILE_LOCATION_PATCH) ? 1 : 0;
        m_Files.emplace(std::move(key), std::move(record));
        return true;
    }
    std::vector<unsigned char>& list = it->second.m_Locations;
    if (location == FILE_LOCATION_PATCH)
        list.assign(1, FILE_LOCATION_PATCH);
    else if (location == FILE_LOCATION_HARD_DISK)
    {
        if (list.empty() || list.front() != FILE_LOCATION_PATCH)
            list.assign(1, FILE_LOCATION_HARD_DISK);
    }
    else
        list.push_back(location);
    return true;
}

// Dev mode needs no list. A filled list refuses a second one until CloseAll. The list file is
// searched in the loose folders under the root, and the first one found wins.
bool CFileManager::ReadFileList(const char* listName)
{
    if (m_bDevMode)
        return true;
    if (!listName || !m_Files.empty())
        return false;
    if (!IsSafeDataFileName(listName))
        return false;
    FILE* list = nullptr;
    for (const std::string& folder : LooseFolders(m_RootPath))
    {
        std::string path = folder + listName;
        if ((list = OpenFile(path, "rt")) != nullptr)
            break;
    }
    if (!list)
    {
        ReportProblem(std::string("Erreur( CFileManager \\ ReadFileList ) : Liste ") + listName + " introuvable !");
        return false;
    }

    CFileSource source(list);
    CReader in(source);
    std::string line;
    // Reports the refused line without its line end, closes the list and makes ReadFileList fail.
    // Records added before that line stay in place.
    auto refuse = [&]() {
        std::string shown = line.substr(0, line.find_last_not_of("\r\n") + 1);
        ReportProblem(std::string("Erreur( CFileManager \\ ReadFileList ) : Liste ") + listName +
                      ", ligne refusee : " + shown + " !");
        std::fclose(list);
        return false;
    };
    // Lines of at most 4095 bytes; a line counts only when it ends with a line end (or fills
    // those bytes).
    auto nextLine = [&]() {
        bool unterminated = false;
        return in.Line(line, 4095, &unterminated) && !unterminated;
    };
    bool more = nextLine();
    if (more)
    {
        int major = 0, minor = 0, build = 0;
        // Only the major number has to parse, and the missing parts stay 0. When the first line is
        // not a version line, it is read as an archive or file line instead.
        if (std::sscanf(line.c_str(), "SetGameVersion(%d.%d.%d)\n", &major, &minor, &build) >= 1)
        {
            if (m_pGameVersionCallback)
                m_pGameVersionCallback(major, minor, build, m_pGameVersionUser);
            more = nextLine();
        }
    }
    char name[4096];
    // These persist across lines: a line such as AddFile("a.dat") that gives only a name reuses
    // the previous line's location and flag, starting from hard disk and 0.
    unsigned location = FILE_LOCATION_HARD_DISK;
    int flag = 0;
    // Taking only the low byte of location lets AddBigFile and AddFile apply their own range
    // checks to it.
    while (more && std::sscanf(line.c_str(), "AddBigFile(\"%4095[^\"]\",%u,%d)\n", name, &location, &flag) >= 1)
    {
        if (!AddBigFile(name, static_cast<unsigned char>(location & 0xFF), flag != 0))
            return refuse();
        more = nextLine();
    }
    // File lines must follow all archive lines. The first line that matches neither form, or has
    // no line end, stops the reading, and ReadFileList still returns success.
    while (more && std::sscanf(line.c_str(), "AddFile(\"%4095[^\"]\",%u,%d)\n", name, &location, &flag) >= 1)
    {
        if (!AddFile(name, static_cast<unsigned char>(location & 0xFF), flag != 0))
            return refuse();
        more = nextLine();
    }
    std::fclose(list);
    return true;
}

// Resets the callbacks, drives, handle counter and list. The root path, data folder, language and
// quality settings are left as they are.
void CFileManager::CloseAll()
{
    m_pDiscCallback = nullptr;
    m_pDiscUser = nullptr;
    m_pProblemCallback = nullptr;
    m_pProblemUser = nullptr;
    m_bPatchReported = false;
    for (unsigned char& d : m_Drives)
        d = FILE_NO_DRIVE;
    m_nNextHandle = 1;
    m_Files.clear();
    // Entries close before the archives are deleted, because each entry may hold a handle into one
    // of them.
    for (auto& [number, entry] : m_Handles)
    {
        if (entry->m_pFile)
            std::fclose(entry->m_pFile);
        if (entry->m_pBigFile && entry->m_nBigFileHandle > 0)
            entry->m_pBigFile->Close(entry->m_nBigFileHandle);
        delete entry;
    }
    m_Handles.clear();
    for (auto& map : m_BigFiles)
    {
        for (auto& [name, record] : map)
            delete record.m_pBigFile;
        map.clear();
    }
    delete m_pPatch;
    m_pPatch = nullptr;
}

const CFileManager::CFileRecord* CFileManager::FindFile(const char* name) const
{
    if (!name)
        return nullptr;
    // Uses the same slash-converting key as Resolve.
    auto it = m_Files.find(ListKey(name, true));
    return it == m_Files.end() ? nullptr : &it->second;
}

const CFileManager::CArchiveRecord* CFileManager::FindBigFile(unsigned char location, const char* name) const
{
    if (!name || location > 2)
        return nullptr;
    auto it = m_BigFiles[location].find(name);
    return it == m_BigFiles[location].end() ? nullptr : &it->second;
}

// Archives are tried most specific first. For language 2 and quality 1 the order is loc_US_low.bf,
// loc_US_cmn.bf, cmn_low.bf, cmn_cmn.bf.
std::vector<std::string> CFileManager::GetArchiveNames() const
{
    std::string language = GetLanguagePart(m_nLanguage);
    std::string quality = GetQualityPart(m_nQuality);
    return {language + "_" + quality + ".bf", language + "_cmn.bf", "cmn_" + quality + ".bf", "cmn_cmn.bf"};
}

std::string CFileManager::GetCommonFolder() const
{
    return m_bFlatFolder ? m_RootPath : m_RootPath + CMN_FOLDER + CMN_FOLDER;
}

std::vector<std::string> CFileManager::LooseFolders(const std::string& base) const
{
    if (m_bFlatFolder)
        return {base};
    std::string language = GetLanguageFolder();
    std::string quality = GetQualityFolder();
    return {base + LOC_FOLDER + language + quality, base + LOC_FOLDER + language + CMN_FOLDER,
            base + CMN_FOLDER + quality, base + CMN_FOLDER + CMN_FOLDER};
}

std::string CFileManager::DiscFolder(int location) const
{
    int drive = GetDiscDrive(location);
    // Drive 0 is 'A'. Drive 3 with data folder "DATA\" gives "D:\DATA\", while a drive of 26 or
    // more has no letter and gives an empty folder, which callers treat as failure.
    if (drive >= 26)
        return std::string();
    std::string folder;
    folder += static_cast<char>('A' + drive);
    folder += ":\\";
    folder += m_DataFolder;
    return folder;
}

// ---------------------------------------------------------------------------------------------
// Opening and reading

int CFileManager::NextHandle()
{
    // Hands out numbers from 1 upward, wrapping from INT_MAX back to 1 and skipping numbers in
    // use, so 0 and negative numbers are never handles.
    for (;;)
    {
        int number = m_nNextHandle;
        m_nNextHandle = m_nNextHandle == INT_MAX ? 1 : m_nNextHandle + 1;
        if (!m_Handles.count(number))
            return number;
    }
}

// Called before the disc callback. The other handles keep their numbers but lose their files, so
// later reads on them return 0, seeks fail and IsEof reports the end.
void CFileManager::CloseOtherHandles(int exceptHandle)
{
    for (auto& [number, entry] : m_Handles)
    {
        if (number == exceptHandle)
            continue;
        if (entry->m_pFile)
            std::fclose(entry->m_pFile);
        entry->m_pFile = nullptr;
        if (entry->m_pBigFile && entry->m_nBigFileHandle > 0)
            entry->m_pBigFile->Close(entry->m_nBigFileHandle);
        entry->m_pBigFile = nullptr;
        entry->m_nBigFileHandle = -1;
    }
}

bool CFileManager::AskForDisc(int location, int exceptHandle)
{
    CloseOtherHandles(exceptHandle);
    if (!m_pDiscCallback)
        return false;
    // Succeeds only when the callback agrees and the disc has a drive afterwards.
    return m_pDiscCallback(location, m_pDiscUser) && GetDiscDrive(location) != FILE_NO_DRIVE;
}

// Walks the list from the last location added. The hard disk wins at once, the patch wins unless
// skipped, and a disc wins if it has a drive. If none is usable, the first entry is returned: with
// [0, 1] and no drives set, the result is 0.
int CFileManager::ChooseLocation(const CFileRecord& record, bool skipPatch) const
{
    const std::vector<unsigned char>& list = record.m_Locations;
    for (size_t i = list.size(); i-- > 0;)
    {
        unsigned char l = list[i];
        if (l == FILE_LOCATION_HARD_DISK)
            return l;
        if (l == FILE_LOCATION_PATCH)
        {
            if (!skipPatch)
                return l;
            continue;
        }
        if (l <= 2 && m_Drives[l] != FILE_NO_DRIVE)
            return l;
    }
    return list.front();
}

// Opens one archive and hands ownership to the caller. The first failure sets *reported, so a
// later failure of the same archive is not reported again.
CBigFile* CFileManager::OpenArchiveFile(const std::string& path, bool* reported)
{
    CBigFile* bigFile = new (std::nothrow) CBigFile(256);
    if (!bigFile)
        return nullptr;
    std::string cause;
    if (!bigFile->Init(BIGFILE_VERSION))
        cause = bigFile->GetLastErrorText();
    else if (!FileExists(path))
        cause = "introuvable";
    else if (!bigFile->OpenArchive(path.c_str(), 0))
        cause = std::string("illisible : ") + bigFile->GetLastErrorText();
    if (cause.empty())
        return bigFile;
    delete bigFile;
    if (!reported || !*reported)
        ReportProblem("Erreur( CFileManager \\ OpenArchive ) : Archive " + path + " " + cause + " !");
    if (reported)
        *reported = true;
    return nullptr;
}

void CFileManager::SetProblemCallback(DataProblemCallback callback, void* user)
{
    m_pProblemCallback = callback;
    m_pProblemUser = user;
}

void CFileManager::ReportProblem(const std::string& line) const
{
    if (m_pProblemCallback)
        m_pProblemCallback(line.c_str(), m_pProblemUser);
}

// Shared by Open and OpenStream. It finds the record, picks a location, then calls tryLoose for
// each loose folder or tryArchive for each archive, stopping at the first true. Without a disc
// callback every file fails, even one on the hard disk. exceptHandle is the handle that stays open
// if a disc has to be asked for.
bool CFileManager::Resolve(const char* name, bool forStream, int exceptHandle,
                           const std::function<bool(const std::string&)>& tryLoose,
                           const std::function<bool(CBigFile*, const std::string&)>& tryArchive)
{
    if (!m_pDiscCallback)
        return false;
    auto it = m_Files.find(ListKey(name, true));
    if (it == m_Files.end() || it->second.m_Locations.empty())
        return false;
    const CFileRecord& record = it->second;
    int location = ChooseLocation(record, forStream);
    std::string upper = UpperCase(name);

    if (location == FILE_LOCATION_PATCH)
    {
        // Streams never read from the patch; this branch is reached with skipPatch only when no
        // other location is usable.
        if (forStream)
            return false;
        if (!m_pPatch)
        {
            // The patch opens once and stays open until CloseAll; its path is
            // LOC\<language>\patch.bf under the root, whatever the folder layout.
            m_pPatch = OpenArchiveFile(m_RootPath + LOC_FOLDER + GetLanguageFolder() + PATCH_NAME, &m_bPatchReported);
            if (!m_pPatch)
                return false;
        }
        return tryArchive(m_pPatch, upper);
    }

    if (!record.m_bInArchive)
    {
        std::string base;
        if (location == FILE_LOCATION_HARD_DISK)
            base = m_RootPath;
        else
        {
            // The disc is asked for only when it has no drive; if the callback declines, the file
            // fails.
            if (GetDiscDrive(location) == FILE_NO_DRIVE && !AskForDisc(location, exceptHandle))
                return false;
            base = DiscFolder(location);
            if (base.empty())
                return false;
        }
        for (const std::string& folder : LooseFolders(base))
            if (tryLoose(folder + name))
                return true;
        return false;
    }

    // Archived files can only come from discs 0 to 2.
    if (location == FILE_LOCATION_HARD_DISK || location > 2)
        return false;
    for (const std::string& archiveName : GetArchiveNames())
    {
        auto found = m_BigFiles[location].find(archiveName);
        if (found == m_BigFiles[location].end())
            continue;
        CArchiveRecord& archive = found->second;
        std::string path;
        // A copied archive is read from the root's copy folder for its disc, so no disc is needed.
        if (archive.m_bCopied)
            path = m_RootPath + DISC_COPY_FOLDERS[location] + archiveName;
        else
        {
            if (GetDiscDrive(location) == FILE_NO_DRIVE && !AskForDisc(location, exceptHandle))
                return false;
            std::string disc = DiscFolder(location);
            if (disc.empty())
                return false;
            path = disc + archiveName;
        }
        // Each archive opens on first use and stays open; if it fails to open, Resolve returns
        // false at once instead of trying the next name.
        if (!archive.m_pBigFile)
        {
            archive.m_pBigFile = OpenArchiveFile(path, &archive.m_bReported);
            if (!archive.m_pBigFile)
                return false;
        }
        if (tryArchive(archive.m_pBigFile, upper))
            return true;
    }
    return false;
}

// The handle is registered before any check, so even on failure *handle names an entry the caller
// must Close, as ReadWholeFile does. Only an allocation failure sets *handle to 0.
bool CFileManager::Open(int* handle, const char* name, const char* mode)
{
    if (!name || !mode || !handle)
        return false;
    int number = NextHandle();
    CFileEntry* entry = new (std::nothrow) CFileEntry();
    if (!entry)
    {
        *handle = 0;
        return false;
    }
    m_Handles[number] = entry;
    *handle = number;
    if (!IsSafeDataFileName(name))
        return false;

    // Dev mode searches only the loose folders under the root, with the caller's mode.
    if (m_bDevMode)
    {
        for (const std::string& folder : LooseFolders(m_RootPath))
            if ((entry->m_pFile = OpenFile(folder + name, mode)) != nullptr)
                return true;
        return false;
    }

    auto tryLoose = [&](const std::string& path) { return (entry->m_pFile = OpenFile(path, mode)) != nullptr; };
    auto tryArchive = [&](CBigFile* bigFile, const std::string& upper) {
        int h = 0;
        // Archive entries always open in binary, whatever mode says; a return of 1 means success.
        if (bigFile->Open(upper.c_str(), &h, BIGFILE_MODE_BINARY) != 1)
            return false;
        entry->m_pBigFile = bigFile;
        entry->m_nBigFileHandle = h;
        return true;
    };
    // The new handle is passed so that a disc request leaves it open.
    return Resolve(name, false, number, tryLoose, tryArchive);
}

void CFileManager::Close(int handle)
{
    auto it = m_Handles.find(handle);
    // An unknown handle is ignored.
    if (it == m_Handles.end())
        return;
    CFileEntry* entry = it->second;
    if (entry->m_pFile)
        std::fclose(entry->m_pFile);
    if (entry->m_pBigFile && entry->m_nBigFileHandle > 0)
        entry->m_pBigFile->Close(entry->m_nBigFileHandle);
    delete entry;
    m_Handles.erase(it);
}

CFileEntry* CFileManager::GetEntry(int handle)
{
    auto it = m_Handles.find(handle);
    return it == m_Handles.end() ? nullptr : it->second;
}

size_t CFileManager::Read(int handle, void* buffer, size_t count)
{
    CFileEntry* entry = GetEntry(handle);
    // Reads first, then names the damaged archive once for each open entry.
    const size_t read = Read(entry, buffer, count);
    // The damaged archive is named once per open entry.
    if (entry && entry->m_bDamaged && !entry->m_bReported && entry->m_pBigFile)
    {
        entry->m_bReported = true;
        const char* path = entry->m_pBigFile->GetArchivePath();
        ReportProblem(std::string("Erreur( CFileManager \\ Read ) : Archive ") + (path ? path : "") +
                      " illisible : entree coupee !");
    }
    return read;
}

size_t CFileManager::Read(CFileEntry* entry, void* buffer, size_t count)
{
    if (!entry || !buffer || count == 0)
        return 0;
    if (entry->m_pFile)
        return std::fread(buffer, 1, count, entry->m_pFile);
    if (entry->m_pBigFile)
    {
        CBigFile* bigFile = entry->m_pBigFile;
        const int handle = entry->m_nBigFileHandle;
        size_t read = 0;
        const bool ok = bigFile->Read(handle, buffer, count, &read) != 0;
        // An entry that stops before its size: its archive is cut short or damaged.
        if (read < count && (!ok || bigFile->Tell(handle) < bigFile->GetSize(handle)))
            entry->m_bDamaged = true;
        return read;
    }
    return 0;
}

// An empty write returns 0 before any lookup. An unknown handle gives -1; null data or an archive
// entry, which cannot be written, gives 0; otherwise the result is the byte count written.
int CFileManager::Write(int handle, const void* data, size_t count)
{
    if (count == 0)
        return 0;
    CFileEntry* entry = GetEntry(handle);
    if (!entry)
        return -1;
    if (!data || !entry->m_pFile)
        return 0;
    return static_cast<int>(std::fwrite(data, 1, count, entry->m_pFile));
}

bool CFileManager::PutChar(int handle, int character)
{
    CFileEntry* entry = GetEntry(handle);
    return entry && entry->m_pFile && std::fputc(character, entry->m_pFile) != EOF;
}

bool CFileManager::Seek(int handle, long offset, int whence) { return Seek(GetEntry(handle), offset, whence); }

// whence 0, 1 and 2 mean set, current and end. Any other whence is refused for loose files and
// passed through for archive entries, where a return of 1 means success.
bool CFileManager::Seek(CFileEntry* entry, long offset, int whence)
{
    if (!entry)
        return false;
    if (entry->m_pFile)
    {
        if (whence < 0 || whence > 2)
            return false;
        static const int origins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return fseeko(entry->m_pFile, static_cast<off_t>(offset), origins[whence]) == 0;
    }
    return entry->m_pBigFile && entry->m_pBigFile->Seek(entry->m_nBigFileHandle, offset, whence) == 1;
}

long CFileManager::Tell(int handle) { return Tell(GetEntry(handle)); }

long CFileManager::Tell(CFileEntry* entry)
{
    if (!entry)
        return -1;
    if (entry->m_pFile)
        return static_cast<long>(ftello(entry->m_pFile));
    return entry->m_pBigFile ? entry->m_pBigFile->Tell(entry->m_nBigFileHandle) : -1;
}

long CFileManager::GetSize(int handle) { return GetSize(GetEntry(handle)); }

// For a loose file the size is found by seeking to the end and back to the earlier position; -1
// means the end could not be reached.
long CFileManager::GetSize(CFileEntry* entry)
{
    if (!entry)
        return -1;
    if (entry->m_pFile)
    {
        off_t here = ftello(entry->m_pFile);
        if (fseeko(entry->m_pFile, 0, SEEK_END) != 0)
            return -1;
        off_t size = ftello(entry->m_pFile);
        fseeko(entry->m_pFile, here, SEEK_SET);
        return static_cast<long>(size);
    }
    return entry->m_pBigFile ? entry->m_pBigFile->GetSize(entry->m_nBigFileHandle) : -1;
}

bool CFileManager::IsEof(int handle) { return IsEof(GetEntry(handle)); }

// A handle with no file, whether unknown or emptied by a disc request, counts as being at the end.
bool CFileManager::IsEof(CFileEntry* entry)
{
    if (!entry)
        return true;
    if (entry->m_pFile)
        return std::feof(entry->m_pFile) != 0;
    return !entry->m_pBigFile || entry->m_pBigFile->IsEof(entry->m_nBigFileHandle) != 0;
}

// Open leaves a handle even on failure, so it is closed on both paths. A size of 0 gives an empty
// vector and success; an unknown size or a short read clears the bytes and fails.
bool CFileManager::ReadWholeFile(const char* name, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    int handle = 0;
    if (!Open(&handle, name, "rb"))
    {
        Close(handle);
        return false;
    }
    bool ok = true;
    long size = GetSize(handle);
    if (size > 0)
    {
        bytes.resize(static_cast<size_t>(size));
        ok = Read(handle, bytes.data(), bytes.size()) == bytes.size();
    }
    else if (size < 0)
        ok = false;
    Close(handle);
    if (!ok)
        bytes.clear();
    return ok;
}

// Writes the native path into path, which must hold FILE_MAX_PATH characters; a candidate that
// long or longer is skipped. Only loose files qualify, and an archived file always fails.
bool CFileManager::GetLooseFilePath(char* path, const char* name)
{
    if (!path || !name || !IsSafeDataFileName(name))
        return false;
    auto tryFolders = [&](const std::string& base) {
        for (const std::string& folder : LooseFolders(base))
        {
            std::string candidate = folder + name;
            if (!FileExists(candidate))
                continue;
            std::string native = ResolvePath(candidate);
            if (native.size() >= FILE_MAX_PATH)
                continue;
            std::memcpy(path, native.c_str(), native.size() + 1);
            return true;
        }
        return false;
    };
    if (m_bDevMode)
        return tryFolders(m_RootPath);
    // Unlike Open, the key keeps the caller's separators.
    auto it = m_Files.find(ListKey(name, false));
    if (it == m_Files.end() || it->second.m_Locations.empty())
        return false;
    const CFileRecord& record = it->second;
    int location = ChooseLocation(record, true);
    if (record.m_bInArchive)
        return false;
    if (location == FILE_LOCATION_HARD_DISK)
        return tryFolders(m_RootPath);
    // Unlike Resolve, a disc with no drive set fails here instead of being asked for.
    if (location > 2 || GetDiscDrive(location) == FILE_NO_DRIVE)
        return false;
    // The disc must be in its drive; the player is asked a bounded number of times.
    if (m_pDiscCallback)
    {
        // Without a callback the disc is assumed present and is not checked.
        bool ready = false;
        for (int attempt = 0; attempt < DISC_REQUEST_ATTEMPTS && !ready; ++attempt)
            ready = m_pDiscCallback(location, m_pDiscUser);
        if (!ready)
            return false;
    }
    std::string disc = DiscFolder(location);
    return !disc.empty() && tryFolders(disc);
}

// FILE_STREAM_IN is always added. The result is an std::ifstream for a loose file or a
// CBigFileInputStream for an archive entry; either one goes back through CloseStream.
std::istream* CFileManager::OpenStream(const char* name, int mode)
{
    if (!name || !IsSafeDataFileName(name))
        return nullptr;
    mode |= FILE_STREAM_IN;
    if (m_bDevMode)
    {
        for (const std::string& folder : LooseFolders(m_RootPath))
            if (std::ifstream* stream = OpenLooseStream(folder + name, mode))
                return stream;
        return nullptr;
    }
    std::istream* result = nullptr;
    auto tryLoose = [&](const std::string& path) { return (result = OpenLooseStream(path, mode)) != nullptr; };
    auto tryArchive = [&](CBigFile* bigFile, const std::string& upper) {
        auto* stream = new (std::nothrow) CBigFileInputStream(bigFile);
        if (!stream)
            return false;
        // The stream's binary bit picks the archive's binary or text mode.
        if (!stream->Open(upper.c_str(), (mode & FILE_STREAM_BINARY) ? BIGFILE_MODE_BINARY : BIGFILE_MODE_TEXT))
        {
            delete stream;
            return false;
        }
        result = stream;
        return true;
    };
    // Handle 0 is never issued, so a disc request made while opening a stream closes the files
    // behind every open handle.
    if (!Resolve(name, true, 0, tryLoose, tryArchive))
        return nullptr;
    return result;
}

bool CFileManager::CloseStream(std::istream* stream)
{
    if (!stream)
        return false;
    // Both stream types derive from std::istream, so deleting through the base ends the stream;
    // the archive buffer's destructor closes its entry.
    delete stream;
    return true;
}
