// datatool subcommands for the data files: LZ streams, big-file archives and string files.
#include "resources/BigFile.h"
#include "resources/BigFileWriter.h"
#include "resources/LzCodec.h"
#include "resources/StringTable.h"
#include "tools/datatool/Datatool.h"

#include "platform/files/Files.h"
#include "platform/files/Reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace datatool
{
namespace
{
// A read source over a byte vector for the codec's callbacks. offset is the next unread byte and
// stays within 0..size.
struct MemoryStream
{
    const std::vector<unsigned char>* data;
    size_t offset;
};

// Returns a pointer into the vector itself, with no copy, and reports up to size bytes from
// offset, advancing past them. A negative size counts as 0, and at the end got is 0. For example,
// with 10 bytes, offset 8 and size 0x4000, got is 2 and offset becomes 10.
unsigned char* MemoryFill(int size, void* user, int* got)
{
    auto* s = static_cast<MemoryStream*>(user);
    size_t n = std::min(static_cast<size_t>(size < 0 ? 0 : size), s->data->size() - s->offset);
    unsigned char* p = const_cast<unsigned char*>(s->data->data() + s->offset);
    s->offset += n;
    *got = static_cast<int>(n);
    return p;
}

// Moves offset, clamped to 0..size. For example, seeking to 10 in a 4-byte vector leaves offset 4
// and a negative position gives 0.
unsigned char* MemorySeek(int position, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    s->offset = std::min(static_cast<size_t>(position < 0 ? 0 : position), s->data->size());
    return const_cast<unsigned char*>(s->data->data());
}

// A write target for the codec. The codec fills buffer, then calls SinkFill with the count to move
// into data at offset. data grows as far as offset plus that count.
struct MemorySink
{
    std::vector<unsigned char> data;
    size_t offset = 0;
    unsigned char buffer[0x4000];
};

// Copies the first n bytes of buffer into data at offset, growing data when needed, and hands back
// the same buffer for the next bytes. For example, at offset 0 a flush of 100 leaves 100 bytes and
// offset 100. A size of 0 copies nothing.
unsigned char* SinkFill(int size, void* user, int*)
{
    auto* s = static_cast<MemorySink*>(user);
    size_t n = static_cast<size_t>(size < 0 ? 0 : size);
    if (n == 0)
        return s->buffer;
    if (s->offset + n > s->data.size())
        s->data.resize(s->offset + n);
    std::memcpy(s->data.data() + s->offset, s->buffer, n);
    s->offset += n;
    return s->buffer;
}

// Moves offset without resizing data. A flush back at 0 overwrites the first bytes, and a flush
// past the end grows data, filling the gap with zeros.
unsigned char* SinkSeek(int position, void* user)
{
    auto* s = static_cast<MemorySink*>(user);
    s->offset = static_cast<size_t>(position < 0 ? 0 : position);
    return s->buffer;
}

// A size of 0 succeeds without calling fwrite. The signature matches ReadEntry's deliver, so it
// can pass bytes straight to standard output.
bool WriteStdout(const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, stdout) == size;
}

int LzEncode(const std::vector<std::string>& args)
{
    const std::string command = "lz-encode";
    bool stream = false;
    std::vector<std::string> files;
    // --stream may come anywhere. Exactly two other arguments must remain, IN and then OUT.
    for (const std::string& a : args)
    {
        if (a == "--stream")
            stream = true;
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        return Usage(command);
    // The size is checked before the file is read (and again after: it may have grown).
    const std::string tooLarge = "'" + files[0] + "' is too large for an LZ stream (2 GB at most)";
    // 0x7FFFFFFF is the largest signed 32-bit value, matching the int sizes and positions of the
    // codec's callbacks.
    if (GetHostFileSize(files[0]) > 0x7FFFFFFF)
        return Fail(command, tooLarge);
    std::vector<unsigned char> input;
    if (!ReadWholeFile(files[0], input))
        return Fail(command, CannotRead(files[0]));
    if (input.size() > 0x7FFFFFFFu)
        return Fail(command, tooLarge);
    std::vector<unsigned char> output;
    if (stream)
    {
        // The streaming writer in one write: the stored form for fewer than 17 bytes.
        MemorySink sink;
        CLzCodec codec;
        // Any failing step ends in the same message. Write is skipped for empty input, and the
        // codec is told the sink's buffer size of 0x4000.
        if (codec.Init(LZ_INTERFACE_VERSION) != 0 || codec.SetIO(SinkFill, SinkSeek, sizeof sink.buffer, &sink) != 0 ||
            codec.Begin(0) < 0 || (!input.empty() && codec.Write(input.data(), input.size()) < 0) || codec.End() < 0)
            return Fail(command, "compression failed");
        // After End the sink's vector holds the whole stream.
        output = std::move(sink.data);
    }
    else
        output = CLzCodec::Encode(input.data(), input.size());
    // Both paths count an empty result as failure.
    if (output.empty())
        return Fail(command, "compression failed");
    if (!WriteWholeFile(files[1], output.data(), output.size()))
        return Fail(command, CannotWrite("'" + files[1] + "'"));
    return 0;
}

int LzDecode(const std::vector<std::string>& args)
{
    const std::string command = "lz-decode";
    if (args.size() != 2)
        return Usage(command);
    std::vector<unsigned char> input;
    if (!ReadWholeFile(args[0], input))
        return Fail(command, CannotRead(args[0]));
    // LZ stream input needs a 4-byte header.
    if (input.size() < 4)
        return Fail(command, "'" + args[0] + "' is too short for an LZ stream (no 4-byte header)");
    MemoryStream source{&input, 0};
    CLzCodec codec;
    codec.Init(LZ_INTERFACE_VERSION);
    codec.SetIO(MemoryFill, MemorySeek, 0x4000, &source);
    // Begin(1) opens the stream for reading and returns its expanded size, or a negative value
    // when the header cannot be read.
    int64_t total = codec.Begin(1);
    if (total < 0)
        return Fail(command, "'" + args[0] + "': cannot read the stream's header");
    std::vector<unsigned char> output;
    std::vector<unsigned char> piece(0x10000);
    // Reads in pieces of at most 64 KiB until total bytes are out. For example, a total of 100000
    // asks for 65536 bytes, then 34464.
    while (static_cast<int64_t>(output.size()) < total)
    {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), total - static_cast<int64_t>(output.size())));
        // Read returns how many of the wanted bytes it could not fill, so the bytes got are want
        // minus that.
        int64_t left = codec.Read(piece.data(), want);
        if (left < 0)
            return Fail(command, "'" + args[0] + "': read error");
        size_t got = want - static_cast<size_t>(left);
        output.insert(output.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
        // A shortfall means the stream ended or broke early. The bytes already expanded are
        // counted in the message.
        if (got < want)
            return Fail(command, "'" + args[0] + "': stream cut short or corrupt: " + std::to_string(output.size()) +
                                     " of " + std::to_string(total) + " bytes");
    }
    if (!WriteWholeFile(args[1], output.data(), output.size()))
        return Fail(command, CannotWrite("'" + args[1] + "'"));
    return 0;
}

