#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/OwnerWindow.h"
#include "trend/ProgressSweep.h"
#include "trend/TimeZoneRegistry.h"
#include "trend/TrendArchiveInfo.h"
#include "trend/TrendExport.h"

// The exporters the driver calls; the real ones unless a test substitutes its own.
struct STrendExporters
{
    std::function<bool(STrendExportContext&)> fnExport4100 = ExportTrend4100;
    std::function<bool(STrendExportContext&)> fnExport4101 = ExportTrend4101;
    std::function<bool(STrendExportContext&)> fnExport4102 = ExportTrend4102;
    std::function<bool(STrendExportContext&, const std::string&)> fnSessionRecords =
        ExportSessionRecords;
};

// The trend processing driver: takes each downloaded archive (a zip file in the output folder)
// in turn, tests and extracts it with Info-ZIP unzip into a folder of its own, reads its header
// and name maps, runs the exporter of its trend version and the session-record export, reports
// the outcome in status lines and g_nCommStatus, and removes the extracted folder and, after a
// successful export, the zip. The session fills the inputs and calls ProcessTrend on the
// operation's worker thread.
class CTrendProcessor
{
public:
    CTrendProcessor();

    // Download mode: strPath is the output folder and m_vecTrendFile names the archives.
    // Post-process mode: strPath is the full path of one zip file. True when every archive
    // was handled and exported (false when there was none).
    bool ProcessTrend(const std::string& strPath);
    // Tests and extracts <m_strTrendDir>/<strName>.zip (in post-process mode the chosen file)
    // into <m_strTrendDir>/<strName>, a folder this call creates. True when extracted, every
    // entry is a regular file or a folder and no two names differ only in case.
    bool UnzipTrend(const std::string& strName);
    // Judges the test run's output: false when it holds one of unzip's error texts.
    static bool CheckUnzipOutput(const std::string& strOutput);
    // Deletes a folder and everything below it; links are removed, never followed.
    static void DeleteFolder(const std::string& strFolder);
    // A name from the instrument made safe as a file name: '/', '\\', NUL, control characters
    // and the wildcards * ? [ ] become '_'.
    static std::string SafeFileName(const std::string& strName);
    // The path has a character unzip would read as a wildcard.
    static bool HasWildcard(const std::string& strPath);

    // Inputs, set by the session.
    COwnerWindow* m_pWnd = nullptr;
    CProgressSweep* m_pProgress = nullptr;          // the download's sweep; null: none
    const CTimeZoneRegistry* m_pRegistry = nullptr; // null: the built-in rules
    std::function<void()> m_fnShowTimeoutError;     // the session's time-out box
    bool m_bPostProcess = false;
    std::string m_strTrendDir;               // output folder
    std::vector<std::string> m_vecTrendFile; // base names of the archives (no ".zip")
    std::string m_strTimeZone;               // the instrument's zone; "GMT" for "Remote" archives
    std::string m_strModel;                  // family codename of the connected model
    std::string m_szSerial;                  // serial-number text of the instrument
    bool m_bSerialKnown = false;

    // The unzip program and its limits.
    std::string m_strUnzipPath = "/usr/bin/unzip";
    unsigned m_nTestTimeoutMs = 2000;      // the test run is judged on what it wrote by then
    unsigned m_nExtractTimeoutMs = 600000; // an extraction still running then has failed
    std::size_t m_nMaxUnzipOutput = 1024 * 1024;
    STrendExporters m_exporters;

    // State of the archive being handled.
    CTrendArchiveInfo m_info;
    std::string m_strExtractFolder;
    std::string m_strArchiveSuffix;

private:
    enum EArchiveResult
    {
        ARCHIVE_DONE,    // handled; bOk says whether it exported
        ARCHIVE_SKIPPED, // not unzipped; the run goes on
        ARCHIVE_STOP,    // the run ends at once
    };
    EArchiveResult ProcessArchive(const std::string& strPath, const std::string& strName,
                                  const std::string& strZone, bool& bOk);
    // The zip of an archive: the downloaded "<name>.zip", or the file the user chose.
    std::string ZipFileName(const std::string& strName) const;
    bool FailUnzip(const char* pszBox);
    void RefuseVersion();
    void SendStatus(const std::string& strLine);
    void ClearBusy();
    std::string TimeText() const;

    std::set<std::string> m_setRunOutputs;
    bool m_bRunFailed = false;
    bool m_bCreatedExtractFolder = false;
    std::string m_strChosenZip; // post-process mode: the chosen file's name, as it stands
};
