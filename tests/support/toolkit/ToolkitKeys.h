#pragma once
// A user at the keyboard of a box: the key events, clipboard pastes and input
// method commits the toolkit delivers to the box's widget, so that a test
// meets the box as a user does (its limits, its undo history), not through
// the window layer's TypeText. Part of fenno_test_support_ui.
#include <QKeySequence>
#include <memory>
#include <string>

class CWnd;
class QMenu;

namespace testsupport {

// Types each character as a key of its own; '\n' is the Return key.
void TypeKeys(CWnd& box, const std::string& utf8);
// Presses a standard key combination (Undo, Redo, Paste, SelectAll,
// MoveToStartOfDocument ...) as the platform binds it, or a single key.
void PressKeys(CWnd& box, QKeySequence::StandardKey key);
void PressKey(CWnd& box, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Copies utf8 to the clipboard, then presses the paste keys in the box.
void PasteText(CWnd& box, const std::string& utf8);
// Puts utf8 on the clipboard from an owner that answers one request for its
// data and nothing after (a clipboard tool that serves once, an owner gone
// since); gives the owner's count of the requests made from then on.
std::shared_ptr<const int> SetClipboardAnsweringOnce(const std::string& utf8);
// Pastes utf8 from such an owner with the paste keys; gives how many times
// the box asked for the data.
int PasteFromOwnerAnsweringOnce(CWnd& box, const std::string& utf8);
// Opens the box's context menu as a right click in it does (on a multi-line
// box's viewport); gives the menu shown, or null.
QMenu* OpenContextMenu(CWnd& box);
// Opens the context menu, triggers its action named name ("edit-paste",
// "edit-undo", "edit-cut", "edit-copy", "edit-delete", "select-all") and
// closes the menu; false (the test failing) when the menu has no such
// action or it is disabled.
bool ChooseFromContextMenu(CWnd& box, const char* name);
// Pastes utf8 from an owner that answers once with the context menu's Paste;
// gives how many times the box asked for the data.
int MenuPasteFromOwnerAnsweringOnce(CWnd& box, const std::string& utf8);
// An input method commits utf8 at the caret (a composed word, say).
void CommitInputMethod(CWnd& box, const std::string& utf8);

} // namespace testsupport
