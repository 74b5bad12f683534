// Reading level files through the core's file manager.
//
// All numbers are little-endian. A string is an int32 byte count followed by that many bytes
// without terminator; a count of 0 or below is the empty string, and the text ends at its first
// zero byte when it holds one. Strings pass through the file manager's scratch buffer, so a count
// of 65536 or more cannot be read.
//
// Every open file is read through the checked reader (platform/files/Reader.h). No read goes past
// the end of the file, nor past the end of the item record being read (see CLevelRecordBound): a
// read that would is short, delivers zero or the empty string, answers false and leaves the file
// at that end, so that every later read fails as well.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class CFileManager;

// Level files (and the .db files of their decors) are read through the core's file manager, or
// through another one given here (null: the core's again). The tools read files of the host
// instead: with host files on, file names are host paths.
void SetDataFileManager(CFileManager* manager);
void SetHostFiles(bool host);
// The file manager reads go through; null while reading host files.
CFileManager* GetDataFileManager();

// Opens a data file for reading ("rb"): its handle, 0 when it cannot be opened. Handles of the
// data file manager may be used with every function here as well.
int LevelOpen(const char* fileName);
void LevelClose(int file);

bool LevelRead(int file, void* buffer, size_t size);
bool LevelReadInt32(int file, int32_t& value);
bool LevelReadFloat(int file, float& value);
bool LevelReadByte(int file, uint8_t& value);
bool LevelReadString(int file, std::string& text);

// Whether a read outside every record bound ran short since the file was opened: the file ended
// before the records it announced.
bool LevelOverran(int file);

// Position from the start of the file, -1 for a handle that is not open.
int64_t LevelTell(int file);
// Moves to a position from the start; false when it cannot.
bool LevelSeek(int file, int64_t position);
// The end of what may be read: the end of the file or of the record being read, whichever is first.
int64_t LevelEnd(int file);
// Bytes left before that end (0 for a handle that is not open).
int64_t LevelRemaining(int file);
// A count of entries read from the file, bounded by what the bytes left can hold (entries of at
// least entryBytes each); 0 for a count of 0 or less.
int32_t LevelBoundedCount(int file, int32_t count, int64_t entryBytes);

// While alive, reads of the file stop at the given position (nested bounds keep the nearest): a
// limit of the file's reader.
class CLevelRecordBound
{
public:
    CLevelRecordBound(int file, int64_t end);
    ~CLevelRecordBound();
    CLevelRecordBound(const CLevelRecordBound&) = delete;
    CLevelRecordBound& operator=(const CLevelRecordBound&) = delete;

private:
    int m_File;
    bool m_Bound;
};
