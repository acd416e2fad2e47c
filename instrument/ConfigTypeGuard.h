#pragma once

// Lets a profile or trend operation run its connection check as on a fresh session. The check
// asks about ZRS support whenever the session's configuration type is a ZRS one, and the type
// keeps the value of the last configuration send; without this, a ZRS send refused by an
// instrument would make every later read, write and trend download fail the same way. The
// type is given back when the operation ends, so it still tells what was sent last.
class CConfigTypeGuard
{
public:
    explicit CConfigTypeGuard(int& nConfigType) : m_nConfigType(nConfigType), m_nSaved(nConfigType)
    {
        m_nConfigType = 0;
    }
    ~CConfigTypeGuard() { m_nConfigType = m_nSaved; }
    CConfigTypeGuard(const CConfigTypeGuard&) = delete;
    CConfigTypeGuard& operator=(const CConfigTypeGuard&) = delete;

private:
    int& m_nConfigType;
    int m_nSaved;
};
