// Localised texts by id, loaded from the language's string file ("Txt\ZP3.bin").
//
// String file (32-bit little-endian integers): the signature "STRv02.00.00", a header value, the
// record count N, N records {id, name length, text length, value}, then for every id in
// ascending order its name and its text, each stored with its terminating zero (counted in its
// length). When an id occurs in several records, the last one gives its lengths and value.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class CFileManager;

constexpr const char* STRING_FILE_SIGNATURE = "STRv02.00.00";
constexpr size_t STRING_FILE_SIGNATURE_SIZE = 12;
// A name or a text holds at most this many bytes, its terminating zero included.
constexpr uint32_t STRING_MAX_LENGTH = 65536;

class CStringManager
{
public:
    struct CEntry
    {
        uint32_t m_nValue = 0;
        uint32_t m_nTextLength = 0;
        uint32_t m_nNameLength = 0;
        std::string m_Name;
        std::string m_Text;
    };

    // Files are read through the file manager (the core's).
    explicit CStringManager(CFileManager* fileManager = nullptr);
    virtual ~CStringManager();

    void SetFileManager(CFileManager* fileManager) { m_pFileManager = fileManager; }
    // Adds the file's texts to the table (an id already present is overwritten). False for a
    // missing file or a wrong signature, the table then unchanged. A file shorter than its
    // records announce gives empty or partial texts.
    bool Load(const char* fileName);
    // The text of the id; the empty text for id 0, an unknown id or an entry without text.
    const char* GetString(uint32_t id) const;
    bool GetEntry(uint32_t id, std::string& text, std::string& name) const;
    bool HasName(uint32_t id) const;
    void Clear();

    uint32_t GetHeaderValue() const { return m_nHeader; }
    size_t GetCount() const { return m_Table.size(); }
    const std::map<uint32_t, CEntry>& GetTable() const { return m_Table; }

private:
    CFileManager* m_pFileManager;
    uint32_t m_nHeader = 0;
    std::map<uint32_t, CEntry> m_Table;
};
