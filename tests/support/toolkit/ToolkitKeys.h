#pragma once
// A user at the keyboard of a box: the key events, clipboard pastes and input
// method commits the toolkit delivers to the box's widget, so that a test
// meets the box as a user does (its limits, its undo history), not through
// the window layer's TypeText. Part of fenno_test_support_ui.
#include <QKeySequence>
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
// An input method commits utf8 at the caret (a composed word, say).
void CommitInputMethod(CWnd& box, const std::string& utf8);

} // namespace testsupport
