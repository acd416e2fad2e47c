/*
 * Gives sessions their defaults: trend collection succeeds without work, and Attach stores
 * pointers.
 */
#include "link/IapSession.h"

bool CIapSession::CollectTrend(const std::string& /*strFolder*/)
{
    return true;
}

void CIapSession::Attach(CConnection* pConnection, COwnerWindow* pWnd)
{
    m_pConnection = pConnection;
    m_pWnd = pWnd;
}
