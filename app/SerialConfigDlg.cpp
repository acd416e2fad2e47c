#include "app/SerialConfigDlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "app/QtText.h"
#include "instrument/Instrument.h"
#include "link/SerialConnection.h"
#include "platform/Numbers.h"
#include "platform/PrefixSearch.h"
#include "platform/SerialPort.h"

namespace {
// The highest port number that may be typed.
const int kMaxComPort = 512;
} // namespace

const char* const CSerialConfigDlg::kNoPorts = "No Active Ports Found";

CSerialConfigDlg::CSerialConfigDlg(QWidget* pParent, COwnerWindow* pBoxOwner)
    : CTemplateDialog(pParent, QStringLiteral("Serial Configuration"), 167, 110),
      m_pBoxOwner(pBoxOwner)
{
    AddStatic(IDC_PORT_LABEL, "Port:", 14, 22, 36, 8);
    AddStatic(IDC_BAUD_LABEL, "BaudRate:", 14, 48, 36, 8);
    m_comboPort = AddDropList(IDC_PORT, 52, 20, 102, 80);
    // A port may also be typed as "COM" and its number.
    m_comboPort->setEditable(true);
    m_comboPort->setInsertPolicy(QComboBox::NoInsert);
    m_comboPort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_comboBaud = AddDropList(IDC_BAUD, 52, 46, 102, 80);
    AddButton(IDOK, "OK", true, 22, 84, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 95, 84, 50, 14);
}

int CSerialConfigDlg::ShowDialog(CInstrument* pInstrument, CSerialConnection* pSerialConnection)
{
    m_pInstrument = pInstrument;
    m_pSerialConnection = pSerialConnection;
    return DoModal();
}

std::vector<std::string> CSerialConfigDlg::ListPorts() const
{
    return CSerialPort::ListDevices();
}

void CSerialConfigDlg::OnInitDialog()
{
    m_vecPorts = ListPorts();
    for (const std::string& strPort : m_vecPorts)
        m_comboPort->addItem(ToQString(strPort));
    if (m_vecPorts.empty())
        m_comboPort->addItem(QString::fromLatin1(kNoPorts));
    // The device in use, and no other: a device whose name merely begins with it would move
    // the connection to another port on OK.
    int nPort = -1;
    if (m_pSerialConnection) {
        auto it =
            std::find(m_vecPorts.begin(), m_vecPorts.end(), m_pSerialConnection->DevicePath());
        if (it != m_vecPorts.end())
            nPort = static_cast<int>(it - m_vecPorts.begin());
    }
    m_comboPort->setCurrentIndex(nPort);
    if (nPort < 0) {
        // A device typed in earlier that the list leaves out stays shown while it is there.
        const std::string strDevice =
            m_pSerialConnection ? m_pSerialConnection->m_strDevice : std::string();
        m_comboPort->setEditText(CSerialPort::IsTerminal(strDevice) ? ToQString(strDevice)
                                                                    : QString());
    }
    // The list may be wider than the box: device names under /dev/serial/by-id are long.
    m_comboPort->view()->setMinimumWidth(m_comboPort->view()->sizeHintForColumn(0) + m_units.X(8));

    const std::vector<std::string> vecRates =
        m_pInstrument ? m_pInstrument->m_astrBaudRates : std::vector<std::string>();
    for (const std::string& strRate : vecRates)
        m_comboBaud->addItem(ToQString(strRate));
    int nRate = m_pSerialConnection
                    ? FindStringPrefix(vecRates, -1, Format("%d", m_pSerialConnection->m_nBaudRate))
                    : -1;
    m_comboBaud->setCurrentIndex(nRate >= 0 ? nRate : m_comboBaud->count() - 1);
}

void CSerialConfigDlg::OnOK()
{
    const std::string strPort = FromQString(m_comboPort->currentText());
    const std::string strRate = FromQString(m_comboBaud->currentText()).substr(0, 9);
    const bool bListed =
        std::find(m_vecPorts.begin(), m_vecPorts.end(), strPort) != m_vecPorts.end();
    // A device the list leaves out (an on-board UART such as /dev/ttyAMA0, a Bluetooth link, a
    // pseudo-terminal) is taken by its path when that opens as a terminal.
    if (bListed || (strPort.compare(0, 3, "COM") != 0 && CSerialPort::IsTerminal(strPort))) {
        if (m_pSerialConnection) {
            m_pSerialConnection->m_strDevice = strPort;
            m_pSerialConnection->m_nBaudRate = AtoI(strRate);
        }
        accept();
        return;
    }
    if (strPort.compare(0, 3, "COM") != 0) {
        ShowFormatBox("Please enter \"COM\" followed by\n number of the com port");
        return;
    }
    const int nNumber = CSerialPort::PortNumberOf(strPort);
    if (nNumber < 1 || nNumber > kMaxComPort) {
        ShowFormatBox(Format("Please enter a valid com port no. (1-%d)", kMaxComPort));
        return;
    }
    if (m_pSerialConnection) {
        m_pSerialConnection->m_nPort = nNumber;
        m_pSerialConnection->m_strDevice.clear();
        m_pSerialConnection->m_nBaudRate = AtoI(strRate);
    }
    accept();
}

void CSerialConfigDlg::ShowFormatBox(const std::string& strText)
{
    if (m_pBoxOwner)
        m_pBoxOwner->MessageBox(strText, "Improper Format", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
}
