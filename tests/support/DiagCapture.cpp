/*
 * Gathers the texts passed to the diagnostic sink in a list behind a mutex, so that a test can
 * read or clear it while other threads report.
 */
#include "support/DiagCapture.h"

#include "platform/Diag.h"

CDiagCapture::CDiagCapture()
{
    DiagSetSink([this](const std::string& strText) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecLines.push_back(strText);
    });
}

CDiagCapture::~CDiagCapture()
{
    // The sink's lambda holds this object's address, so it must be gone before the members are.
    DiagSetSink(nullptr);
}

std::vector<std::string> CDiagCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecLines;
}

bool CDiagCapture::Contains(const std::string& strText) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::string& strLine : m_vecLines) {
        if (strLine == strText) {
            return true;
        }
    }
    return false;
}

void CDiagCapture::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecLines.clear();
}
