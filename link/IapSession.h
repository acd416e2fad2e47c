#pragma once

#include <string>

#include "link/Connection.h"
#include "link/IapParser.h"
#include "platform/OwnerWindow.h"

// The program's side of a conversation with one instrument: the link every request goes
// through, the window that is told about it, and the frame parser for the answers. Owns
// neither the connection nor the window.
class CIapSession
{
public:
    virtual ~CIapSession() = default;

    // Downloads and processes the trend archives into the folder; the base has nothing to do.
    virtual bool CollectTrend(const std::string& strFolder);
    // Stores the connection and the owner window; called when the instrument is built and at
    // every change of connection type.
    virtual void Attach(CConnection* pConnection, COwnerWindow* pWnd);

    COwnerWindow* m_pWnd = nullptr;
    CConnection* m_pConnection = nullptr;
    CIapParser m_parser;
};
