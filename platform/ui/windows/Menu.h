#pragma once
// CMenu over a menu bar or a drop-down menu: items by command id (searching
// drop-down menus too) and by position (separators count), texts, enabled
// and checked states. Choosing an item sends its command to the frame.
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/drawing/UiTypes.h"

class QWidget;
class QMenu;
class QMenuBar;
class QAction;

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT kMenuError = 0xFFFFFFFF;

class CMenu {
public:
    CMenu();
    ~CMenu(); // destroys a menu it created and nobody adopted
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu();      // a menu bar
    BOOL CreatePopupMenu(); // a drop-down menu
    BOOL IsMenu() const { return Widget() != nullptr; }
    // Wraps an existing bar or drop-down menu (not owned).
    void AttachWidget(QWidget* menuBarOrMenu);
    QWidget* Widget() const;

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, std::string_view text = {});
    // A drop-down menu appended as an item (adopted by this menu).
    BOOL AppendPopup(CMenu& popup, std::string_view text);
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, std::string_view text = {});
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags) { return DeleteMenu(position, flags); }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR newId = 0, std::string_view text = {});

    int GetMenuItemCount() const;
    // The command id at a position: 0 for a separator, -1 (as UINT) for a drop-down menu.
    UINT GetMenuItemID(int position) const;
    // The drop-down menu at a position, or null (a view of this menu's item, owned by this menu).
    CMenu* GetSubMenu(int position) const;
    int GetMenuString(UINT item, std::string& text, UINT flags) const; // length, 0 when missing
    std::string GetMenuString(UINT item, UINT flags) const;
    UINT EnableMenuItem(UINT item, UINT flags); // previous state (MF_GRAYED/MF_ENABLED), or kMenuError
    UINT CheckMenuItem(UINT item, UINT flags);  // previous state, or kMenuError
    UINT GetMenuState(UINT item, UINT flags) const;

    // The action of an item (by command searching drop-downs, or by position), or null.
    QAction* FindAction(UINT item, UINT flags) const;

private:
    QAction* ActionAt(int position) const;
    QAction* NewAction(UINT flags, UINT_PTR id, std::string_view text);
    struct State;
    std::unique_ptr<State> m_state;
};
