/*
 * Turns an operation code and its result into a status text, with a separate reading of the result
 * for each group of operations.
 */
#include "app/OperationResultText.h"

#include "app/ZoktDlg.h"

namespace {
// Every nonzero result counts as success here, negative ones included.
const char* Either(int nResult, const char* pszSuccess, const char* pszFailure)
{
    return nResult != 0 ? pszSuccess : pszFailure;
}
} // namespace

std::string OperationResultText(int nOperation, int nResult)
{
    switch (nOperation) {
    case CZoktDlg::OP_REMOVE_PROFILE:
        return Either(nResult, "Remove successful.", "Remove failed.");
    case CZoktDlg::OP_READ:
        return Either(nResult, "Read successful.", "Read failed.");
    case CZoktDlg::OP_WRITE:
    case CZoktDlg::OP_SEND_SCORING_TEMPLATE:
        return Either(nResult, "Write successful.", "Write failed.");
    case CZoktDlg::OP_DOWNLOAD_TREND:
        return Either(nResult, "Trend download successful.", "Trend download failed.");
    case CZoktDlg::OP_SEND_TCPIP_CONFIG:
    case CZoktDlg::OP_SEND_VPN_CONFIG:
        // Results 1 to 98 are successes, 99 means no files, and anything above 99 leaves the text
        // empty.
        if (nResult <= 0)
            return "Write failed.";
        if (nResult < 99)
            return "Write successful.";
        return nResult == 99 ? "No config files." : "";
    case CZoktDlg::OP_SEND_SSL_CONFIG:
    case CZoktDlg::OP_SEND_ZRS_SSL_CONFIG:
        // Here 99 joins the negative results as a failure, while 0 and values above 99 mean no
        // files; 1 to 98 are again successes. Merging this case with the one above would swap the
        // two messages.
        if (nResult < 0 || nResult == 99)
            return "Write failed.";
        if (nResult == 0 || nResult > 99)
            return "No config files.";
        return "Write successful.";
    case CZoktDlg::OP_POST_PROCESS_TREND:
        return Either(nResult, "Post process successful.", "Post process failed.");
    case CZoktDlg::OP_SEND_POLICY_FILE:
        return Either(nResult, "Send policy file successful.", "Send policy file failed.");
    default:
        return "";
    }
}
