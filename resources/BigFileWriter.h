// Builds big-file archives: header, directory tree, then the entries' data.
//
// Entries are laid out in the reader's order (each directory sorted by BigFileCompareNames,
// depth first); the tree follows the header and the data follows the tree, so the data base is
// the tree's end and every offset counts from it. Compressed entries hold the stream of
// CLzCodec::EncodeBuffer. The output depends only on the entries added.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBigFileWriter
{
public:
    CBigFileWriter();
    ~CBigFileWriter();
    CBigFileWriter(const CBigFileWriter&) = delete;
    CBigFileWriter& operator=(const CBigFileWriter&) = delete;

    // Adds a file under its path (directory names and the file name joined by '\' or '/'),
    // creating the directories on the way. Refuses an empty part or a name that an entry of the
    // same kind in that directory already has (names compare without regard to case).
    bool AddFile(const std::string& path, const std::vector<unsigned char>& data, bool compress,
                 std::string* error = nullptr);
    bool AddDirectory(const std::string& path, std::string* error = nullptr);
    // Adds every file below a native folder, under paths relative to it.
    bool AddFolder(const std::string& folder, bool compress, std::string* error = nullptr);

    size_t GetFileCount() const { return m_nFiles; }
    size_t GetDirCount() const { return m_nDirs; }

    std::vector<unsigned char> Build() const;
    bool Write(const std::string& path, std::string* error = nullptr) const;

    struct Node;

private:
    Node* MakeDirs(const std::vector<std::string>& parts, size_t count, std::string* error);

    std::unique_ptr<Node> m_pRoot;
    size_t m_nFiles = 0;
    size_t m_nDirs = 0;
};

// Splits an archive path at '\' and '/'; false when a part is empty.
bool SplitArchivePath(const std::string& path, std::vector<std::string>& parts);
