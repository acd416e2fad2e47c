// Start-up, the instruments of the families, the settings and closing.
#include <QComboBox>
#include <QMenu>

#include "app/AppSettings.h"
#include "app/EditListCtrl.h"
#include "app/ZoktDlg.h"
#include "instrument/ConfigFileLoader.h"
#include "instrument/TavikInstrument.h"
#include "platform/Diag.h"
#include "platform/Numbers.h"

// Brings the dialog up, hands out one instrument per family and carries the settings between the
// store and the connection objects. Start-up runs in a fixed order: the SSL flag, the
// configuration, the saved settings, then the lists. The saved settings can only pick among
// instruments that already sit in their slots, so they must follow the configuration. The slots
// own the instruments, and the current instrument is a plain pointer to one of them. Closing
// commits open edits and writes the same settings back, unless an operation is running.
bool CZoktDlg::OnInitDialog()
{
    m_nMaxCharWidth = GetMaxCharWidth();
    // Options > Post Process Trend stays grayed for the whole run.
    if (QMenu* pOptions = GetSubMenu(1)) {
        QList<QAction*> listActions = pOptions->actions();
        // Index 6 is the seventh action, and separators count as actions too. A shorter menu is
        // left alone.
        if (listActions.size() > 6)
            listActions[6]->setEnabled(false);
    }
    // Before the configuration: each instrument's network connection depends on it.
    ReadSslSetting();
    CConfigFileLoader loader(*this, this);
    if (!loader.LoadConfigFile(m_strConfigFile)) {
        // The window ends at once; nothing is written to the settings.
        m_bEndedDuringInit = true;
        QDialog::reject();
        return false;
    }
    // The loader's choice is the default. LoadSettings replaces it only when a stored family
    // matches an existing instrument.
    m_pInstrument = loader.m_pInstrument;
    LoadSettings();
    InitLists();
    return true;
}

std::unique_ptr<CInstrument> CZoktDlg::CreateInstrument(const std::string& strCodename,
                                                        CConnection* pNetConnection)
{
    return std::make_unique<CTavikInstrument>(&m_serialConnection, pNetConnection, strCodename,
                                              this);
}

CInstrument* CZoktDlg::GetInstrument(const std::string& strCodename)
{
    int nIndex = FamilyIndex(strCodename);
    if (nIndex < 0)
        return nullptr;
    // A reference to the slot, so the assignment below fills the array itself. A second request
    // for the same family gets the same object back.
    std::unique_ptr<CInstrument>& pSlot = m_apInstruments[nIndex];
    if (pSlot)
        return pSlot.get();
    // Chosen once, when the instrument is created: a later change of the flag does not move an
    // existing instrument. A family without TLS gets the TCP connection even with the flag set.
    CConnection* pNet = FamilyHasTls(strCodename) && m_bIsSSL
                            ? static_cast<CConnection*>(&m_sslConnection)
                            : static_cast<CConnection*>(&m_tcpConnection);
    pSlot = CreateInstrument(strCodename, pNet);
    // Creation may yield null, which is then returned. The family name stored here is what
    // LoadSettings compares and SaveSettings writes.
    if (pSlot)
        pSlot->m_strFamily = strCodename;
    return pSlot.get();
}

std::string CZoktDlg::GetTabName(const std::string& strKey)
{
    return LookupModuleTabName(strKey.substr(0, 511));
}

void CZoktDlg::StripControlChars(std::string& strLine)
{
    CutAtControlChars(strLine);
}

void CZoktDlg::ReadSslSetting()
{
    CAppSettings settings;
    // The comparison is exact: "true" or "1" leaves SSL off.
    m_bIsSSL = settings.GetProfileString("IsSSL") == "TRUE";
}

void CZoktDlg::LoadSettings()
{
    CAppSettings settings;
    std::string strInstrument = settings.GetProfileString("Instrument");
    if (!strInstrument.empty()) {
        // Slots not yet filled are null and are skipped. An unknown family name leaves the current
        // choice as it was.
        for (const std::unique_ptr<CInstrument>& pInstrument : m_apInstruments) {
            if (pInstrument && pInstrument->m_strFamily == strInstrument) {
                m_pInstrument = pInstrument.get();
                break;
            }
        }
    }
    // Read after the family is settled, so that connection type and time zone reach the instrument
    // finally selected.
    std::string strConnection = settings.GetProfileString("Connection");
    if (!strConnection.empty() && m_pInstrument)
        m_pInstrument->SetConnectionType(strConnection);
    std::string strTimeZone = settings.GetProfileString("ZoktTimeZone");
    if (!strTimeZone.empty() && m_pInstrument)
        m_pInstrument->SetTimeZone(strTimeZone);
    std::string strPort = settings.GetProfileString("ComPort");
    if (!strPort.empty()) {
        if (strPort[0] == '/') {
            // A device path, as this system stores the port.
            m_serialConnection.m_strDevice = strPort;
        } else {
            // "COM%d" of earlier settings: COM n is the n-th serial device.
            m_serialConnection.m_nPort = CSerialPort::PortNumberOf(strPort);
            // An empty device is how SaveSettings knows to write the port by number.
            m_serialConnection.m_strDevice.clear();
        }
    }
    unsigned nBaudRate = settings.GetProfileInt("BaudRate", 0);
    // Zero keeps the present rate. The cap keeps the cast from turning negative: 4294967295
    // becomes 2147483647.
    if (nBaudRate != 0)
        m_serialConnection.m_nBaudRate = static_cast<int>(std::min(nBaudRate, 0x7FFFFFFFu));
    std::string strAddress = settings.GetProfileString("IPAddress");
    if (!strAddress.empty()) {
        // Both connections share one stored address, so it holds whichever of them is used.
        m_tcpConnection.m_strAddress = strAddress;
        m_sslConnection.m_strAddress = strAddress;
    }
}

bool CZoktDlg::SaveSettings()
{
    CAppSettings settings;
    if (m_pInstrument) {
        settings.WriteProfileString("Instrument", m_pInstrument->m_strFamily);
        settings.WriteProfileString("Connection", m_pInstrument->m_strConnectionType);
    }
    // A port chosen by number keeps its "COM%d" name, port 0 included (it has no device).
    settings.WriteProfileString("ComPort", m_serialConnection.m_strDevice.empty()
                                               ? Format("COM%d", m_serialConnection.m_nPort)
                                               : m_serialConnection.m_strDevice);
    settings.WriteProfileInt("BaudRate", static_cast<unsigned>(m_serialConnection.m_nBaudRate));
    settings.WriteProfileString("IPAddress", m_bIsSSL ? m_sslConnection.m_strAddress
                                                      : m_tcpConnection.m_strAddress);
    settings.WriteProfileString("IsSSL", m_bIsSSL ? "TRUE" : "FALSE");
    if (m_pInstrument)
        settings.WriteProfileString("ZoktTimeZone", m_pInstrument->m_strTimeZone);
    if (!settings.Flush()) {
        DiagWrite("Settings could not be written to " + settings.FileName() + "\n");
        return false;
    }
    return true;
}

void CZoktDlg::OnCancel()
{
    // Cancel, Esc and File > Exit wait for the end of an operation: the worker still uses
    // the instrument and the window.
    if (m_bOperationRunning)
        return;
    // Open edits go first, so their values are in place before the settings are written. A failed
    // save does not keep the window open.
    CommitOpenEdits();
    SaveSettings();
    QDialog::reject();
}
