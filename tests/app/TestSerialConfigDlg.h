#pragma once

#include <string>
#include <vector>

#include "app/SerialConfigDlg.h"

// The Serial Configuration dialog with the serial devices a test says are present.
class CTestSerialConfigDlg : public CSerialConfigDlg
{
public:
    CTestSerialConfigDlg(COwnerWindow* pBoxes, std::vector<std::string> vecPorts)
        : CSerialConfigDlg(nullptr, pBoxes), m_vecTestPorts(std::move(vecPorts))
    {}

protected:
    std::vector<std::string> ListPorts() const override { return m_vecTestPorts; }

private:
    std::vector<std::string> m_vecTestPorts;
};
