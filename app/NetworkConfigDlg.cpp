/*
 * Edits an instrument's address and its SSL choice in a modal dialog. ShowDialog stores the
 * caller's pointers, OnInitDialog fills the controls from them, and OnOK writes the entries back
 * through the same pointers, so Cancel leaves the caller's data as it was. The address is kept as
 * text in the connections: ParseAddress splits it for display and OnOK formats it again.
 */
#include "app/NetworkConfigDlg.h"

#include <QCheckBox>

#include "app/IpAddressCtrl.h"
#include "instrument/Instrument.h"
#include "instrument/InstrumentFamily.h"
#include "link/SslConnection.h"
#include "link/TcpConnection.h"
#include "platform/Numbers.h"

CNetworkConfigDlg::CNetworkConfigDlg(QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("Network Configuration"), 160, 83)
{
    AddStatic(IDC_IP_ADDRESS_LABEL, "IP Address:", 12, 18, 40, 8);
    m_ipAddress = AddControl(IDC_IP_ADDRESS, new CIpAddressCtrl, 54, 15, 94, 13);
    m_checkSsl = AddControl(IDC_SSL, new QCheckBox(QStringLiteral("SSL")), 54, 36, 40, 10);
    AddButton(IDOK, "OK", true, 22, 60, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 88, 60, 50, 14);
}

int CNetworkConfigDlg::ShowDialog(CInstrument* pInstrument, CTcpConnection* pTcpConnection,
                                  CSslConnection* pSslConnection, bool* pbIsSSL)
{
    // The pointers must be set before DoModal, since both handlers work through them. Each may be
    // null; the handlers check before use.
    m_pInstrument = pInstrument;
    m_pTcpConnection = pTcpConnection;
    m_pSslConnection = pSslConnection;
    m_pbIsSSL = pbIsSSL;
    return DoModal();
}

std::array<int, 4> CNetworkConfigDlg::ParseAddress(const std::string& strAddress)
{
    std::array<int, 4> anFields{};
    std::size_t nPos = 0;
    for (std::size_t i = 0; i < anFields.size(); ++i) {
        if (i > 0) {
            // A missing dot or number voids the whole address: "1.2.3" gives four zeros, not 1, 2,
            // 3, 0.
            if (nPos >= strAddress.size() || strAddress[nPos] != '.')
                return std::array<int, 4>{};
            ++nPos;
        }
        std::size_t nRead = 0;
        const std::int32_t nValue = StrToL(strAddress.c_str() + nPos, 10, &nRead);
        if (nRead == 0)
            return std::array<int, 4>{};
        nPos += nRead;
        // The low 8 bits are kept, so 300 is read as 44.
        anFields[i] = static_cast<int>(static_cast<std::uint32_t>(nValue) & 0xFFu);
    }
    return anFields;
}

void CNetworkConfigDlg::OnInitDialog()
{
    // A family without TLS cannot use the choice; the flag stays as it is for the families
    // that have it.
    const bool bTls = m_pInstrument && FamilyHasTls(m_pInstrument->m_strFamily);
    m_checkSsl->setEnabled(bTls);
    m_checkSsl->setChecked(bTls && m_pbIsSSL && *m_pbIsSSL);
    // Both connections normally hold the same address; the TLS one is shown.
    const std::array<int, 4> anFields =
        ParseAddress(m_pSslConnection ? m_pSslConnection->m_strAddress : std::string());
    m_ipAddress->SetAddress(anFields[0], anFields[1], anFields[2], anFields[3]);
}

void CNetworkConfigDlg::OnOK()
{
    // A disabled box is shown unchecked whatever the flag says, so writing it back would clear a
    // flag that other families use.
    if (m_checkSsl->isEnabled() && m_pbIsSSL)
        *m_pbIsSSL = m_checkSsl->isChecked();
    int n0 = 0;
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    m_ipAddress->GetAddress(n0, n1, n2, n3);
    const std::string strAddress = Format("%d.%d.%d.%d", n0, n1, n2, n3);
    if (m_pTcpConnection)
        m_pTcpConnection->m_strAddress = strAddress;
    if (m_pSslConnection)
        m_pSslConnection->m_strAddress = strAddress;
    accept();
}
