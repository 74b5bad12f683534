/*
 * Builds an archive in memory in the layout the reader loads. AddDirectory, AddFile and AddFolder
 * grow a tree of Nodes whose entries stay in the reader's name order, with each file's bytes
 * already stored plain or LZ-encoded. Build writes the tree depth first into one buffer and
 * appends every file's bytes to a second, giving each file an offset from the data base. It then
 * puts the 32-byte header in front. Directories and files are counted as they are added, and those
 * counts go into the header that Write stores at a path.
 */
#include "resources/BigFileWriter.h"
#include "platform/system/ByteOrder.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/HostFile.h"
#include "resources/BigFile.h"
#include "resources/LzCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

struct CBigFileWriter::Node
{
    struct Entry
    {
        std::string name;
        bool directory = false;
        std::unique_ptr<Node> node;
        std::vector<unsigned char> data; // as stored in the archive
        uint32_t size = 0;               // expanded length
        bool packed = false;
    };
    std::vector<Entry> entries; // kept sorted as the reader sorts

    // Directories and files are looked up separately, so a directory and a file may share a name.
    // Names match without regard to case.
    Entry* Find(const std::string& name, bool directory)
    {
        for (Entry& e : entries)
            if (e.directory == directory && BigFileCompareNames(e.name, name) == 0)
                return &e;
        return nullptr;
    }

    Entry& Insert(Entry entry)
    {
        // upper_bound places a new entry after any entry with an equal folded name, so insertion
        // order breaks ties.
        auto at = std::upper_bound(entries.begin(), entries.end(), entry, [](const Entry& a, const Entry& b) {
            return BigFileCompareNames(a.name, b.name) < 0;
        });
        return *entries.insert(at, std::move(entry));
    }
};

namespace
{
size_t TreeSize(const CBigFileWriter::Node& node)
{
    // Four bytes for the entry count, then per entry its name length, name and flags, followed by
    // a subtree or the 12-byte record. One file named a gives 4 + 4 + 1 + 4 + 12 = 25. The result
    // only sizes the reserve.
    size_t size = 4;
    for (const auto& e : node.entries)
        size += 4 + e.name.size() + 4 + (e.directory ? TreeSize(*e.node) : 12);
    return size;
}

void WriteTree(const CBigFileWriter::Node& node, std::vector<unsigned char>& tree, std::vector<unsigned char>& data)
{
    AppendLE32(tree, static_cast<uint32_t>(node.entries.size()));
    for (const auto& e : node.entries)
    {
        AppendLE32(tree, static_cast<uint32_t>(e.name.size()));
        tree.insert(tree.end(), e.name.begin(), e.name.end());
        if (e.directory)
        {
            AppendLE32(tree, BIGFILE_DIRECTORY);
            WriteTree(*e.node, tree, data);
        }
        else
        {
            AppendLE32(tree, BIGFILE_OPENABLE);
            AppendLE32(tree, e.size);
            AppendLE32(tree, e.packed ? 1 : 0);
            // The offset is the data length so far, so files get consecutive offsets in
            // depth-first tree order, counted from the data base.
            AppendLE32(tree, static_cast<uint32_t>(data.size()));
            data.insert(data.end(), e.data.begin(), e.data.end());
        }
    }
}

} // namespace

bool SplitArchivePath(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    std::string part;
    for (char c : path)
    {
        if (c == '\\' || c == '/')
        {
            // An empty component rejects the path; it comes from a leading, trailing or doubled
            // separator or an empty path. "a\b/c" gives a, b and c, while "a//b" fails.
            if (part.empty())
                return false;
            parts.push_back(part);
            part.clear();
        }
        else
            part += c;
    }
    if (part.empty())
        return false;
    parts.push_back(part);
    return true;
}

CBigFileWriter::CBigFileWriter() : m_pRoot(new Node())
{
}

CBigFileWriter::~CBigFileWriter() = default;

// Walks or creates the first count components below the root and answers the last node. Each
// directory created adds one to m_nDirs. Directories made before a later component fails stay in
// the tree.
CBigFileWriter::Node* CBigFileWriter::MakeDirs(const std::vector<std::string>& parts, size_t count, std::string* error)
{
    Node* node = m_pRoot.get();
    for (size_t i = 0; i < count; ++i)
    {
        if (parts[i].find('\0') != std::string::npos)
        {
            if (error)
                *error = "name holds a zero byte";
            return nullptr;
        }
        Node::Entry* dir = node->Find(parts[i], true);
        if (!dir)
        {
            Node::Entry e;
            e.name = parts[i];
            e.directory = true;
            e.node.reset(new Node());
            // Insert answers a reference into the vector, which stays valid only until the next
            // insertion in this node, so it is used at once.
            dir = &node->Insert(std::move(e));
            ++m_nDirs;
        }
        node = dir->node.get();
    }
    return node;
}

bool CBigFileWriter::AddDirectory(const std::string& path, std::string* error)
{
    std::vector<std::string> parts;
    if (!SplitArchivePath(path, parts))
    {
        if (error)
            *error = "bad archive path '" + path + "'";
        return false;
    }
    return MakeDirs(parts, parts.size(), error) != nullptr;
}

