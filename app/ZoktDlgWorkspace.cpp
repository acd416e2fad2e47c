// The workspace commands of the File menu: saving and loading the whole profile state of an
// instrument family.
#include "app/ZoktDlg.h"
#include "instrument/Archive.h"
#include "instrument/Instrument.h"
#include "instrument/InstrumentFamily.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "platform/Text1252.h"

namespace {
const char* const kszDefaultExt = "wks";
const char* const kszFilter = "*.wks|*.wks||";
const char* const kszNotCompatible = "This workspace is not compatible with this version of ZOKT. "
                                     "Please create a new workspace.";
} // namespace

void CZoktDlg::OnLoadWorkspace()
{
    if (!m_pInstrument)
        return;
    CommitOpenEdits();
    std::string strPath = "*.wks";
    if (!ChooseFile(true, kszDefaultExt, kszFilter, strPath)) {
        ReturnToWorkFolder();
        return;
    }
    SetDlgItemText(IDC_STATUS, "");
    DisableControls();
    std::vector<unsigned char> vecBytes;
    // Only a regular file is read: a pipe would wait for a writer and a device never end.
    if (!FileExists(strPath) || !ReadFileBytes(strPath, vecBytes)) {
        MessageBox(Format("Could not open %s.", PathText(strPath).c_str()), "", MB_ICON_EXCLAMATION,
                   MB_BUTTONS_OK);
        SetDlgItemText(IDC_STATUS, "Failed load.");
    } else {
        LoadWorkspaceBytes(vecBytes);
    }
    EnableControls();
    RefreshProfiles();
    ReturnToWorkFolder();
}

void CZoktDlg::LoadWorkspaceBytes(const std::vector<unsigned char>& vecBytes)
{
    // The head names the family whose instrument takes the workspace.
    CArchive head(vecBytes);
    std::uint32_t dwVersion = 0;
    std::string strFamily;
    if (!head.ReadDword(dwVersion) || !head.ReadString(strFamily)) {
        // Too short to name a family: no workspace this program wrote.
        MessageBox(kszNotCompatible, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
        SetDlgItemText(IDC_STATUS, "Unable to load workspace");
        return;
    }
    // A family the configuration file does not name has no instrument to take it.
    int nFamily = FamilyIndex(strFamily);
    CInstrument* pTarget = nFamily >= 0 ? m_apInstruments[nFamily].get() : nullptr;
    if (!pTarget) {
        SetDlgItemText(IDC_STATUS, "Err: Unknown Workspace");
        return;
    }
    // The instrument reads the whole file before it changes anything: a short, corrupt or
    // older file leaves its profiles as they were, and the current instrument stays current.
    CArchive ar(vecBytes);
    pTarget->Serialize(ar);
    if (!pTarget->m_bWorkspaceLoaded) {
        MessageBox(kszNotCompatible, "", MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
        SetDlgItemText(IDC_STATUS, "Unable to load workspace");
        return;
    }
    SelectInstrument(nFamily);
    SetDlgItemText(IDC_STATUS, "Workspace loaded");
}

void CZoktDlg::OnSaveWorkspace()
{
    if (!m_pInstrument)
        return;
    // An edit still open belongs in the file too.
    CommitOpenEdits();
    CollectListValues();
    std::string strPath = "*.wks";
    if (!ChooseFile(false, kszDefaultExt, kszFilter, strPath)) {
        ReturnToWorkFolder();
        return;
    }
    // The old file stays whole until the new one is completely written and closed.
    CAtomicFile file;
    bool bSaved = file.Create(strPath);
    if (bSaved) {
        PrepareProfilesForWrite(*m_pInstrument);
        CArchive ar;
        m_pInstrument->Serialize(ar);
        bSaved = file.Write(ar.Data()) && file.Commit();
    }
    if (!bSaved)
        MessageBox(Format("Could not create %s.", PathText(strPath).c_str()), "",
                   MB_ICON_EXCLAMATION, MB_BUTTONS_OK);
    SetDlgItemText(IDC_STATUS, bSaved ? "Workspace saved." : "Failed save.");
    ReturnToWorkFolder();
}
