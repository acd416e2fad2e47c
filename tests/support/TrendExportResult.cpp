/*
 * Runs the trend processor over a zip built from in-memory files, and gathers what an export left
 * on disk and on the recording window. Collecting finds the files by name alone, so it needs the
 * same context the export ran with.
 */
#include "support/TrendExportResult.h"

#include "platform/CommStatus.h"
#include "platform/Files.h"
#include "support/TrendZipBuilder.h"
#include "trend/TrendProcessor.h"

std::string ReadTextFile(const std::string& strPath)
{
    std::vector<unsigned char> vec;
    if (!FileExists(strPath) || !ReadFileBytes(strPath, vec)) {
        return "<missing>";
    }
    return std::string(vec.begin(), vec.end());
}

void CollectTrendExport(const STrendExportContext& ctx, const CRecordingOwnerWindow& wnd,
                        STrendExportResult& result)
{
    result.bSessionRecords = ctx.bSessionRecords;
    result.strSessionRecordsPath = ctx.strSessionRecordsPath;
    // With folder T and archive A, post-processing gives T/A_PP.out and T/A_PP.csv; without it the
    // names are T/A.out and T/A.csv.
    const std::string strBase =
        JoinPath(ctx.strTrendDir, ctx.strArchiveName) + (ctx.bPostProcess ? "_PP" : "");
    result.strOut = ReadTextFile(strBase + ".out");
    result.vecCsv.push_back(ReadTextFile(strBase + ".csv"));
    // Counting stops at the first gap: with _1 and _3 present, only _1 is read.
    for (int n = 1; FileExists(strBase + "_" + std::to_string(n) + ".csv"); ++n) {
        result.vecCsv.push_back(ReadTextFile(strBase + "_" + std::to_string(n) + ".csv"));
    }
    result.vecStatus = wnd.StatusLines();
    result.vecBoxes = wnd.BoxTexts();
}

bool ProcessTrendZip(const std::string& strFolder, const std::string& strName,
                     const std::map<std::string, std::vector<unsigned char>>& files,
                     const std::string& strZone, CRecordingOwnerWindow& wnd)
{
    CTrendZipBuilder::ZipOfFiles(files).Write(JoinPath(strFolder, strName + ".zip"));
    // The status is a global that an earlier run may have changed, so it is reset before the
    // processor starts.
    g_nCommStatus = COMM_SUCCESS;
    CTrendProcessor proc;
    proc.m_pWnd = &wnd;
    proc.m_strTrendDir = strFolder;
    proc.m_vecTrendFile = {strName};
    proc.m_strTimeZone = strZone;
    proc.m_strModel = "Tavik";
    return proc.ProcessTrend(strFolder);
}
