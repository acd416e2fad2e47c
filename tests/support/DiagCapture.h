#pragma once

#include <mutex>
#include <string>
#include <vector>

// Captures the diagnostic channel for the life of the object.
class CDiagCapture
{
public:
    CDiagCapture();
    ~CDiagCapture();
    CDiagCapture(const CDiagCapture&) = delete;
    CDiagCapture& operator=(const CDiagCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& strText) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_vecLines;
};
