/*
 * Keeps the last-constructed CWinThread in one file-wide pointer, cleared when it is destroyed;
 * both lookups read it.
 */
#include "platform/ui/windows/WinThread.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {
CWinThread* g_thread = nullptr;
} // namespace

CWinThread::CWinThread() {
    g_thread = this;
}

CWinThread::~CWinThread() {
    if (g_thread == this) g_thread = nullptr;
}

CWinThread* AfxGetThread() {
    return g_thread;
}

CWnd* AfxGetMainWnd() {
    return g_thread ? g_thread->m_pMainWnd : nullptr;
}
