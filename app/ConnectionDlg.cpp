/*
 * Chooses which instrument family is current and how it connects. ShowDialog stores the borrowed
 * pointers that the other methods work on, so the dialog is started through it. OnInitDialog fills
 * both lists from them, OnConfig opens the settings dialog for the selected family, and OnOK
 * applies the choice to the main window and the instrument. A family index links a list entry to
 * its place in m_apInstruments.
 */
#include "app/ConnectionDlg.h"

#include <QComboBox>
#include <QPushButton>
#include <vector>

#include "app/NetworkConfigDlg.h"
#include "app/QtText.h"
#include "app/SerialConfigDlg.h"
#include "app/ZoktDlg.h"
#include "instrument/Instrument.h"
#include "link/TavikSession.h"
#include "platform/Files.h"
#include "platform/PrefixSearch.h"

CConnectionDlg::CConnectionDlg(QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("Connection"), 229, 94)
{
    for (int i = 0; i < kFamilyCount; ++i)
        m_astrDisplayNames[i] = FamilyDisplayName(g_aszFamilyCodenames[i]);
    AddStatic(IDC_INSTRUMENT_LABEL, "Instrument:", 14, 20, 44, 8);
    m_comboInstrument = AddDropList(IDC_INSTRUMENT, 62, 18, 96, 60);
    AddStatic(IDC_CONNECTION_LABEL, "Connection:", 14, 44, 44, 8);
    m_comboConnection = AddDropList(IDC_CONNECTION, 62, 42, 96, 60);
    QPushButton* pConfig = AddButton(IDC_CONFIG, "Config", false, 168, 41, 48, 14);
    connect(pConfig, &QPushButton::clicked, this, [this] { OnConfig(); });
    AddButton(IDOK, "OK", true, 54, 70, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 124, 70, 50, 14);
}

int CConnectionDlg::ShowDialog(CZoktDlg* pMainDlg, CInstrument* pInstrument,
                               CInstrument* const* apInstruments,
                               CSerialConnection* pSerialConnection, CTcpConnection* pTcpConnection,
                               CSslConnection* pSslConnection, int nCount)
{
    m_pMainDlg = pMainDlg;
    m_pInstrument = pInstrument;
    // Families from nCount on, or all of them when the array is null, become null and stay out of
    // the list; with nCount 2 only indexes 0 and 1 can be filled.
    for (int i = 0; i < kFamilyCount; ++i)
        m_apInstruments[i] = apInstruments && i < nCount ? apInstruments[i] : nullptr;
    m_pSerialConnection = pSerialConnection;
    m_pTcpConnection = pTcpConnection;
    m_pSslConnection = pSslConnection;
    return DoModal();
}

void CConnectionDlg::OnInitDialog()
{
    // Gains one name for each row added to the list, so the position the search finds below serves
    // directly as a row number.
    std::vector<std::string> vecNames;
    for (int i = 0; i < kFamilyCount; ++i) {
        if (!m_apInstruments[i])
            continue;
        // The family index is kept as item data because skipped families shift the rows: if family
        // 0 is null, family 1 sits in row 0 but still yields 1.
        m_comboInstrument->addItem(ToQString(m_astrDisplayNames[i]), i);
        vecNames.push_back(m_astrDisplayNames[i]);
    }
    if (!m_pInstrument)
        return;
    m_comboInstrument->setCurrentIndex(
        FindStringPrefix(vecNames, 0, m_pInstrument->m_strDisplayName));
    for (const std::string& strType : m_pInstrument->m_astrConnectionTypes)
        m_comboConnection->addItem(ToQString(strType));
    m_comboConnection->setCurrentIndex(FindStringPrefix(m_pInstrument->m_astrConnectionTypes, 0,
                                                        m_pInstrument->m_strConnectionType));
}

int CConnectionDlg::SelectedFamily() const
{
    if (m_comboInstrument->currentIndex() < 0)
        return -1;
    return m_comboInstrument->currentData().toInt();
}

void CConnectionDlg::OnConfig()
{
    const int nFamily = SelectedFamily();
    if (nFamily < 0)
        return;
    CInstrument* pChosen = m_apInstruments[nFamily];
    // Any text but "Serial", even that of an empty selection, leads to the network settings.
    if (FromQString(m_comboConnection->currentText()) == "Serial") {
        CSerialConfigDlg dlg(this, m_pMainDlg);
        dlg.ShowDialog(pChosen, m_pSerialConnection);
    } else {
        CNetworkConfigDlg dlg(this);
        dlg.ShowDialog(pChosen, m_pTcpConnection, m_pSslConnection,
                       m_pMainDlg ? &m_pMainDlg->m_bIsSSL : nullptr);
    }
}

void CConnectionDlg::OnOK()
{
    // With no instrument or no main window there is nothing to apply the choice to, so OK only
    // closes the dialog.
    if (!m_pInstrument || !m_pMainDlg) {
        accept();
        return;
    }
    // The credentials are looked up as the TLS connection looks them up, in the folder of the
    // instrument current when OK is pressed.
    const std::string strKey = JoinPath(m_pInstrument->m_strAuthFolder, "client_key.pem");
    const std::string strCert = JoinPath(m_pInstrument->m_strAuthFolder, "client_cert.pem");
    const std::string strType = FromQString(m_comboConnection->currentText());
    const int nFamily = SelectedFamily();
    // m_pInstrument must move to the chosen instrument before the steps below, which set the
    // connection and its type on it. Keeping the same family skips SelectInstrument.
    if (nFamily >= 0 && m_apInstruments[nFamily] != m_pInstrument) {
        m_pInstrument = m_apInstruments[nFamily];
        m_pMainDlg->SelectInstrument(nFamily);
    }
    if (m_pMainDlg->m_bIsSSL && FamilyHasTls(m_pInstrument->m_strFamily)) {
        m_pInstrument->SetNetworkConnection(m_pSslConnection);
        // A missing key or certificate only brings up a message, and only for "TCP": the TLS
        // connection stays assigned and the dialog still closes.
        if ((!FileExists(strKey) || !FileExists(strCert)) && strType == "TCP")
            m_pMainDlg->MessageBox(kszAuthenticationBox, "", MB_ICON_STOP, MB_BUTTONS_OK);
    } else {
        m_pInstrument->SetNetworkConnection(m_pTcpConnection);
    }
    m_pInstrument->SetConnectionType(strType);
    accept();
}
