/*
 * Stands in for the owner window by writing what it is told into per-kind lists and, in step, into
 * one list of text entries that keeps the order across kinds. A test queues its answers first,
 * lets the code under test call the window, then reads copies of the lists. All of this state is
 * behind one non-recursive mutex, which each method takes for its whole body, so no method may
 * call another while holding it.
 */
#include "support/RecordingOwnerWindow.h"

void CRecordingOwnerWindow::SendStatus(const std::string& strLine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecStatus.push_back(strLine);
    m_vecCalls.push_back("status: " + strLine);
}

// The line goes into both status lists, but its call entry has the same "status: " prefix as a
// sent one; only PostedLines tells the two apart.
void CRecordingOwnerWindow::PostStatus(const std::string& strLine)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecStatus.push_back(strLine);
    m_vecPosted.push_back(strLine);
    m_vecCalls.push_back("status: " + strLine);
}

void CRecordingOwnerWindow::SetProgressRange(int nMax)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecRanges.push_back(nMax);
    m_vecCalls.push_back("range: " + std::to_string(nMax));
}

void CRecordingOwnerWindow::SetProgressPos(int nPos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecPositions.push_back(nPos);
    m_vecCalls.push_back("pos: " + std::to_string(nPos));
}

// The box is recorded before the answer is chosen, and the call returns at once without waiting
// for a user. Queued answers are used up first in, first out, and are not checked against
// eButtons.
int CRecordingOwnerWindow::MessageBox(const std::string& strText, const std::string& strCaption,
                                      EMessageIcon eIcon, EMessageButtons eButtons)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecBoxes.push_back(SBox{strText, strCaption, eIcon, eButtons});
    m_vecCalls.push_back("box: " + strText);
    if (!m_queBoxAnswers.empty()) {
        const int nAnswer = m_queBoxAnswers.front();
        m_queBoxAnswers.pop_front();
        return nAnswer;
    }
    // With no queued answer, a yes/no box gets ID_YES and any other kind ID_OK.
    return eButtons == MB_BUTTONS_YESNO ? ID_YES : ID_OK;
}

// The call is recorded even when it is then cancelled, and a cancel leaves strFolder as the caller
// set it.
bool CRecordingOwnerWindow::BrowseForFolder(const std::string& /*strTitle*/, std::string& strFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecCalls.push_back("folder");
    if (m_queFolders.empty()) {
        return false;
    }
    strFolder = m_queFolders.front();
    m_queFolders.pop_front();
    return true;
}

// Works like the folder chooser but with its own queue; open and save requests draw from the same
// one and both appear as "file".
bool CRecordingOwnerWindow::ChooseFile(bool /*bOpen*/, const std::string& /*strDefaultExt*/,
                                       const std::string& /*strFilter*/, std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecCalls.push_back("file");
    if (m_queFiles.empty()) {
        return false;
    }
    strPath = m_queFiles.front();
    m_queFiles.pop_front();
    return true;
}

void CRecordingOwnerWindow::QueueBoxAnswer(int nAnswer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queBoxAnswers.push_back(nAnswer);
}

void CRecordingOwnerWindow::QueueFolder(const std::string& strFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queFolders.push_back(strFolder);
}

void CRecordingOwnerWindow::QueueFile(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queFiles.push_back(strPath);
}

std::vector<std::string> CRecordingOwnerWindow::StatusLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecStatus;
}

std::vector<std::string> CRecordingOwnerWindow::PostedLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPosted;
}

std::vector<CRecordingOwnerWindow::SBox> CRecordingOwnerWindow::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecBoxes;
}

// Reads m_vecBoxes directly, because calling Boxes() here would lock the mutex a second time.
std::vector<std::string> CRecordingOwnerWindow::BoxTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> vecTexts;
    for (const SBox& box : m_vecBoxes) {
        vecTexts.push_back(box.strText);
    }
    return vecTexts;
}

std::vector<int> CRecordingOwnerWindow::ProgressRanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecRanges;
}

std::vector<int> CRecordingOwnerWindow::ProgressPositions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecPositions;
}

std::vector<std::string> CRecordingOwnerWindow::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecCalls;
}

// Forgets only what was recorded; queued answers, folders and files stay for later calls.
void CRecordingOwnerWindow::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecStatus.clear();
    m_vecPosted.clear();
    m_vecBoxes.clear();
    m_vecRanges.clear();
    m_vecPositions.clear();
    m_vecCalls.clear();
}
