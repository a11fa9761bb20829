// A box's byte limit as a user meets it: keys, the paste keys, the context
// menu, an input method and a drop on the real widget. What does not fit is
// never taken, line breaks cost the bytes they are handed over as, and the
// box's undo history stays its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolTip>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "platform/Text.h"
#include "platform/ui/windows/Controls.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace {

using platform::CodePage;
using testsupport::RepeatText;

const std::string kKanji = "\xE5\xB1\xB1"; // 山: three bytes of UTF-8, two of Shift-JIS
const std::string kUmlaut = "\xC3\xA4";    // ä: two of UTF-8, one of Windows-1252

// A one-line or multi-line box over its own widget.
struct Box {
    explicit Box(bool multiLine)
        : widget(multiLine ? static_cast<QWidget*>(new QPlainTextEdit)
                           : static_cast<QWidget*>(new QLineEdit)) {
        edit.Attach(widget.get());
    }
    ~Box() { edit.Detach(); }
    void Caret(int at) {
        if (auto* line = qobject_cast<QLineEdit*>(widget.get())) {
            line->setCursorPosition(at);
            return;
        }
        auto* plain = static_cast<QPlainTextEdit*>(widget.get());
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(at);
        plain->setTextCursor(cursor);
    }
    void Select(int from, int to) {
        if (auto* line = qobject_cast<QLineEdit*>(widget.get())) {
            line->setSelection(from, to - from);
            return;
        }
        auto* plain = static_cast<QPlainTextEdit*>(widget.get());
        QTextCursor cursor = plain->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    }
    // Where the mouse, drops and the context menu go: a multi-line box's viewport.
    QWidget* Surface() const {
        auto* plain = qobject_cast<QPlainTextEdit*>(widget.get());
        return plain ? plain->viewport() : widget.get();
    }
    std::unique_ptr<QWidget> widget;
    CEdit edit;
};

const char* KindOf(bool multiLine) {
    return multiLine ? "multi-line" : "one-line";
}

// Every way in keeps exactly what fits where it goes in, counted in bytes
// of the code page; what was there stays.
TEST(EditByteLimit, AnInsertionKeepsWhatFitsWhereverItGoes) {
    enum How { kKeys, kPaste, kInputMethod };
    struct Case {
        CodePage codePage;
        std::size_t limit;
        std::string before; // set by the program
        int caret;          // in characters
        How how;
        std::string inserted;
        std::string after;
    };
    const Case cases[] = {
        // 39 bytes take 19 kanji, not the 13 that 39 bytes of UTF-8 would.
        {CodePage::kJapanese, 39, "", 0, kPaste, RepeatText(kKanji, 20), RepeatText(kKanji, 19)},
        {CodePage::kJapanese, 39, "", 0, kKeys, RepeatText(kKanji, 19) + "AB", RepeatText(kKanji, 19) + "A"},
        {CodePage::kJapanese, 6, "ab", 2, kInputMethod, RepeatText(kKanji, 3), "ab" + RepeatText(kKanji, 2)},
        // An umlaut costs one byte under Windows-1252.
        {CodePage::kWestern, 5, "", 0, kKeys, RepeatText(kUmlaut, 7), RepeatText(kUmlaut, 5)},
        // In the middle and at the start: the end already there stays, and
        // the start of the insertion is what is kept, whatever it shares with the text.
        {CodePage::kWestern, 5, "ab", 1, kPaste, "xyzuv", "axyzb"},
        {CodePage::kWestern, 3, "XY", 0, kPaste, "XYZ", "XXY"},
        {CodePage::kWestern, 3, "XY", 0, kKeys, "XYZ", "XXY"},
        {CodePage::kWestern, 4, "XY", 1, kInputMethod, "XYZ", "XXYY"},
        // A text already longer than the field: nothing more is taken.
        {CodePage::kWestern, 3, "abcdef", 6, kPaste, "g", "abcdef"},
        {CodePage::kWestern, 3, "abcdef", 6, kKeys, "g", "abcdef"},
    };
    for (bool multiLine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindOf(multiLine)) + " " + c.before + " + " + c.inserted);
            const testsupport::ScopedFileCodePage codePage(c.codePage);
            Box box(multiLine);
            box.edit.SetLimitBytes(c.limit);
            box.edit.SetWindowText(c.before);
            EXPECT_EQ(box.edit.GetWindowText(), c.before);
            box.Caret(c.caret);
            if (c.how == kKeys) testsupport::TypeKeys(box.edit, c.inserted);
            if (c.how == kPaste) testsupport::PasteText(box.edit, c.inserted);
            if (c.how == kInputMethod) testsupport::CommitInputMethod(box.edit, c.inserted);
            EXPECT_EQ(box.edit.GetWindowText(), c.after);
            // The layer's TypeText, as a user typing over the whole text,
            // stops where the field is full alike.
            if (platform::Utf8ToCodePage(c.after, c.codePage).size() == c.limit) {
                box.edit.SetWindowText("");
                box.edit.TypeText(c.after + c.inserted);
                EXPECT_EQ(box.edit.GetWindowText(), c.after) << "TypeText";
            }
        }
    }
}

