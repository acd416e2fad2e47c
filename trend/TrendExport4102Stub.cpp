// Stands in until the exporter of this version exists: the archive is refused as a version
// this build cannot export.
#include "trend/TrendExport.h"

bool ExportTrend4102(STrendExportContext& ctx)
{
    ctx.bNotSupported = true;
    return false;
}
