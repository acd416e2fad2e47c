#pragma once

#include <set>
#include <string>

#include "platform/OwnerWindow.h"
#include "trend/InstrumentTime.h"
#include "trend/TrendArchiveInfo.h"

// What the trend driver hands to the exporter of an archive's version: where the archive lies
// and where its outputs go, the instrument's identity, the header and name maps already read,
// and the conversion to instrument time with the archive's zone set. One context per archive.
struct STrendExportContext
{
    COwnerWindow* pWnd = nullptr; // status lines and message boxes
    std::string strTrendDir;      // output folder: the zip files lie here, outputs go here
    std::string strExtractFolder; // the folder the archive was unzipped into
    std::string strArchiveName;   // base name of the archive (no ".zip")
    std::string strArchiveSuffix; // the archive name without its first six characters
    bool bPostProcess = false;    // post-process mode: output names get "_PP"
    std::string strModel;         // family codename of the connected model ("Tavik", ...)
    std::string strSerial;        // serial-number text of the instrument (label key)
    bool bSerialKnown = false;    // strSerial holds the instrument's serial number
    const CTrendArchiveInfo* pInfo = nullptr; // header (m_stTrendInfo) and the four maps
    CInstrumentTime* pTime = nullptr;         // ToInstrumentTime with the archive's zone
    // Output files that earlier archives of the same run have written (full paths); an
    // exporter adds its own.
    std::set<std::string>* pRunOutputs = nullptr;

    // Set by the 4102-4105 export: the archive holds "SessionRecords.dat" at this path.
    bool bSessionRecords = false;
    std::string strSessionRecordsPath;
};

// Marks the context when the extracted archive holds "SessionRecords.dat" (found without regard
// to case); the path is set either way.
void NoteSessionRecords(STrendExportContext& ctx);

// The exporters the driver dispatches to, by trend version. Each returns true when its export
// ran to its end.
bool ExportTrend4100(STrendExportContext& ctx);
bool ExportTrend4101(STrendExportContext& ctx);
// Versions 4102 to 4105 (the version is ctx.pInfo->m_stTrendInfo.wVersion).
bool ExportTrend4102(STrendExportContext& ctx);
// The session records of a 4102-4105 archive (strPath: its "SessionRecords.dat").
bool ExportSessionRecords(STrendExportContext& ctx, const std::string& strPath);
