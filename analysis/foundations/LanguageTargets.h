#pragma once
// What the language manager needs of a dialog and of a menu to translate them.
// The window layer implements these over its real dialogs and menus; tests
// implement them over plain records.
#include <string>

#include "platform/WinTypes.h"

namespace trelvo {

class ILangDialogTarget {
public:
    virtual ~ILangDialogTarget() = default;
    virtual void SetCaption(const std::string& text) = 0;
    // Sets the text of the child control with this id; false when the dialog has no such control.
    virtual bool SetControlText(int controlId, const std::string& text) = 0;
};

class ILangMenuTarget {
public:
    virtual ~ILangMenuTarget() = default;
    // Renames the item with this command id, searching submenus too, and keeps its id.
    // False when there is no such item.
    virtual bool SetTextByCommand(UINT commandId, const std::string& text) = 0;
    // Renames the item at this position (from 0) of the menu bar.
    virtual bool SetBarItemText(int position, const std::string& text) = 0;
    // Renames the item at position (from 0) of the drop-down menu at barPosition;
    // false when there is no such drop-down menu or item.
    virtual bool SetDropDownItemText(int barPosition, int position, const std::string& text) = 0;
};

} // namespace trelvo
