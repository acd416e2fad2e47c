#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/RecordingOwnerWindow.h"
#include "trend/TrendExport.h"

// What one trend export left behind, as the exporter tests compare it: the exporter's result,
// the ".out" text, the CSV texts, what the user was shown and what the context was told.
struct STrendExportResult
{
    bool bOk = false;
    std::string strOut;
    std::vector<std::string> vecCsv; // the first CSV file, then the continuations
    std::vector<std::string> vecStatus;
    std::vector<std::string> vecBoxes;
    bool bSessionRecords = false;
    std::string strSessionRecordsPath;
    std::string strZone;
};

// The whole text of a file; "<missing>" when there is none.
std::string ReadTextFile(const std::string& strPath);

// Fills result (all but bOk and strZone) from an export that ran with ctx and showed its lines
// and boxes on wnd: the ".out" file and every CSV file of the archive in ctx.strTrendDir.
void CollectTrendExport(const STrendExportContext& ctx, const CRecordingOwnerWindow& wnd,
                        STrendExportResult& result);

// Writes files as the zip "<strName>.zip" into strFolder and runs the trend driver over it,
// showing its lines on wnd, as the download of a "Tavik" instrument in the time zone strZone
// hands it over; g_nCommStatus is set to COMM_SUCCESS first. The driver's result.
bool ProcessTrendZip(const std::string& strFolder, const std::string& strName,
                     const std::map<std::string, std::vector<unsigned char>>& files,
                     const std::string& strZone, CRecordingOwnerWindow& wnd);
