// Stands in until the session-record export exists: the archive is refused as a version this
// build cannot export.
#include "trend/TrendExport.h"

bool ExportSessionRecords(STrendExportContext& ctx, const std::string& /*strPath*/)
{
    ctx.bNotSupported = true;
    return false;
}
