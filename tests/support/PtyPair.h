#pragma once

#include <string>
#include <vector>

// A pseudo-terminal for serial tests: the test holds the master end and plays the
// instrument's side; the connection under test opens the slave device by its path.
class CPtyPair
{
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    const std::string& SlavePath() const { return m_strSlave; }
    int MasterFd() const { return m_nMaster; }
    // The test's own descriptor of the slave end: to read its settings and to poll it.
    int SlaveFd() const { return m_nSlave; }

    // Writes to the master end (what the instrument sends).
    void Send(const std::vector<unsigned char>& vecBytes);
    // Reads from the master end what arrived within nTimeoutMs (stops early after nMax bytes).
    std::vector<unsigned char> Receive(int nTimeoutMs, std::size_t nMax = 4096);
    // Waits until the slave end holds input to be read (what Send wrote has gone through).
    bool WaitSlaveReadable(int nTimeoutMs);
    void CloseMaster();

private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    std::string m_strSlave;
};
