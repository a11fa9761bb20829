/*
 * Holds the registered message numbers and the naming labels, and fills them at start-up.
 */
#include "download/foundations/ScarvonGlobals.h"

#include "platform/RegisteredMessages.h"

namespace scarvon {

UINT g_uMsgOtherInstance = 0;
UINT g_uMsgScaricoResult = 0;
UINT g_uMsgScaricoUpdate = 0;

std::array<std::string, kNameItemLabelCount> g_astrNameItemLabels;

void InitScarvonGlobals() {
    // Each number comes from the system by name, so every process that registers the same name
    // gets the same number.
    g_uMsgOtherInstance = RegisterWindowMessageA(kMsgOtherInstanceName);
    g_uMsgScaricoResult = RegisterWindowMessageA(kMsgScaricoResultName);
    g_uMsgScaricoUpdate = RegisterWindowMessageA(kMsgScaricoUpdateName);
    for (std::string& label : g_astrNameItemLabels)
        label.clear();
}

} // namespace scarvon
