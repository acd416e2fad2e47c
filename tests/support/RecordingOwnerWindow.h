#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/OwnerWindow.h"

// An owner window for tests: records every call in order and answers message boxes and
// choosers from queues the test fills (an empty queue answers ID_OK / ID_YES, and cancels a
// chooser). Safe to call from a worker thread.
class CRecordingOwnerWindow : public COwnerWindow
{
public:
    struct SBox
    {
        std::string strText;
        std::string strCaption;
        EMessageIcon eIcon;
        EMessageButtons eButtons;
    };

    void SendStatus(const std::string& strLine) override;
    void PostStatus(const std::string& strLine) override;
    void SetProgressRange(int nMax) override;
    void SetProgressPos(int nPos) override;
    int MessageBox(const std::string& strText, const std::string& strCaption, EMessageIcon eIcon,
                   EMessageButtons eButtons) override;
    bool BrowseForFolder(const std::string& strTitle, std::string& strFolder) override;
    bool ChooseFile(bool bOpen, const std::string& strDefaultExt, const std::string& strFilter,
                    std::string& strPath) override;

    // Answers for the next boxes / choosers.
    void QueueBoxAnswer(int nAnswer);
    void QueueFolder(const std::string& strFolder);
    void QueueFile(const std::string& strPath);

    // Every status line (sent or posted) in order, and only the posted ones.
    std::vector<std::string> StatusLines() const;
    std::vector<std::string> PostedLines() const;
    std::vector<SBox> Boxes() const;
    std::vector<std::string> BoxTexts() const;
    std::vector<int> ProgressRanges() const;
    std::vector<int> ProgressPositions() const;
    // Every call in order as "status: text", "box: text", "range: n", "pos: n", "folder", "file".
    std::vector<std::string> Calls() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vecStatus;
    std::vector<std::string> m_vecPosted;
    std::vector<SBox> m_vecBoxes;
    std::vector<int> m_vecRanges;
    std::vector<int> m_vecPositions;
    std::vector<std::string> m_vecCalls;
    std::deque<int> m_queBoxAnswers;
    std::deque<std::string> m_queFolders;
    std::deque<std::string> m_queFiles;
};