bool CBigFileWriter::AddFile(const std::string& path, const std::vector<unsigned char>& data, bool compress,
                             std::string* error)
{
    std::vector<std::string> parts;
    if (!SplitArchivePath(path, parts))
    {
        if (error)
            *error = "bad archive path '" + path + "'";
        return false;
    }
    // Oversized data is refused before the tree is touched, so no directories are created for it.
    if (data.size() > 0x7FFFFFFFu)
    {
        if (error)
            *error = "'" + path + "' is too large for an archive entry";
        return false;
    }
    // All but the last component are directories; the last is the file's name.
    Node* node = MakeDirs(parts, parts.size() - 1, error);
    if (!node)
        return false;
    const std::string& name = parts.back();
    if (name.find('\0') != std::string::npos)
    {
        if (error)
            *error = "name holds a zero byte";
        return false;
    }
    // Only a file with the same folded name clashes; an existing directory of that name does not.
    if (node->Find(name, false))
    {
        if (error)
            *error = "two files named '" + path + "' (names compare without regard to case)";
        return false;
    }
    Node::Entry e;
    e.name = name;
    e.size = static_cast<uint32_t>(data.size());
    e.packed = compress;
    // size keeps the expanded length, while data holds the bytes as stored, which are encoded when
    // compress is set.
    e.data = compress ? CLzCodec::Encode(data.data(), data.size()) : data;
    node->Insert(std::move(e));
    ++m_nFiles;
    return true;
}

bool CBigFileWriter::AddFolder(const std::string& folder, bool compress, std::string* error)
{
    struct Walk
    {
        CBigFileWriter& writer;
        bool compress;
        std::string* error;
        bool Run(const std::string& native, const std::string& archivePath)
        {
            std::vector<std::string> names;
            if (!ListHostFolder(native, names))
            {
                if (error)
                    *error = "cannot list folder '" + native + "'";
                return false;
            }
            for (const std::string& n : names)
            {
                // Backslash separates components in archive paths, so a host name holding one
                // could not be split back into the same name.
                if (n.find('\\') != std::string::npos)
                {
                    if (error)
                        *error = "name '" + n + "' holds a backslash";
                    return false;
                }
                std::string child = native + "/" + n;
                // Archive paths are joined with a backslash and host paths with a slash. The
                // folder's own name is not added, so its contents land at the archive root.
                std::string inArchive = archivePath.empty() ? n : archivePath + "\\" + n;
                HostPathKind kind = GetHostPathKind(child);
                // Paths of any other kind are skipped without error.
                if (kind == HostPathKind::Folder)
                {
                    // The directory is added before its contents, so an empty folder still appears
                    // in the archive.
                    if (!writer.AddDirectory(inArchive, error) || !Run(child, inArchive))
                        return false;
                }
                else if (kind == HostPathKind::File)
                {
                    std::vector<unsigned char> bytes;
                    if (!ReadHostFile(child, bytes))
                    {
                        if (error)
                            *error = "cannot read '" + child + "'";
                        return false;
                    }
                    if (!writer.AddFile(inArchive, bytes, compress, error))
                        return false;
                }
            }
            return true;
        }
    } walk{*this, compress, error};
    if (GetHostPathKind(folder) != HostPathKind::Folder)
    {
        if (error)
            *error = "'" + folder + "' is not a folder";
        return false;
    }
    return walk.Run(folder, "");
}

std::vector<unsigned char> CBigFileWriter::Build() const
{
    std::vector<unsigned char> tree, data;
    tree.reserve(TreeSize(*m_pRoot));
    WriteTree(*m_pRoot, tree, data);
    std::vector<unsigned char> out;
    out.reserve(BIGFILE_HEADER_SIZE + tree.size() + data.size());
    // The fifteen signature characters and the 0x1A byte fill the first 16 bytes.
    out.insert(out.end(), BIGFILE_SIGNATURE, BIGFILE_SIGNATURE + std::strlen(BIGFILE_SIGNATURE));
    out.push_back(BIGFILE_SIGNATURE_END);
    AppendLE32(out, static_cast<uint32_t>(m_nDirs));
    AppendLE32(out, static_cast<uint32_t>(m_nFiles));
    AppendLE32(out, BIGFILE_HEADER_SIZE);
    // The tree starts right after the header and the data right after the tree: a 25-byte tree
    // puts the data base at 57.
    AppendLE32(out, static_cast<uint32_t>(BIGFILE_HEADER_SIZE + tree.size()));
    out.insert(out.end(), tree.begin(), tree.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bool CBigFileWriter::Write(const std::string& path, std::string* error) const
{
    std::vector<unsigned char> bytes = Build();
    // The header's offsets are 32-bit, so they cannot address an archive past 0xFFFFFFFF bytes.
    if (bytes.size() > 0xFFFFFFFFu)
    {
        if (error)
            *error = "archive larger than 4 GB";
        return false;
    }
    // Replaced whole: a failure leaves the old archive as it was and nothing beside it.
    return ReplaceFile(path, bytes.data(), bytes.size(), error);
}
