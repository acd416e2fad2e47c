// The status log, the progress bar and the owner window of the core.
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>

#include "app/LogListBox.h"
#include "app/QtText.h"
#include "app/ZoktDlg.h"

namespace {
// A status line is held in 512 bytes: at most 511 characters.
const std::size_t kMaxStatusLine = 511;

// "Text|*.ext|Other|*.a;*.b||" as the file dialog's "Text (*.ext);;Other (*.a *.b)".
QString ToQtFilter(const std::string& strFilter)
{
    QStringList listParts = ToQString(strFilter).split(QLatin1Char('|'));
    QStringList listFilters;
    // Walks the parts in pairs of text and patterns. "*.wks|*.wks||" splits into "*.wks", "*.wks"
    // and two empty parts: the first pair gives "*.wks (*.wks)", the empty pair ends the loop. A
    // last part without a partner is dropped.
    for (int i = 0; i + 1 < listParts.size(); i += 2) {
        if (listParts[i].isEmpty() && listParts[i + 1].isEmpty())
            break;
        QString strPatterns = listParts[i + 1];
        strPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        listFilters << QStringLiteral("%1 (%2)").arg(listParts[i], strPatterns);
    }
    return listFilters.join(QStringLiteral(";;"));
}
} // namespace

int CZoktDlg::OnStatusMessage(const std::string& strLine)
{
    std::string strText = strLine.substr(0, std::min(strLine.size(), kMaxStatusLine));
    // A std::string can carry zero bytes, so the line is ended at the first one, as a C string
    // would be.
    std::size_t nEnd = strText.find('\0');
    if (nEnd != std::string::npos)
        strText.resize(nEnd);
    // An upper estimate that takes each byte as the widest character: with a width of 10, 100
    // bytes give 200 and 50 bytes give -300. The cast keeps the sum signed, so a short line can go
    // below zero.
    int nExtent = static_cast<int>(strText.size()) * m_nMaxCharWidth - 800;
    // The extent only grows here, so a short line never takes scrolling room from a longer one
    // above it.
    if (nExtent > m_nMaxLogExtent)
        m_nMaxLogExtent = nExtent;
    m_pLog->SetHorizontalExtent(m_nMaxLogExtent);
    int nIndex = m_pLog->AddString(strText);
    m_pLog->scrollToItem(m_pLog->item(nIndex), QAbstractItemView::PositionAtTop);
    return 1;
}

int CZoktDlg::GetMaxCharWidth() const
{
    return m_pLog->GetMaxCharWidth();
}

void CZoktDlg::OnProgress(int nPos, int nMax)
{
    // One handler serves both calls: a maximum of 0 means "move to this position", anything else
    // starts a new range. A range of 0 therefore just puts the bar back to 0 and keeps the old
    // range.
    if (nMax == 0) {
        m_pProgress->setValue(nPos);
        return;
    }
    m_pProgress->setValue(0);
    m_pProgress->setRange(0, nMax);
}

