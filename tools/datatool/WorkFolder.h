// A working folder of a datatool command that goes however the command ends: removed when the
// command is done with it, and also when the process is killed or crashes. A keeper process,
// forked when the folder is made (it only makes system calls), holds the reading end of a pipe
// whose writing end only the command's process holds; when that end closes, by Remove or by the
// process's end of any kind, the keeper removes the folder and ends. The keeper is no descendant
// of the command, leaves its process group and ignores the terminal's signals, so that what stops
// the command (or its whole process tree) does not stop it first.
#pragma once
#include <string>

namespace datatool
{
class CWorkFolder
{
public:
    CWorkFolder() = default;
    ~CWorkFolder() { Remove(); }
    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    // Makes NAME-XXXXXX (X random) in the temporary folder (TMPDIR, else /tmp) and its keeper;
    // false with the reason when either cannot be made (nothing is left then).
    bool Make(const std::string& name, std::string& why);
    const std::string& Path() const { return m_Path; }
    // Removes the folder now and lets the keeper end.
    void Remove();

private:
    std::string m_Path;
    int m_Pipe = -1;
};
} // namespace datatool
