/*
 * Wraps a QMenuBar or QMenu behind menu-style calls. Each item is a QAction: plain items carry
 * their command id in the kCommandIdProperty property, and a drop-down item is the menuAction of a
 * child QMenu. Lookups work by position among the top-level actions, or by command id through a
 * depth-first search that also walks drop-down menus. The State's owned flag decides whether the
 * destructor deletes the widget; AppendPopup clears it on the adopted menu. GetSubMenu caches one
 * unowned wrapper per child QMenu until the item is deleted or this menu is destroyed.
 */
#include "platform/ui/windows/Menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <map>

#include "platform/ui/windows/UiInternal.h"

using namespace platform::ui;

// QPointer becomes null if the widget is destroyed elsewhere, so Widget() then returns null and
// every call fails. subMenus is mutable so that the const GetSubMenu can fill its cache.
struct CMenu::State {
    QPointer<QWidget> widget;
    bool owned = false;
    mutable std::map<QMenu*, std::unique_ptr<CMenu>> subMenus;
};

CMenu::CMenu() : m_state(std::make_unique<State>()) {}

CMenu::~CMenu() {
    // The cached wrappers were made with AttachWidget and do not own their menus, so clearing them
    // deletes no widgets. The widget is deleted only if this object created it, it still exists
    // and no parent has taken it.
    m_state->subMenus.clear();
    if (m_state->owned && m_state->widget && !m_state->widget->parent()) delete m_state->widget.data();
}

QWidget* CMenu::Widget() const {
    return m_state->widget.data();
}

BOOL CMenu::CreateMenu() {
    // Fails when a widget is already created or attached.
    if (Widget()) return FALSE;
    m_state->widget = new QMenuBar();
    m_state->owned = true;
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
    if (Widget()) return FALSE;
    m_state->widget = new QMenu();
    m_state->owned = true;
    return TRUE;
}

void CMenu::AttachWidget(QWidget* w) {
    m_state->widget = w;
    m_state->owned = false;
}

namespace {

UINT CommandOf(const QAction* a) {
    QVariant v = a->property(kCommandIdProperty);
    // An action without the property, such as a separator or a drop-down item, reports 0.
    return v.isValid() ? v.toUInt() : 0u;
}

// Depth-first in menu order, so with duplicate ids the first match wins. Separators never match,
// and drop-down items are searched into rather than matched.
QAction* FindByCommand(const QList<QAction*>& actions, UINT id) {
    for (QAction* a : actions) {
        if (a->menu()) {
            if (QAction* found = FindByCommand(a->menu()->actions(), id)) return found;
        } else if (!a->isSeparator() && CommandOf(a) == id) {
            return a;
        }
    }
    return nullptr;
}

} // namespace

QAction* CMenu::ActionAt(int position) const {
    QWidget* w = Widget();
    if (!w) return nullptr;
    const QList<QAction*> actions = w->actions();
    // Positions count separators and drop-down items, and only this menu's own top-level actions.
    if (position < 0 || position >= actions.size()) return nullptr;
    return actions[position];
}

QAction* CMenu::FindAction(UINT item, UINT flags) const {
    if (!Widget()) return nullptr;
    if (flags & MF_BYPOSITION) return ActionAt(static_cast<int>(item));
    return FindByCommand(Widget()->actions(), item);
}

