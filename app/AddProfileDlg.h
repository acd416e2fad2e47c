#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/TemplateDialog.h"

class QLineEdit;
class COwnerWindow;
class CProfile;

// The small dialog that asks for a profile's name: a new one (add mode, proposing "Name%d"
// with a counter that grows with every opening for the whole run) or a changed one (edit
// mode). A name is accepted only when ValidateName passes it; a refusal keeps the dialog open
// with the field as typed. Its boxes go through the owner window.
class CAddProfileDlg : public CTemplateDialog
{
    Q_OBJECT

public:
    enum
    {
        IDD = 130,
        IDC_NAME_LABEL = 1018,
        IDC_NAME = 1019,
    };
    // A name field holds at most this many characters.
    static constexpr int kMaxNameLength = 25;

    using ProfileList = std::vector<std::unique_ptr<CProfile>>;

    CAddProfileDlg(COwnerWindow* pOwner, QWidget* pParent);

    // Runs the dialog. In edit mode *pstrResult holds the current name on entry; the accepted
    // name is stored there. pProfiles: the profiles whose names the name must not repeat.
    // Returns IDOK when a name was accepted, else IDCANCEL.
    int DoModalEx(std::string* pstrResult, const ProfileList* pProfiles, bool bEdit);

    void OnInitDialog() override;
    void OnOK() override;
    // Shows the first refusal (RefusalOf) in a plain box; true when there is none.
    bool ValidateName(const std::string& strName);
    // Why a name is refused, in the order the checks run; "" for a name accepted.
    static std::string RefusalOf(const std::string& strName, const ProfileList* pProfiles);

    QLineEdit* NameEdit() const { return m_pName; }

private:
    QLineEdit* m_pName = nullptr;
    const ProfileList* m_pProfiles = nullptr;
    std::string* m_pstrResult = nullptr;
    bool m_bEdit = false;
    COwnerWindow* m_pOwner = nullptr;
};
