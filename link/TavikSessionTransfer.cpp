// The transfer sessions of the new command generation: opened for profile or trend reads,
// closed after them (and after uploads).
#include "link/TavikSession.h"

int CTavikSession::OpenTransfer(unsigned char byKind)
{
    m_nCmdIndex = kRowFileRead;
    m_nReqIndex = kRowSub3;
    m_abFrame[4] = byKind;
    m_abFrame[5] = 0x02;
    m_nDataLen = 2;
    BuildRequest();
    return SendRequest();
}

int CTavikSession::OpenProfileTransfer()
{
    return OpenTransfer(0x01);
}

int CTavikSession::OpenTrendTransfer()
{
    return OpenTransfer(0x05);
}

int CTavikSession::CloseTransfer()
{
    m_nReqIndex = kRowSub9;
    m_nDataLen = 0;
    BuildRequest();
    SendRequestNoWait();
    return 0;
}
