#include "app/AddProfileDlg.h"

#include <QLineEdit>

#include "app/QtText.h"
#include "instrument/PlainMessage.h"
#include "instrument/Profile.h"
#include "platform/Numbers.h"
#include "platform/OwnerWindow.h"
#include "platform/Text1252.h"

namespace {
// The number of the next proposed name; every opening in add mode takes one.
int g_nNameCounter = 1;

// The template's size in dialog units.
const int kDialogWidth = 149;
const int kDialogHeight = 82;
} // namespace

CAddProfileDlg::CAddProfileDlg(COwnerWindow* pOwner, QWidget* pParent)
    : CTemplateDialog(pParent, QStringLiteral("Add Profile"), kDialogWidth, kDialogHeight),
      m_pOwner(pOwner)
{
    AddStatic(IDC_NAME_LABEL, "Profile Name", 7, 16, 41, 12);
    m_pName = AddControl(IDC_NAME, new QLineEdit, 57, 14, 70, 12);
    // OK is not the default button: Enter in the name field runs OK through the field, so the
    // name is always checked first.
    AddButton(IDOK, "OK", false, 22, 53, 50, 14);
    AddButton(IDCANCEL, "Cancel", false, 76, 53, 50, 14);
    connect(m_pName, &QLineEdit::returnPressed, this, [this] { OnOK(); });
}

int CAddProfileDlg::DoModalEx(std::string* pstrResult, const ProfileList* pProfiles, bool bEdit)
{
    m_pstrResult = pstrResult;
    m_pProfiles = pProfiles;
    m_bEdit = bEdit;
    return DoModal();
}

void CAddProfileDlg::OnInitDialog()
{
    if (m_bEdit) {
        setWindowTitle(QStringLiteral("Edit Profile"));
        m_pName->setText(ToQString(m_pstrResult ? *m_pstrResult : std::string()));
    } else {
        m_pName->setText(ToQString(Format("Name%d", g_nNameCounter++)));
    }
    // The limit stops typing; a longer name already there is shown whole, not cut.
    m_pName->setMaxLength(std::max(kMaxNameLength, static_cast<int>(m_pName->text().size())));
    m_pName->selectAll();
    m_pName->setFocus(Qt::OtherFocusReason);
}

void CAddProfileDlg::OnOK()
{
    std::string strName = FromQString(m_pName->text());
    if (!ValidateName(strName))
        return;
    if (m_pstrResult)
        *m_pstrResult = strName;
    CTemplateDialog::OnOK();
}

bool CAddProfileDlg::ValidateName(const std::string& strName)
{
    std::string strRefusal = RefusalOf(strName, m_pProfiles);
    if (strRefusal.empty())
        return true;
    ShowPlainMessage(m_pOwner, strRefusal);
    return false;
}

std::string CAddProfileDlg::RefusalOf(const std::string& strName, const ProfileList* pProfiles)
{
    if (strName.empty())
        return "Name field is empty.  Please enter a valid name.";
    if (strName.find_first_of("/\\:*|") != std::string::npos)
        return "Please enter a valid name. ( cannot contain characters /, \\, *, :,and | )  ";
    // A profile name is written as one comma-separated field: a comma would cut it when the
    // file is read back.
    if (strName.find(',') != std::string::npos)
        return "Please enter a valid name. ( cannot contain a comma )";
    if (pProfiles) {
        for (const std::unique_ptr<CProfile>& pProfile : *pProfiles) {
            if (pProfile && pProfile->m_strName == strName)
                return "Profile name already in use.  Please enter another name.";
        }
    }
    if (IsOneOf(ToLower1252(strName), {"adult", "neonatal", "custom", "neo", "pediatric", "pdt",
                                       "instrument", "cchd", "spotcheck"}))
        return "Adult, Neonatal, Neo, Pediatric, Pdt, Instrument, CCHD, SpotCheck and Custom are "
               "not valid names for this profile type.";
    return std::string();
}
