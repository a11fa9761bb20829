#pragma once
// What the tests read of the main dialog's search that the program itself
// never asks for.
#include "download/ui/ScarvonDlg.h"

namespace scarvon {

struct ScarvonDlgTestAccess {
    // The searches for a logger on USB so far (one per detection tick).
    static int SearchCount(const CScarvonDlg& dlg) { return dlg.m_nSearches; }
    // Whether the last search found the logger held by another program.
    static bool InBusySpell(const CScarvonDlg& dlg) { return dlg.m_bBusySpell; }
};

} // namespace scarvon
