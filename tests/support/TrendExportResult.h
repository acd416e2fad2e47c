#pragma once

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
