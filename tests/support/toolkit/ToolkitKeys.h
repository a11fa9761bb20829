#pragma once
// A user at the keyboard of a box: the key events, clipboard pastes and input
// method commits the toolkit delivers to the box's widget, so that a test
// meets the box as a user does (its limits, its undo history), not through
// the window layer's TypeText. Part of fenno_test_support_ui.
#include <QKeySequence>
#include <memory>
#include <string>

class CWnd;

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
// An input method commits utf8 at the caret (a composed word, say).
void CommitInputMethod(CWnd& box, const std::string& utf8);

} // namespace testsupport
