/*
 * Bodies of the download helpers: font and folder calls pass through to GDI and the common
 * dialogs; the version source is one atomic pointer.
 */
#include "download/logger/QirGestioneUtility.h"

#include <atomic>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Seams.h"

namespace scarvon {

namespace {
std::atomic<const ICallerVersionSource*> g_versionSource{nullptr};
}

void SetCallerVersionSource(const ICallerVersionSource* source) {
    g_versionSource.store(source);
}

void CQirGestioneUtility::CreateJapaneseUiFont(CFont& font) {
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
}

std::string CQirGestioneUtility::BrowseForFolder(CWnd* owner, const std::string& title) {
    return platform::ui::CommonDialogs().BrowseForFolder(owner, title);
}

std::string GetCallerVersion() {
    // Loaded once, so the null test and the call see the same pointer if another thread swaps it.
    const ICallerVersionSource* source = g_versionSource.load();
    return source ? source->CallerVersion() : std::string();
}

} // namespace scarvon