// A multi-line box hands every line break over as "\r\n": it costs two
// bytes, however it was typed or pasted, and the text handed over fits the
// field whole.
TEST(EditByteLimit, LineBreaksCostTheBytesTheyAreHandedOverAs) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    struct Case {
        const char* how;
        std::function<void(CEdit&)> enter;
        std::string shown; // GetWindowText
    };
    const Case cases[] = {
        {"typed", [](CEdit& e) { testsupport::TypeKeys(e, "abc\ndef\ngh"); }, "abc\r\ndef\r\n"},
        {"pasted with \\r\\n", [](CEdit& e) { testsupport::PasteText(e, "abc\r\ndef\r\ngh"); },
         "abc\r\ndef\r\n"},
        {"pasted with \\n", [](CEdit& e) { testsupport::PasteText(e, "abc\ndef\ngh"); }, "abc\r\ndef\r\n"},
        // One byte left: a break does not fit in it, the letter typed after it does.
        {"typed to one byte short", [](CEdit& e) { testsupport::TypeKeys(e, "abcd\nefg\nh"); },
         "abcd\r\nefgh"},
        {"pasted to one byte short", [](CEdit& e) { testsupport::PasteText(e, "abcd\nefg\nh"); },
         "abcd\r\nefg"},
        {"TypeText", [](CEdit& e) { e.TypeText("abc\r\ndef\r\ngh"); }, "abc\r\ndef\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Box box(true);
        box.edit.SetLimitBytes(10);
        c.enter(box.edit);
        const std::string shown = box.edit.GetWindowText();
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(platform::Utf8ToCodePage(shown, CodePage::kWestern).size(), 10u);
    }
}

// One step of a user's session with a box.
struct Step {
    enum Kind { kType, kPaste, kUndo, kRedo, kHome, kBackspace } kind;
    std::string text;
};

std::vector<std::string> Play(CEdit& edit, const std::vector<Step>& steps) {
    std::vector<std::string> shown;
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::kType:
            testsupport::TypeKeys(edit, s.text);
            break;
        case Step::kPaste:
            testsupport::PasteText(edit, s.text);
            break;
        case Step::kUndo:
            testsupport::PressKeys(edit, QKeySequence::Undo);
            break;
        case Step::kRedo:
            testsupport::PressKeys(edit, QKeySequence::Redo);
            break;
        case Step::kHome:
            testsupport::PressKeys(edit, QKeySequence::MoveToStartOfDocument);
            break;
        case Step::kBackspace:
            testsupport::PressKey(edit, Qt::Key_Backspace);
            break;
        }
        shown.push_back(edit.GetWindowText());
    }
    return shown;
}

// Undo and redo after typing, pasting and a cut at the limit do what they
// do in a box without a limit that was given only what fitted: the cut is
// no step of its own, and nothing cut comes back.
TEST(EditByteLimit, UndoAndRedoAreTheBoxsOwn) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    using S = Step;
    struct Session {
        const char* name;
        std::vector<Step> limited; // into a box of 6 bytes
        std::vector<Step> fitted;  // the same, with only what fits, into a box without limit
    };
    const Session sessions[] = {
        {"a cut paste",
         {{S::kType, "ab"},
          {S::kPaste, "cdefgh"},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kRedo, ""}},
         {{S::kType, "ab"},
          {S::kPaste, "cdef"},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kRedo, ""}}},
        {"keys typed past the limit, then a paste at the start",
         {{S::kType, "abcdefgh"},
          {S::kBackspace, ""},
          {S::kBackspace, ""},
          {S::kHome, ""},
          {S::kPaste, "XYZ"},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kType, "Q"},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kRedo, ""}},
         {{S::kType, "abcdef"},
          {S::kBackspace, ""},
          {S::kBackspace, ""},
          {S::kHome, ""},
          {S::kPaste, "XY"},
          {S::kUndo, ""},
          {S::kRedo, ""},
          {S::kType, ""},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kUndo, ""},
          {S::kRedo, ""}}},
        {"line breaks at the limit",
         {{S::kType, "ab\ncd\nef"}, {S::kUndo, ""}, {S::kRedo, ""}, {S::kPaste, "\r\n\r\n"}, {S::kUndo, ""}},
         {{S::kType, "ab\ncd"}, {S::kUndo, ""}, {S::kRedo, ""}, {S::kPaste, ""}, {S::kUndo, ""}}},
    };
    for (bool multiLine : {false, true}) {
        for (const Session& session : sessions) {
            if (!multiLine && std::string(session.name).find("line breaks") != std::string::npos) continue;
            SCOPED_TRACE(std::string(KindOf(multiLine)) + ": " + session.name);
            Box limited(multiLine);
            limited.edit.SetLimitBytes(6);
            Box free(multiLine);
            const std::vector<std::string> got = Play(limited.edit, session.limited);
            const std::vector<std::string> expected = Play(free.edit, session.fitted);
            EXPECT_EQ(got, expected);
            for (const std::string& text : got)
                EXPECT_LE(text.size(), 6u) << text;
        }
    }
}

