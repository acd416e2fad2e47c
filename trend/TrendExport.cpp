/*
 * Looks for session records in the extracted archive and leaves the finding in the context.
 */
#include "trend/TrendExport.h"

#include "platform/Files.h"
#include "trend/TrendFiles.h"

void NoteSessionRecords(STrendExportContext& ctx)
{
    ctx.strSessionRecordsPath = JoinPath(ctx.strExtractFolder, kSessionRecordsFile);
    // Only this test uses the resolved path; a missing file leaves the flag unchanged.
    if (FileExists(ResolvePathNoCase(ctx.strSessionRecordsPath))) {
        ctx.bSessionRecords = true;
    }
}
