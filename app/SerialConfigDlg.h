#pragma once

#include <string>
#include <vector>

#include "app/TemplateDialog.h"

class CInstrument;
class COwnerWindow;
class CSerialConnection;

// "Serial Configuration": the serial device and the baud rate of the serial connection. The
// port list offers the serial devices present by path, preselecting the connection's device;
// the absolute path of any other terminal device may be typed, and "COM" and a number 1 to 512
// still may (COM n is /dev/ttyS(n-1)). The baud list is the family's. OK sets the device and
// the rate straight into the serial connection; a port text that is neither a device listed, a
// path that opens as a terminal, nor "COM" with a valid number gets an "Improper Format" box and
// the dialog stays open.
class CSerialConfigDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDC_PORT_LABEL = 1028,
        IDC_BAUD_LABEL = 1029,
        IDC_PORT = 1030,
        IDC_BAUD = 1031,
    };
    static const char* const kNoPorts;

    // Boxes are shown through pBoxOwner, the main window.
    CSerialConfigDlg(QWidget* pParent, COwnerWindow* pBoxOwner);

    // Stores the arguments and runs the dialog; IDOK or IDCANCEL.
    int ShowDialog(CInstrument* pInstrument, CSerialConnection* pSerialConnection);

    void OnInitDialog() override;
    void OnOK() override;

    QComboBox* m_comboBaud = nullptr;
    QComboBox* m_comboPort = nullptr;
    CSerialConnection* m_pSerialConnection = nullptr;
    CInstrument* m_pInstrument = nullptr;

protected:
    // The serial devices present, by path; tests offer their own.
    virtual std::vector<std::string> ListPorts() const;

private:
    void ShowFormatBox(const std::string& strText);

    COwnerWindow* m_pBoxOwner = nullptr;
    std::vector<std::string> m_vecPorts;
};
