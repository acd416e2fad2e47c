#pragma once

#include <string>

// A fresh folder under the system's temporary folder, deleted with everything in it when the
// object goes. Tests that change the current folder restore it themselves.
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& strName) const;
    // Writes a file (creating its folders) and returns its path.
    std::string WriteFile(const std::string& strName, const std::string& strContent) const;

private:
    std::string m_strPath;
};
