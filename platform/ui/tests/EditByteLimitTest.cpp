#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "platform/Text.h"
#include "platform/ui/windows/Controls.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"

namespace {

using platform::CodePage;
using testsupport::RepeatText;

const std::string kKanji = "\xE5\xB1\xB1"; // 山: three bytes of UTF-8, two of Shift-JIS
const std::string kUmlaut = "\xC3\xA4";    // ä: two of UTF-8, one of Windows-1252

// A one-line and a multi-line box; "paste" inserts at the caret as the toolkit does for a user.
struct Box {
    const char* kind;
    std::function<QWidget*()> make;
    std::function<void(QWidget*, const std::string&)> paste;
    std::function<void(QWidget*, int)> caret;
};

const Box kBoxes[] = {
    {"line", [] { return static_cast<QWidget*>(new QLineEdit); },
     [](QWidget* w, const std::string& s) { static_cast<QLineEdit*>(w)->insert(QString::fromStdString(s)); },
     [](QWidget* w, int at) { static_cast<QLineEdit*>(w)->setCursorPosition(at); }},
    {"multi-line", [] { return static_cast<QWidget*>(new QPlainTextEdit); },
     [](QWidget* w, const std::string& s) {
         static_cast<QPlainTextEdit*>(w)->insertPlainText(QString::fromStdString(s));
     },
     [](QWidget* w, int at) {
         auto* p = static_cast<QPlainTextEdit*>(w);
         QTextCursor c = p->textCursor();
         c.setPosition(at);
         p->setTextCursor(c);
     }},
};

// The limit counts bytes of the file code page; what does not fit is never
// taken, what was there stays, and the program's own text is shown whole.
TEST(EditByteLimit, TypingStopsWhereTheFieldIsFull) {
    struct Case {
        CodePage codePage;
        std::size_t limit;
        std::string before; // set by the program
        int caret;          // in characters
        std::string typed;
        std::string after;
    };
    const Case cases[] = {
        // 39 bytes take 19 kanji, not the 13 that 39 bytes of UTF-8 would.
        {CodePage::kJapanese, 39, "", 0, RepeatText(kKanji, 20), RepeatText(kKanji, 19)},
        {CodePage::kJapanese, 39, "", 0, RepeatText(kKanji, 19) + "AB", RepeatText(kKanji, 19) + "A"},
        // An umlaut costs one byte under Windows-1252.
        {CodePage::kWestern, 5, "", 0, RepeatText(kUmlaut, 7), RepeatText(kUmlaut, 5)},
        // Typed in the middle: the end already there stays.
        {CodePage::kWestern, 5, "ab", 1, "xyzuv", "axyzb"},
        // A text already longer than the field: nothing more is taken.
        {CodePage::kWestern, 3, "abcdef", 6, "g", "abcdef"},
    };
    for (const Box& box : kBoxes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(box.kind) + " " + c.typed);
            const testsupport::ScopedFileCodePage codePage(c.codePage);
            std::unique_ptr<QWidget> widget(box.make());
            CEdit edit;
            ASSERT_TRUE(edit.Attach(widget.get()));
            edit.SetLimitBytes(c.limit);
            edit.SetWindowText(c.before);
            EXPECT_EQ(edit.GetWindowText(), c.before);
            box.caret(widget.get(), c.caret);
            box.paste(widget.get(), c.typed);
            EXPECT_EQ(edit.GetWindowText(), c.after);
            // Typed through the layer alike.
            edit.SetWindowText(c.before);
            const std::string whole = c.before.substr(0, static_cast<std::size_t>(c.caret)) + c.typed +
                                      c.before.substr(static_cast<std::size_t>(c.caret));
            edit.TypeText(whole);
            EXPECT_EQ(edit.GetWindowText(), c.after);
            edit.Detach();
        }
    }
}

// A text longer than the field can still be shortened.
TEST(EditByteLimit, ALongTextCanBeShortened) {
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.kind);
        std::unique_ptr<QWidget> widget(box.make());
        CEdit edit;
        ASSERT_TRUE(edit.Attach(widget.get()));
        edit.SetLimitBytes(3);
        edit.SetWindowText("abcdef");
        edit.TypeText("abcde");
        EXPECT_EQ(edit.GetWindowText(), "abcde");
        edit.TypeText("aXYcde"); // b replaced by two characters: longer, so only X is taken
        EXPECT_EQ(edit.GetWindowText(), "aXcde");
        edit.Detach();
    }
}

} // namespace
