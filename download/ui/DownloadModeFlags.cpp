/*
 * Keeps the registered application in an atomic pointer and copies its five switches into a
 * DownloadModeFlags on each read. With no application registered, the struct's start-up values
 * come back unchanged.
 */
#include "download/ui/DownloadModeFlags.h"

#include <atomic>

#include "download/foundations/XQirWinApp_Zkt.h"

namespace scarvon {

namespace {
std::atomic<const XQirWinApp_Zkt*> g_modeFlagsSource{nullptr};
} // namespace

void SetModeFlagsSource(const XQirWinApp_Zkt* app) {
    g_modeFlagsSource.store(app);
}

void ClearModeFlagsSource(const XQirWinApp_Zkt* app) {
    g_modeFlagsSource.compare_exchange_strong(app, nullptr);
}

DownloadModeFlags CurrentModeFlags() {
    DownloadModeFlags flags;
    // The pointer is loaded once, so all five fields come from the same application even if
    // another one registers meanwhile.
    if (const XQirWinApp_Zkt* app = g_modeFlagsSource.load()) {
        flags.normalMode = app->m_bNormalMode != 0;
        flags.controlMode = app->m_bControlMode != 0;
        flags.doNotErase = app->m_bDoNotErase != 0;
        flags.fromKx = app->m_bFromKx != 0;
        flags.newDriver = app->m_bNewDriver != 0;
    }
    return flags;
}

} // namespace scarvon
