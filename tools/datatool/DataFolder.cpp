// datatool data-build: lays out a game data folder from source trees.
//
//   datatool data-build MANIFEST OUT ROOT...
//
// Each ROOT mirrors the data folder: files lie under LOC\<language>\<quality>\ or
// CMN\<quality>\ (language FR UK US RU JP GE IT SP HU, quality CMN LOW MED HIG, any case). The
// roots are merged (the same file in two roots is an error). Every quality folder becomes one
// archive named as the file manager looks for it (LOC\FR\MED -> loc_FR_med.bf, CMN\CMN ->
// cmn_cmn.bf), written to OUT\cd<disc>\ as copied from its disc; files matching a "loose"
// pattern stay loose in OUT under their own folders. The file list OUT\CMN\CMN\INS\Install.ins
// names every archive and every file. Files written by an earlier run and not by this one are
// removed; files whose bytes did not change are left untouched.
//
// Manifest lines ('#' starts a comment):
//   version MAJOR.MINOR.BUILD   the list's SetGameVersion line (none when absent)
//   compress lz|stored          how archive entries are stored (lz by default)
//   disc N                      the data disc (1 to 3) the archives belong to (1 by default)
//   loose PATTERN               files whose path inside their quality folder matches stay loose
//                               ('*' matches any run of characters, '?' one; '/' or '\')
//   devcopy 0|1                 also lay every file loose, for development mode (0 by default)
#include "resources/BigFileWriter.h"
#include "tools/datatool/Datatool.h"
#include "platform/files/Files.h"
#include "platform/files/HostFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace datatool
{
namespace
{
const std::string COMMAND = "data-build";
const char* const LANGUAGES[] = {"FR", "UK", "US", "RU", "JP", "GE", "IT", "SP", "HU"};
const char* const QUALITIES[] = {"CMN", "LOW", "MED", "HIG"};
const char* const FILE_LIST = "CMN/CMN/INS/Install.ins";
const char* const RECORD = ".datatool-files";

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Manifest
{
    std::string version;
    bool compress = true;
    int disc = 1;
    bool devcopy = false;
    std::vector<std::string> loose;
};

bool ReadManifest(const std::string& path, Manifest& m, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        error = "cannot read manifest '" + path + "'";
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key, value, extra;
        if (!(words >> key))
            continue;
        auto bad = [&](const std::string& why) {
            error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        if (!(words >> value) || (words >> extra))
            return bad("expected '" + key + " VALUE'");
        if (key == "version")
        {
            int a, b, c;
            char d1, d2;
            std::istringstream v(value);
            if (!(v >> a >> d1 >> b >> d2 >> c) || d1 != '.' || d2 != '.')
                return bad("version is MAJOR.MINOR.BUILD");
            m.version = value;
        }
        else if (key == "compress")
        {
            if (value != "lz" && value != "stored")
                return bad("compress is lz or stored");
            m.compress = value == "lz";
        }
        else if (key == "disc")
        {
            if (value.size() != 1 || value[0] < '1' || value[0] > '3')
                return bad("disc is 1, 2 or 3");
            m.disc = value[0] - '0';
        }
        else if (key == "devcopy")
        {
            if (value != "0" && value != "1")
                return bad("devcopy is 0 or 1");
            m.devcopy = value == "1";
        }
        else if (key == "loose")
            m.loose.push_back(value);
        else
            return bad("unknown directive '" + key + "'");
    }
    return true;
}

struct Source
{
    std::string native;   // file to read
    std::string relative; // path in the data folder, '/' separated, as found
    std::string folder;   // its quality folder, e.g. "LOC/FR/MED"
    std::string inner;    // path inside the quality folder, '\' separated
    std::string archive;  // archive name
};

bool Walk(const std::string& native, const std::string& relative, std::vector<std::pair<std::string, std::string>>& out,
          std::string& error)
{
    std::vector<std::string> names;
    if (!ListHostFolder(native, names))
    {
        error = "cannot list '" + native + "'";
        return false;
    }
    for (const std::string& n : names)
    {
        std::string child = native + "/" + n;
        std::string rel = relative.empty() ? n : relative + "/" + n;
        HostPathKind kind = GetHostPathKind(child);
        if (kind == HostPathKind::Folder)
        {
            if (!Walk(child, rel, out, error))
                return false;
        }
        else if (kind == HostPathKind::File)
            out.emplace_back(child, rel);
    }
    return true;
}

bool Classify(const std::string& relative, Source& s, std::string& error)
{
    std::vector<std::string> parts;
    std::stringstream ss(relative);
    std::string part;
    while (std::getline(ss, part, '/'))
        parts.push_back(part);
    auto isQuality = [](const std::string& q) {
        return std::find(std::begin(QUALITIES), std::end(QUALITIES), Upper(q)) != std::end(QUALITIES);
    };
    size_t innerStart;
    if (parts.size() >= 4 && Upper(parts[0]) == "LOC" &&
        std::find(std::begin(LANGUAGES), std::end(LANGUAGES), Upper(parts[1])) != std::end(LANGUAGES) &&
        isQuality(parts[2]))
    {
        s.folder = parts[0] + "/" + parts[1] + "/" + parts[2];
        s.archive = "loc_" + Upper(parts[1]) + "_" + Lower(parts[2]) + ".bf";
        innerStart = 3;
    }
    else if (parts.size() >= 3 && Upper(parts[0]) == "CMN" && isQuality(parts[1]))
    {
        s.folder = parts[0] + "/" + parts[1];
        s.archive = "cmn_" + Lower(parts[1]) + ".bf";
        innerStart = 2;
    }
    else
    {
        error = "'" + relative + "' is not under LOC/<language>/<quality>/ or CMN/<quality>/";
        return false;
    }
    for (size_t i = innerStart; i < parts.size(); ++i)
    {
        if (parts[i].find('\\') != std::string::npos || parts[i].find('"') != std::string::npos)
        {
            error = "'" + relative + "': names may not hold '\\' or '\"'";
            return false;
        }
        s.inner += (i > innerStart ? "\\" : "") + parts[i];
    }
    s.relative = relative;
    return true;
}

// Writes a file unless it already holds these bytes.
bool Emit(const std::string& out, const std::string& relative, const std::vector<unsigned char>& bytes,
          std::set<std::string>& written, std::string& error)
{
    std::string path = out + "/" + relative;
    written.insert(relative);
    std::vector<unsigned char> old;
    if (ReadWholeFile(path, old) && old == bytes)
        return true;
    if (!MakeHostFolders(path.substr(0, path.find_last_of('/')), &error))
        return false;
    if (!WriteWholeFile(path, bytes.data(), bytes.size()))
    {
        error = CannotWrite("'" + path + "'");
        return false;
    }
    return true;
}

int DataBuild(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return Usage(COMMAND);
    Manifest manifest;
    std::string error;
    if (!ReadManifest(args[0], manifest, error))
        return Fail(COMMAND, error);
    const std::string out = args[1];

    // Gather and classify the sources.
    std::vector<Source> sources;
    std::map<std::string, std::string> seen; // upper-cased relative path -> native file
    for (size_t r = 2; r < args.size(); ++r)
    {
        HostPathKind kind = GetHostPathKind(args[r]);
        if (kind == HostPathKind::Missing)
            return Fail(COMMAND, "source folder '" + args[r] + "' does not exist");
        if (kind != HostPathKind::Folder)
            return Fail(COMMAND, "'" + args[r] + "' is not a folder");
        std::vector<std::pair<std::string, std::string>> files;
        if (!Walk(args[r], "", files, error))
            return Fail(COMMAND, error);
        for (auto& [native, relative] : files)
        {
            Source s;
            s.native = native;
            if (!Classify(relative, s, error))
                return Fail(COMMAND, error);
            auto [it, fresh] = seen.emplace(Upper(relative), native);
            if (!fresh)
                return Fail(COMMAND, "'" + relative + "' comes from both '" + it->second + "' and '" + native + "'");
            sources.push_back(std::move(s));
        }
    }

    // Archives, loose files and the list's entries.
    std::map<std::string, std::unique_ptr<CBigFileWriter>> archives;
    struct Listed
    {
        std::string name;
        bool inArchive;
    };
    std::map<std::string, Listed> listed; // upper-cased inner path -> entry
    std::set<std::string> written;
    const char location = static_cast<char>('0' + manifest.disc - 1);
    for (const Source& s : sources)
    {
        bool loose = std::any_of(manifest.loose.begin(), manifest.loose.end(),
                                 [&](const std::string& p) { return MatchFilePattern(p.c_str(), s.inner.c_str()); });
        if (Upper(s.inner) == "INS\\INSTALL.INS")
            return Fail(COMMAND, "'" + s.relative + "': the file list is written by data-build");
        std::vector<unsigned char> bytes;
        if (!ReadWholeFile(s.native, bytes))
            return Fail(COMMAND, CannotRead(s.native));
        auto [it, fresh] = listed.emplace(Upper(s.inner), Listed{s.inner, !loose});
        if (!fresh && it->second.inArchive != !loose)
            return Fail(COMMAND, "'" + s.inner + "' is loose in one folder and archived in another");
        if (!loose)
        {
            std::unique_ptr<CBigFileWriter>& w = archives[s.archive];
            if (!w)
                w.reset(new CBigFileWriter());
            if (!w->AddFile(s.inner, bytes, manifest.compress, &error))
                return Fail(COMMAND, s.archive + ": " + error);
        }
        if ((loose || manifest.devcopy) && !Emit(out, s.relative, bytes, written, error))
            return Fail(COMMAND, error);
    }

    for (auto& [name, writer] : archives)
    {
        std::string relative = "cd" + std::to_string(manifest.disc) + "/" + name;
        if (!Emit(out, relative, writer->Build(), written, error))
            return Fail(COMMAND, error);
    }

    std::string list;
    if (!manifest.version.empty())
        list += "SetGameVersion(" + manifest.version + ")\r\n";
    for (auto& [name, writer] : archives)
        list += "AddBigFile(\"" + name + "\"," + location + ",1)\r\n";
    for (auto& [key, entry] : listed)
        list += "AddFile(\"" + entry.name + "\"," + (entry.inArchive ? std::string(1, location) + ",1" : "255,0") +
                ")\r\n";
    if (!Emit(out, FILE_LIST, std::vector<unsigned char>(list.begin(), list.end()), written, error))
        return Fail(COMMAND, error);

    // Forget what an earlier run wrote and this one did not.
    std::vector<unsigned char> record;
    if (ReadWholeFile(out + "/" + RECORD, record))
    {
        std::istringstream in(std::string(record.begin(), record.end()));
        std::string relative;
        while (std::getline(in, relative))
            if (!relative.empty() && relative.find("..") == std::string::npos && !written.count(relative))
                unlink((out + "/" + relative).c_str());
    }
    std::string names;
    for (const std::string& w : written)
        names += w + "\n";
    if (!WriteWholeFile(out + "/" + RECORD, names.data(), names.size()))
        return Fail(COMMAND, CannotWrite("'" + out + "/" + RECORD + "'"));
    return 0;
}

Register dataBuild("data-build", "MANIFEST OUT ROOT...   lay out a data folder (archives, loose files, file list) from source trees",
                   DataBuild);
} // namespace
} // namespace datatool