int BfPack(const std::vector<std::string>& args)
{
    const std::string command = "bf-pack";
    bool compress = false;
    std::vector<std::string> files;
    for (const std::string& a : args)
    {
        if (a == "--lz")
            compress = true;
        else
            files.push_back(a);
    }
    if (files.size() != 2)
        return Usage(command);
    CBigFileWriter writer;
    std::string error;
    // The arguments are OUT and then DIR, so files[1] is the folder. Write runs only after
    // AddFolder succeeds, and either step fills error.
    if (!writer.AddFolder(files[1], compress, &error) || !writer.Write(files[0], &error))
        return Fail(command, error);
    return 0;
}

// On failure, sets code to Fail's exit code and returns false. A path that is not a regular file
// (missing, or a folder) gets the plain cannot-read message; a file the library rejects gets its
// error text.
bool OpenArchive(const std::string& command, CBigFile& bf, const std::string& path, int& code)
{
    bf.Init(BIGFILE_VERSION);
    if (!bf.OpenArchive(path.c_str(), 0))
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            code = Fail(command, CannotRead(path));
        else
            code = Fail(command, "cannot load '" + path + "': " + bf.GetLastErrorText());
        return false;
    }
    return true;
}

// A file entry of an archive and where its bytes begin in the archive file.
struct ArchiveEntry
{
    std::string path; // as listed: folders joined by '\\'
    const CBigFileRecord* file;
    // Absolute offset of the entry's bytes in the archive file: the archive's data base plus the
    // entry's own offset.
    uint64_t start;
};

// The file entries of a tree in the reader's order; folders are counted.
void CollectEntries(const CBigFile& bf, const CBigFileNode& node, const std::string& prefix,
                    std::vector<ArchiveEntry>& files, uint64_t& folders)
{
    // Depth-first in the order of node.entries, so a folder's contents come right after it, as in
    // "a\\b.txt". Entries that are neither folder nor file are skipped.
    for (const CBigFileEntry& e : node.entries)
    {
        std::string path = prefix.empty() ? e.name : prefix + "\\" + e.name;
        if (e.dir)
        {
            ++folders;
            CollectEntries(bf, *e.dir, path, files, folders);
        }
        else if (e.file)
            files.push_back({path, e.file.get(), uint64_t(bf.GetDataBase()) + e.file->offset});
    }
}