QAction* CMenu::NewAction(UINT flags, UINT_PTR id, std::string_view text) {
    auto* a = new QAction(ToQ(text), Widget());
    if (flags & MF_SEPARATOR) {
        a->setSeparator(true);
        return a;
    }
    // Separators get no id and stay enabled; only MF_CHECKED makes an action checkable.
    a->setProperty(kCommandIdProperty, static_cast<uint>(id));
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    if (flags & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    return a;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, std::string_view text) {
    if (!Widget()) return FALSE;
    if (flags & MF_POPUP) {
        // With MF_POPUP, idOrPopup carries a CMenu pointer rather than a command id.
        auto* popup = reinterpret_cast<CMenu*>(idOrPopup);
        return popup ? AppendPopup(*popup, text) : FALSE;
    }
    Widget()->addAction(NewAction(flags, idOrPopup, text));
    return TRUE;
}

BOOL CMenu::AppendPopup(CMenu& popup, std::string_view text) {
    // Only a drop-down menu can be adopted, so a menu bar fails. Reparenting with the menu's own
    // window flags keeps it a popup window instead of turning it into a child widget.
    auto* menu = qobject_cast<QMenu*>(popup.Widget());
    if (!Widget() || !menu) return FALSE;
    menu->setTitle(ToQ(text));
    menu->setParent(Widget(), menu->windowFlags());
    popup.m_state->owned = false; // the parent menu owns it now
    Widget()->addAction(menu->menuAction());
    return TRUE;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, std::string_view text) {
    if (!Widget()) return FALSE;
    QAction* before = FindAction(position, flags);
    // A missing command fails. A position out of range leaves before null, and the new item is
    // then appended to this menu.
    if (!before && !(flags & MF_BYPOSITION)) return FALSE;
    QAction* a = NewAction(flags & ~MF_BYPOSITION, id, text);
    // When the target sits in a drop-down menu found by command, the item is inserted into that
    // drop-down rather than into this menu.
    QWidget* host = before && before->parent() ? qobject_cast<QWidget*>(before->parent()) : Widget();
    if (!host) host = Widget();
    host->insertAction(before, a); // null appends
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    QAction* a = FindAction(position, flags);
    if (!a) return FALSE;
    if (a->menu()) {
        // The cached wrapper is dropped first; deleting the QMenu also removes its item from the
        // menu.
        m_state->subMenus.erase(a->menu());
        delete a->menu();
    } else {
        delete a;
    }
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR newId, std::string_view text) {
    QAction* a = FindAction(position, flags);
    if (!a) return FALSE;
    // Turning an item into a separator keeps its text and id. For other items MF_CHECKED is not
    // applied, and a drop-down keeps its own id-less item.
    if (flags & MF_SEPARATOR) {
        a->setSeparator(true);
        return TRUE;
    }
    a->setText(ToQ(text));
    if (a->menu())
        a->menu()->setTitle(ToQ(text));
    else
        a->setProperty(kCommandIdProperty, static_cast<uint>(newId));
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    // -1 means no menu widget; an empty menu gives 0.
    return Widget() ? static_cast<int>(Widget()->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const {
    QAction* a = ActionAt(position);
    if (!a) return kMenuError;
    // Drop-down items give kMenuError, separators 0, and plain items their command id.
    if (a->menu()) return kMenuError;
    if (a->isSeparator()) return 0;
    return CommandOf(a);
}

CMenu* CMenu::GetSubMenu(int position) const {
    QAction* a = ActionAt(position);
    if (!a || !a->menu()) return nullptr;
    // The wrapper is created once per QMenu, so repeated calls return the same pointer while the
    // item exists.
    auto& entry = m_state->subMenus[a->menu()];
    if (!entry) {
        entry = std::make_unique<CMenu>();
        entry->AttachWidget(a->menu());
    }
    return entry.get();
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const {
    QAction* a = FindAction(item, flags);
    // An item that is not found gives an empty string, so the returned length is 0.
    text = a ? FromQ(a->text()) : std::string();
    return static_cast<int>(text.size());
}

std::string CMenu::GetMenuString(UINT item, UINT flags) const {
    std::string text;
    GetMenuString(item, text, flags);
    return text;
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) {
    QAction* a = FindAction(item, flags);
    if (!a) return kMenuError;
    // Only two previous states are reported; MF_DISABLED is treated the same as MF_GRAYED.
    UINT old = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return old;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags) {
    QAction* a = FindAction(item, flags);
    if (!a) return kMenuError;
    UINT old = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // The action becomes checkable even when it is being unchecked.
    a->setCheckable(true);
    a->setChecked(flags & MF_CHECKED);
    return old;
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    QAction* a = FindAction(item, flags);
    if (!a) return kMenuError;
    // A combination of flags: 0 means an enabled, unchecked plain item.
    UINT state = 0;
    if (!a->isEnabled()) state |= MF_GRAYED;
    if (a->isChecked()) state |= MF_CHECKED;
    if (a->isSeparator()) state |= MF_SEPARATOR;
    if (a->menu()) state |= MF_POPUP;
    return state;
}