void CZoktDlg::RunOnGuiThread(const std::function<void()>& fn)
{
    // A blocking queued call to one's own thread would deadlock, so the window's thread runs the
    // function directly. Any other thread waits until it has run, which lets callers capture
    // locals by reference. The window's thread must not be waiting for that caller meanwhile.
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void CZoktDlg::SendStatus(const std::string& strLine)
{
    RunOnGuiThread([&] { OnStatusMessage(strLine); });
}

void CZoktDlg::PostStatus(const std::string& strLine)
{
    // The queued call runs after this method has returned, when the caller's string may be gone,
    // so the lambda holds its own copy.
    std::string strCopy = strLine;
    QMetaObject::invokeMethod(
        this, [this, strCopy] { OnStatusMessage(strCopy); }, Qt::QueuedConnection);
}

// Progress is queued without waiting: its result is not used, and the trend download's sweep
// thread must never wait for the window's thread while that thread joins a worker.
void CZoktDlg::SetProgressRange(int nMax)
{
    // Runs at once on the window's thread and is queued from any other. The number is captured by
    // value because the call may outlive this method.
    QMetaObject::invokeMethod(
        this, [this, nMax] { OnProgress(0, nMax); }, Qt::AutoConnection);
}

void CZoktDlg::SetProgressPos(int nPos)
{
    QMetaObject::invokeMethod(
        this, [this, nPos] { OnProgress(nPos, 0); }, Qt::AutoConnection);
}

int CZoktDlg::MessageBox(const std::string& strText, const std::string& strCaption,
                         EMessageIcon eIcon, EMessageButtons eButtons)
{
    int nResult = ID_OK;
    RunOnGuiThread([&] {
        // The class library's boxes carry the program's name when no caption is given.
        QString strTitle = strCaption.empty() ? QStringLiteral("ZOKT") : ToQString(strCaption);
        nResult = ShowMessageBox(ToQString(strText), strTitle, eIcon, eButtons);
    });
    return nResult;
}

bool CZoktDlg::BrowseForFolder(const std::string& strTitle, std::string& strFolder)
{
    bool bChosen = false;
    RunOnGuiThread([&] {
        // The folder is both the starting point and the result. On cancel the caller's string
        // stays unchanged.
        QString strPath = ToQPath(strFolder);
        bChosen = ShowFolderBrowser(ToQString(strTitle), strPath);
        if (bChosen)
            strFolder = FromQPath(strPath);
    });
    return bChosen;
}

bool CZoktDlg::ChooseFile(bool bOpen, const std::string& strDefaultExt,
                          const std::string& strFilter, std::string& strPath)
{
    bool bChosen = false;
    RunOnGuiThread([&] {
        QString strChosen = ToQPath(strPath);
        bChosen =
            ShowFileChooser(bOpen, ToQString(strDefaultExt), ToQtFilter(strFilter), strChosen);
        if (bChosen)
            strPath = FromQPath(strChosen);
    });
    return bChosen;
}

int CZoktDlg::ShowMessageBox(const QString& strText, const QString& strCaption, EMessageIcon eIcon,
                             EMessageButtons eButtons)
{
    QMessageBox::Icon eQtIcon = QMessageBox::NoIcon;
    switch (eIcon) {
    case MB_ICON_STOP:
        eQtIcon = QMessageBox::Critical;
        break;
    case MB_ICON_EXCLAMATION:
        eQtIcon = QMessageBox::Warning;
        break;
    case MB_ICON_INFORMATION:
        eQtIcon = QMessageBox::Information;
        break;
    case MB_ICON_NONE:
        break;
    }
    // Before the window is shown (the configuration loader's boxes) a box has no window to
    // stand over: without an owner it is centred on the screen.
    QMessageBox box(eQtIcon, strCaption, strText,
                    eButtons == MB_BUTTONS_YESNO ? (QMessageBox::Yes | QMessageBox::No)
                                                 : QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    int nButton = box.exec();
    // Every answer other than Yes counts as No, including closing the box with Esc.
    if (eButtons == MB_BUTTONS_YESNO)
        return nButton == QMessageBox::Yes ? ID_YES : ID_NO;
    return ID_OK;
}

bool CZoktDlg::ShowFolderBrowser(const QString& strTitle, QString& strFolder)
{
    // Cancelling returns an empty string, which is told apart here from a chosen folder.
    QString strChosen = QFileDialog::getExistingDirectory(this, strTitle, strFolder);
    if (strChosen.isEmpty())
        return false;
    strFolder = strChosen;
    return true;
}

bool CZoktDlg::ShowFileChooser(bool bOpen, const QString& strDefaultExt, const QString& strFilter,
                               QString& strPath)
{
    QFileDialog dialog(this, QString(), QString(), strFilter);
    dialog.setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening accepts only a file that exists, while saving may name a new one.
    dialog.setFileMode(bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(strDefaultExt);
    // Callers may pass a pattern such as "*.wks" in place of a name. It is not preselected, since
    // it names no single file.
    if (!strPath.isEmpty() && !strPath.contains(QLatin1Char('*')))
        dialog.selectFile(strPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Written only after acceptance, so a cancelled dialog leaves the caller's path or pattern as
    // it was.
    strPath = dialog.selectedFiles().front();
    return true;
}