// The context menu's Paste and a drop keep what fits (all of it when it
// fits); a change that comes another way is refused whole, and the history
// before it stays.
TEST(EditByteLimit, MenuPasteDropAndOtherWays) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(KindOf(multiLine));
        for (const auto& [pasted, shown] :
             {std::pair<const char*, const char*>{"cdefgh", "abcde"}, {"cd", "abcd"}}) {
            SCOPED_TRACE(pasted);
            Box box(multiLine);
            box.edit.SetLimitBytes(5);
            testsupport::TypeKeys(box.edit, "ab");
            QApplication::clipboard()->setText(pasted);
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                        box.Surface()->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(box.Surface(), &menuEvent);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->text().startsWith("&Paste")) paste = a;
            ASSERT_NE(paste, nullptr);
            paste->trigger();
            menu->close();
            EXPECT_EQ(box.edit.GetWindowText(), shown);
            testsupport::PressKeys(box.edit, QKeySequence::Undo);
            EXPECT_EQ(box.edit.GetWindowText(), "ab");
        }
        for (const auto& [dropped, kept] :
             {std::pair<const char*, const char*>{"XYZUVW", "XYZ"}, {"XY", "XY"}}) {
            SCOPED_TRACE(dropped);
            Box box(multiLine);
            box.edit.SetLimitBytes(5);
            testsupport::TypeKeys(box.edit, "ab");
            QMimeData data;
            data.setText(dropped);
            const QPoint end(box.Surface()->width() - 2, 4);
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box.Surface(), &enter);
            ASSERT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(box.Surface(), &drop);
            const std::string shown = box.edit.GetWindowText();
            EXPECT_EQ(shown.size(), 2 + std::strlen(kept)) << shown;
            EXPECT_NE(shown.find(kept), std::string::npos) << shown;
        }
        if (!multiLine) {
            // A change the box's validator sees only: refused whole, the typing before it undoes as ever.
            Box box(false);
            box.edit.SetLimitBytes(5);
            testsupport::TypeKeys(box.edit, "ab");
            static_cast<QLineEdit*>(box.widget.get())->insert("cdefgh");
            EXPECT_EQ(box.edit.GetWindowText(), "ab");
            testsupport::PressKeys(box.edit, QKeySequence::Undo);
            EXPECT_EQ(box.edit.GetWindowText(), "");
        }
    }
}

// A paste reads the clipboard once: from an owner that answers one request,
// what fits goes in (the whole text when it fits) in every kind of limited
// box, and undoes as one step.
TEST(EditByteLimit, APasteReadsTheClipboardOnce) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    struct Case {
        bool whole; // a box that takes insertions whole
        std::string pasted, shown, undone;
    };
    const Case cases[] = {
        {false, "wet", "abwet", "ab"}, {false, "wet then dry", "abwet then", "ab"},
        {false, "", "ab", ""},         {true, "123", "ab123", "ab"},
        {true, "123456789", "ab", ""},
    };
    for (bool multiLine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindOf(multiLine)) + " " + c.pasted + (c.whole ? " whole" : ""));
            Box box(multiLine);
            box.edit.SetLimitBytes(10);
            if (c.whole) box.edit.SetLimitWhole("too long");
            testsupport::TypeKeys(box.edit, "ab");
            EXPECT_EQ(testsupport::PasteFromOwnerAnsweringOnce(box.edit, c.pasted), 1);
            EXPECT_EQ(box.edit.GetWindowText(), c.shown);
            testsupport::PressKeys(box.edit, QKeySequence::Undo);
            EXPECT_EQ(box.edit.GetWindowText(), c.undone);
        }
    }
    QToolTip::hideText();
}

