#pragma once
// Standard controls made in code (most come from the dialog templates): the
// control is a child of parent at rect (parent's client coordinates), carries
// its id and is owned by the control object.
#include <string_view>

#include "platform/ui/windows/Controls.h"

// A push button; its clicks reach the parent as BN_CLICKED. FALSE without a
// parent window or when the button object already has a window.
BOOL CreatePushButton(CButton& button, std::string_view text, CWnd* parent, const CRect& rect, UINT id,
                      BOOL visible = TRUE);

// A drop-down list (a combo box without an edit field): the rectangle's
// height is the closed box's; the user's choices reach the parent as
// CBN_SELCHANGE. FALSE as for CreatePushButton.
BOOL CreateDropDownList(CComboBox& combo, CWnd* parent, const CRect& rect, UINT id, BOOL visible = TRUE);

// Puts a child window above its siblings.
void BringWindowToTop(CWnd& window);
