#pragma once
// CWinThread: the interface thread's object, which knows the main window
// (the default owner of dialogs and message boxes). The program object,
// CWinApp, is one; AfxGetThread gives the current one.
#include "platform/ui/windows/Object.h"

class CWnd;

class CWinThread : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CWinThread)
    CWinThread();
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd = nullptr;
};

// The current interface thread object (the program object), or null.
CWinThread* AfxGetThread();
// Its main window, or null.
CWnd* AfxGetMainWnd();
