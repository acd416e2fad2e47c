#pragma once

#include <string>
#include <vector>

// A file that replaces its target whole or not at all. Create opens a new file in the target's
// folder; the bytes go there; Commit closes it and renames it over the target, only when every
// write and the close succeeded. Whatever fails, and a file never committed, leaves the target
// with its old bytes and removes the new file. An existing target's permissions carry over; a
// link to the target stays a link and the file it names is replaced. A target that is no
// regular file, or that its user may not write, is not replaced.
class CAtomicFile
{
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // False when no new file can be made beside strPath (a missing or read-only folder), or the
    // target may not be replaced.
    bool Create(const std::string& strPath);
    // False when not all bytes were written; the file is then abandoned.
    bool Write(const std::vector<unsigned char>& vecBytes);
    // Closes the new file and puts it in the target's place; false (and abandoned) when a write
    // or the close failed or the target cannot be replaced.
    bool Commit();
    // Removes the new file; the target stays as it was.
    void Abandon();

private:
    int m_fd = -1;
    std::string m_strTarget;
    std::string m_strTemp;
};