// What is wrong with an archive's layout, "" when nothing is: entries whose bytes lie past the
// end of the file (a stored entry ends there, a packed one at least starts before it). The
// header's counts do not bind the reader (it adds the entries it reads to them), so counts that
// differ from the tree only go into `note`.
std::string FindArchiveDamage(const std::string& path, const std::vector<ArchiveEntry>& files,
                              uint64_t folders, std::string* note = nullptr)
{
    FILE* file = OpenFile(path, "rb");
    if (!file)
        return "cannot read the archive's header";
    CFileSource source(file);
    CReader in(source);
    // The folder and file counts are two 32-bit values at bytes 16 to 23.
    in.Seek(16);
    const uint32_t headerFolders = in.U32(), headerFiles = in.U32();
    // Checked once after both reads, so a header shorter than 24 bytes fails here.
    const bool headerRead = in.Ok();
    const uint64_t size = source.Size();
    std::fclose(file);
    if (!headerRead)
        return "cannot read the archive's header";
    if (note && (headerFiles != files.size() || headerFolders != folders))
        *note = "the header announces " + std::to_string(headerFiles) + " files and " + std::to_string(headerFolders) +
                " folders, the tree holds " + std::to_string(files.size()) + " and " + std::to_string(folders);
    for (const ArchiveEntry& e : files)
    {
        // A packed entry holds at least the first byte of its stream.
        const uint64_t stored = e.file->packed ? 1 : e.file->size;
        if (e.start + stored > size)
            return "truncated archive: the bytes of '" + Printable(e.path) + "' end past its end (" + std::to_string(size) +
                   " bytes)";
    }
    return std::string();
}

// The reason of a failed read of an entry: the library's, or the cut when the file is short.
std::string ReadFailure(CBigFile& bf, const std::string& path)
{
    // Rebuilds the entry list to look for a cut in the file. The first 17 characters match the
    // prefix of FindArchiveDamage's truncation message. Anything else is reported as an LZ stream
    // error or the library's own text.
    std::vector<ArchiveEntry> files;
    uint64_t folders = 0;
    CollectEntries(bf, *bf.GetRoot(), "", files, folders);
    std::string damage = FindArchiveDamage(path, files, folders);
    if (damage.compare(0, 17, "truncated archive") == 0)
        return damage;
    return bf.GetLastError() == BIGFILE_ERROR_STREAM ? std::string("corrupt LZ stream") : bf.GetLastErrorText();
}

// Reads an entry whole, through the archive's reader; false when it cannot be read to its end.
bool ReadEntry(CBigFile& bf, const std::string& name, std::vector<char>& buffer,
               bool (*deliver)(const void* data, size_t size), std::string& error)
{
    // A failed open returns false and leaves error empty, so the caller tells it apart from a
    // failed delivery.
    int handle = 0;
    if (!bf.Open(name.c_str(), &handle, BIGFILE_MODE_BINARY))
        return false;
    long size = bf.GetSize(handle);
    long done = 0;
    bool ok = true;
    while (ok && done < size)
    {
        size_t got = 0;
        int read = bf.Read(handle, buffer.data(), buffer.size(), &got);
        // Each chunk is delivered before Read's result is checked, so bytes read before a failure
        // still reach the output.
        if (deliver && !deliver(buffer.data(), got))
        {
            error = "cannot write the entry";
            ok = false;
            break;
        }
        done += static_cast<long>(got);
        // A failed read or an empty chunk stops the loop before size is reached, so a short entry
        // cannot loop forever.
        if (!read || got == 0)
            ok = false;
    }
    // The handle is closed on every path once the open has succeeded.
    bf.Close(handle);
    return ok;
}

int BfList(const std::vector<std::string>& args)
{
    const std::string command = "bf-list";
    if (args.size() != 1)
        return Usage(command);
    CBigFile bf;
    int code = 0;
    if (!OpenArchive(command, bf, args[0], code))
        return code;
    std::vector<ArchiveEntry> files;
    uint64_t folders = 0;
    CollectEntries(bf, *bf.GetRoot(), "", files, folders);
    std::string note;
    // The layout is checked before any entry is read, so a truncated archive is reported as such
    // rather than as one failing entry.
    std::string damage = FindArchiveDamage(args[0], files, folders, &note);
    if (!damage.empty())
        return Fail(command, "'" + args[0] + "': " + damage);
    if (!note.empty())
        std::fprintf(stderr, "datatool %s: note: '%s': %s\n", command.c_str(), args[0].c_str(), note.c_str());
    // Every entry is read to its end: a damaged one is named.
    std::vector<char> buffer(0x10000);
    // Every entry is read before anything is printed, so a damaged archive yields no partial
    // listing.
    for (const ArchiveEntry& e : files)
    {
        std::string error;
        if (!ReadEntry(bf, e.path, buffer, nullptr, error))
            return Fail(command, "'" + args[0] + "': entry '" + Printable(e.path) + "' cannot be read: " + ReadFailure(bf, args[0]));
    }
    std::string out;
    for (const ArchiveEntry& e : files)
        out += e.path + "\t" + std::to_string(e.file->size) + "\t" + (e.file->packed ? "1" : "0") + "\n";
    if (!WriteStdout(out.data(), out.size()))
        return Fail(command, "cannot write the listing");
    return 0;
}