// A box that takes insertions whole (a number box): a paste, a commit or a
// drop that does not fit is refused whole and the user is told at the box;
// typing stops at the limit; what fits goes in as ever.
TEST(EditByteLimit, ABoxThatTakesInsertionsWholeRefusesWhatDoesNotFit) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    const std::string refusal = "Humidity takes at most 8 characters.";
    enum How { kKeys, kPaste, kInputMethod, kDrop };
    struct Case {
        How how;
        std::string before, inserted, after;
        bool told;
    };
    const Case cases[] = {
        {kPaste, "", "99999.999", "", true},
        {kPaste, "12", "345678.9", "12", true},
        {kPaste, "", "99999.99", "99999.99", false},
        {kInputMethod, "1", "2345678.9", "1", true},
        {kInputMethod, "1", "2345678", "12345678", false},
        {kDrop, "", "123456789", "", true},
        {kKeys, "", "123456789", "12345678", true},
    };
    for (bool multiLine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindOf(multiLine)) + " " + c.before + " + " + c.inserted);
            QToolTip::hideText();
            Box box(multiLine);
            box.widget->resize(200, 60);
            box.edit.SetLimitBytes(8);
            box.edit.SetLimitWhole(refusal);
            box.edit.SetWindowText(c.before);
            box.Caret(static_cast<int>(c.before.size()));
            if (c.how == kKeys) testsupport::TypeKeys(box.edit, c.inserted);
            if (c.how == kPaste) testsupport::PasteText(box.edit, c.inserted);
            if (c.how == kInputMethod) testsupport::CommitInputMethod(box.edit, c.inserted);
            if (c.how == kDrop) {
                QMimeData data;
                data.setText(QString::fromStdString(c.inserted));
                const QPoint at(4, 4);
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(box.Surface(), &enter);
                QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(box.Surface(), &drop);
            }
            EXPECT_EQ(box.edit.GetWindowText(), c.after);
            EXPECT_EQ(QToolTip::text().toStdString(), c.told ? refusal : "");
        }
    }
    QToolTip::hideText();
}

// A text a settings file keeps counts its UTF-8 bytes, whatever the file
// code page, and a line break as the two bytes of its escaped form, in a
// one-line box too; a backslash as two in a multi-line box.
TEST(EditByteLimit, AProfileTextLimitCountsWhatTheFileKeeps) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(KindOf(multiLine));
        {
            Box box(multiLine);
            box.edit.SetLimitProfileText(7);
            testsupport::PasteText(box.edit, RepeatText(kUmlaut, 5));
            EXPECT_EQ(box.edit.GetWindowText(), RepeatText(kUmlaut, 3));
            testsupport::TypeKeys(box.edit, "ab");
            EXPECT_EQ(box.edit.GetWindowText(), RepeatText(kUmlaut, 3) + "a");
        }
        Box box(multiLine);
        box.edit.SetLimitProfileText(7);
        testsupport::PasteText(box.edit, "ab\ncd\nef"); // a break is two bytes
        EXPECT_EQ(box.edit.GetWindowText(), multiLine ? "ab\r\ncd" : "ab\ncd");
        box.edit.SetWindowText("");
        // A backslash takes two bytes in a text of several lines, one in a
        // text of one line (a one-line box's caller refuses line breaks).
        testsupport::PasteText(box.edit, "C:\\a\\b\\c");
        EXPECT_EQ(box.edit.GetWindowText(), multiLine ? "C:\\a\\" : "C:\\a\\b\\");
        EXPECT_LE(platform::ProfileTextBytes(box.edit.GetWindowText()), 7u);
    }
}

// The program's own text is shown whole; a user can shorten it, and
// change it without making it longer.
TEST(EditByteLimit, ALongTextCanBeShortened) {
    const testsupport::ScopedFileCodePage western(CodePage::kWestern);
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(KindOf(multiLine));
        Box box(multiLine);
        box.edit.SetLimitBytes(3);
        box.edit.SetWindowText("abcdef");
        EXPECT_EQ(box.edit.GetWindowText(), "abcdef");
        box.Caret(6);
        testsupport::PressKey(box.edit, Qt::Key_Backspace);
        EXPECT_EQ(box.edit.GetWindowText(), "abcde");
        box.Select(1, 2);                       // "b"
        testsupport::PasteText(box.edit, "XY"); // longer: only X is taken
        EXPECT_EQ(box.edit.GetWindowText(), "aXcde");
        testsupport::PressKeys(box.edit, QKeySequence::Undo);
        EXPECT_EQ(box.edit.GetWindowText(), "abcde");
        testsupport::PressKeys(box.edit, QKeySequence::Undo);
        EXPECT_EQ(box.edit.GetWindowText(), "abcdef") << "undo brings the program's text back whole";
    }
}

} // namespace
