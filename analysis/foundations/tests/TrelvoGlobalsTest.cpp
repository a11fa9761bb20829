/*
 * Checks the registered window message ids held by CTrelvoGlobals: each lies in the
 * registered-message range that starts at 0xC000, no two are equal, and several equal the ids the
 * system returns for their exact names.
 */
#include "analysis/foundations/TrelvoGlobals.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/RegisteredMessages.h"

using trelvo::CTrelvoGlobals;

// Nothing here registers them: the program's static initialisation did,
// before main, as in every program that uses the ids.
TEST(TrelvoGlobals, MessagesAreRegisteredBeforeMainUnderTheirExactNames) {
    const UINT ids[] = {
        CTrelvoGlobals::WM_ALTRA_ISTANZA,
        CTrelvoGlobals::WM_ALTRA_ISTANZA_DOWNLOAD,
        CTrelvoGlobals::WM_CAMBIATA_SELEZIONE_CAMPCIRC,
        CTrelvoGlobals::WM_XLISTCTRLGIRIRUN_LAPSHOWNCHANGED,
        CTrelvoGlobals::WM_DLGENABDISABLAPS_APPLY,
        CTrelvoGlobals::WM_XTABCTRL_CLOSETAB,
        CTrelvoGlobals::WM_XTABCTRL_CAMBIATOTAB,
        CTrelvoGlobals::WM_WNDCHOOSECOLOR_COLORCHANGED,
        CTrelvoGlobals::WM_ON_LOGO_CLICK,
        CTrelvoGlobals::WM_XBUTTON_CLICCATO,
        CTrelvoGlobals::WM_RUNHISTORY_APRIPROVA,
        CTrelvoGlobals::WM_XCOMBOLIST_VK_RETURN,
        CTrelvoGlobals::WM_XCOMBOLIST_VK_ESCAPE,
        CTrelvoGlobals::WM_XCOMBOLIST_KEYDOWN,
        CTrelvoGlobals::WM_XCOMBOLIST_LBUTTONUP,
        CTrelvoGlobals::WM_XLISTCTRL_COMBO_SELECTION,
        CTrelvoGlobals::WM_XLISTCTRL_CHECKBOX_CLICKED,
        CTrelvoGlobals::WM_XLISTCTRL_BTN_LBUTTONDOWN,
        CTrelvoGlobals::WM_XLISTCTRL_CLICK_SELECTED,
    };
    // Duplicates collapse in the set, so a set as large as the array proves every id is distinct.
    std::set<UINT> distinct;
    for (UINT id : ids) {
        // RegisterWindowMessage hands out ids from 0xC000 upward, so a lower value means the id
        // was never registered.
        EXPECT_GE(id, 0xC000u);
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), std::size(ids));

    // The other program finds these by name: the texts must be exactly these.
    EXPECT_EQ(CTrelvoGlobals::WM_ALTRA_ISTANZA,
              RegisterWindowMessageA("ALTRA_ISTANZA-{2E2AEBB3-1D38-4d60-B727-D58A59083D3C}"));
    EXPECT_EQ(CTrelvoGlobals::WM_ALTRA_ISTANZA_DOWNLOAD,
              RegisterWindowMessageA("ALTRA_ISTANZA-{75E82CA0-002E-47bb-BAAB-EFC2373EC66D}"));
    // Here the check runs the other way, from the id back to its name.
    EXPECT_EQ(platform::RegisteredMessageName(CTrelvoGlobals::WM_XTABCTRL_CLOSETAB),
              "WM_XTABCTRL_CLOSETAB-{75B956B2-B2BB-4a03-956B-7A7104C35E77}");
    EXPECT_EQ(CTrelvoGlobals::WM_DLGENABDISABLAPS_APPLY,
              RegisterWindowMessageA("WM_DLGENABDISABLAPS_APPLY-{A4DD5D16-E258-4727-A18A-0C66C3E46C45}"));
}