int BfCat(const std::vector<std::string>& args)
{
    const std::string command = "bf-cat";
    if (args.size() != 2)
        return Usage(command);
    CBigFile bf;
    int code = 0;
    if (!OpenArchive(command, bf, args[0], code))
        return code;
    int handle = 0;
    // Opened once only to tell a missing entry from a broken stream, then closed again; ReadEntry
    // reopens it.
    if (!bf.Open(args[1].c_str(), &handle, BIGFILE_MODE_BINARY))
    {
        if (bf.GetLastError() == BIGFILE_ERROR_STREAM)
            return Fail(command,
                        "'" + args[0] + "': entry '" + Printable(args[1]) + "' cannot be read: " + ReadFailure(bf, args[0]));
        // The library's text is appended only when it set an error code.
        std::string why = bf.GetLastError() ? std::string(": ") + bf.GetLastErrorText() : std::string();
        return Fail(command, "no entry '" + Printable(args[1]) + "' in '" + args[0] + "'" + why);
    }
    bf.Close(handle);
    std::vector<char> buffer(0x10000);
    std::string error;
    // Chunks reach standard output as they are read, so a failure partway leaves part of the entry
    // already written. A non-empty error means writing failed; an empty one means the entry was
    // cut short.
    if (!ReadEntry(bf, args[1], buffer, &WriteStdout, error))
        return Fail(command, !error.empty() ? error
                                            : "'" + args[0] + "': entry '" + Printable(args[1]) +
                                                  "' cut short: " + ReadFailure(bf, args[0]));
    // Buffered output is pushed out here, so a late write error still sets the exit code.
    if (std::fflush(stdout) != 0)
        return Fail(command, "cannot write the entry");
    return 0;
}

int StrDump(const std::vector<std::string>& args)
{
    const std::string command = "str-dump";
    if (args.size() != 1)
        return Usage(command);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(command, CannotRead(args[0]));
    std::vector<CStringRecord> records;
    std::string error;
    if (!ParseStringFile(bytes.data(), bytes.size(), records, nullptr, &error))
        return Fail(command, "'" + args[0] + "': " + error);
    std::string out = FormatStringListing(records);
    if (!WriteStdout(out.data(), out.size()))
        return Fail(command, "cannot write the listing");
    return 0;
}

int StrBuild(const std::vector<std::string>& args)
{
    const std::string command = "str-build";
    if (args.size() != 2)
        return Usage(command);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(command, CannotRead(args[0]));
    std::vector<CStringRecord> records;
    std::string error;
    if (!ParseStringListing(std::string(bytes.begin(), bytes.end()), records, &error))
        return Fail(command, "'" + args[0] + "': " + error);
    // A listing with no records is refused.
    if (records.empty())
        return Fail(command, "'" + args[0] + "': the listing is empty");
    // A text looked up by id finds one of two records under it: a listing gives each id once.
    std::set<uint32_t> ids;
    for (const CStringRecord& record : records)
        if (!ids.insert(record.id).second)
            return Fail(command, "'" + args[0] + "': the id " + std::to_string(record.id) + " is given twice");
    std::vector<unsigned char> out;
    if (!BuildStringFile(records, out, &error))
        return Fail(command, "'" + args[0] + "': " + error);
    if (!WriteWholeFile(args[1], out.data(), out.size()))
        return Fail(command, CannotWrite("'" + args[1] + "'"));
    return 0;
}

// Each registration gives the command name, the usage text after it, and the handler.
Register lzEncode("lz-encode", "[--stream] IN OUT   compress a file into one LZ stream with its header", LzEncode);
Register lzDecode("lz-decode", "IN OUT   expand one LZ stream (stored or compressed)", LzDecode);
Register bfPack("bf-pack", "[--lz] OUT.bf DIR   pack a folder tree into an archive (entries stored, or all LZ-compressed)",
                BfPack);
Register bfList("bf-list", "ARCHIVE   one line per file: PATH<TAB>SIZE<TAB>PACKED, in the reader's order", BfList);
Register bfCat("bf-cat", "ARCHIVE PATH   write an entry's bytes on standard output", BfCat);
Register strDump("str-dump", "FILE   one line per record: ID<TAB>NAME<TAB>TEXT, in file order", StrDump);
Register strBuild("str-build", "LISTING OUT   build a string file from ID<TAB>NAME<TAB>TEXT[<TAB>VALUE] lines", StrBuild);
} // namespace
} // namespace datatool
