// An edit box's own context menu as a user meets it: opened by a right
// click on the real widget, its actions chosen. It reads the clipboard once,
// when it opens, and its Paste inserts that very text as the paste keys
// would; its words, order and enabling are the toolkit's.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolTip>

#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/ToolkitLanguage.h"
#include "tests/support/RepeatText.h"
#include "tests/support/ScopedFileCodePage.h"
#include "tests/support/UiOutput.h"
#include "tests/support/toolkit/ToolkitKeys.h"

namespace editcontextmenu {
namespace {

using platform::CodePage;
using testsupport::RepeatText;

const std::string kKanji = "\xE5\xB1\xB1"; // two bytes of Shift-JIS

// A one-line or multi-line box over its own widget, as a dialog's box is.
struct Box {
    explicit Box(bool multiLine)
        : widget(multiLine ? static_cast<QWidget*>(new QPlainTextEdit)
                           : static_cast<QWidget*>(new QLineEdit)) {
        widget->resize(240, 80);
        edit.Attach(widget.get());
    }
    ~Box() { edit.Detach(); }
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
    std::unique_ptr<QWidget> widget;
    CEdit edit;
};

const char* KindOf(bool multiLine) {
    return multiLine ? "multi-line" : "one-line";
}

// From an owner that answers one request, the menu's Paste puts the text in
// once: in a box without a limit whole, in a limited box what the paste keys
// put (what fits in the bytes of its code page, nothing in a box that takes
// insertions whole), and Undo takes it away as one step.
TEST(EditContextMenu, PasteInsertsTheTextReadOnceAsThePasteKeysDo) {
    struct Case {
        CodePage codePage;
        std::size_t limit; // 0: none
        bool whole;        // a box that takes insertions whole
        std::string pasted;
        std::string shown; // after "ab" typed
    };
    const Case cases[] = {
        {CodePage::kWestern, 0, false, "wet then dry", "abwet then dry"},
        {CodePage::kWestern, 10, false, "wet", "abwet"},
        {CodePage::kWestern, 10, false, "wet then dry", "abwet then"},
        {CodePage::kWestern, 10, true, "123456789", "ab"},
        {CodePage::kWestern, 10, true, "1234", "ab1234"},
        // Shift-JIS: 2 + 3 x 2 bytes fill 8.
        {CodePage::kJapanese, 8, false, RepeatText(kKanji, 5), "ab" + RepeatText(kKanji, 3)},
    };
    for (bool multiLine : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindOf(multiLine)) + " limit " + std::to_string(c.limit) + " " +
                         c.pasted);
            const testsupport::ScopedFileCodePage codePage(c.codePage);
            std::string byKeys;
            for (bool menu : {true, false}) {
                Box box(multiLine);
                if (c.limit > 0) box.edit.SetLimitBytes(c.limit);
                if (c.whole) box.edit.SetLimitWhole("too long");
                testsupport::TypeKeys(box.edit, "ab");
                if (!menu) {
                    testsupport::PasteFromOwnerAnsweringOnce(box.edit, c.pasted);
                    byKeys = box.edit.GetWindowText();
                    continue;
                }
                EXPECT_EQ(testsupport::MenuPasteFromOwnerAnsweringOnce(box.edit, c.pasted), 1);
                EXPECT_EQ(box.edit.GetWindowText(), c.shown);
                EXPECT_TRUE(testsupport::ChooseFromContextMenu(box.edit, "edit-undo"));
                EXPECT_EQ(box.edit.GetWindowText(), c.shown == "ab" ? "" : "ab");
            }
            EXPECT_EQ(byKeys, c.shown) << "the paste keys";
        }
    }
    QToolTip::hideText();
}

// A multi-line box keeps pasted line breaks, handed over as "\r\n"; a
// read-only box's menu has no Paste and reads nothing.
TEST(EditContextMenu, LineBreaksAndReadOnlyBoxes) {
    {
        Box box(true);
        EXPECT_EQ(testsupport::MenuPasteFromOwnerAnsweringOnce(box.edit, "one\r\ntwo\nthree"), 1);
        EXPECT_EQ(box.edit.GetWindowText(), "one\r\ntwo\r\nthree");
    }
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(KindOf(multiLine));
        Box box(multiLine);
        box.edit.SetWindowText("shown");
        box.edit.SetReadOnly(TRUE);
        const auto requests = testsupport::SetClipboardAnsweringOnce("pasted");
        QMenu* menu = testsupport::OpenContextMenu(box.edit);
        ASSERT_NE(menu, nullptr);
        std::vector<std::string> names;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) names.push_back(action->objectName().toStdString());
        menu->close();
        EXPECT_EQ(names, (std::vector<std::string>{"edit-copy", "select-all"}));
        EXPECT_EQ(*requests, 0);
        EXPECT_EQ(box.edit.GetWindowText(), "shown");
    }
}

// The menu's words (in the toolkit's language), order and enabling are
// those of the toolkit's own menu for the box, whatever is selected; each
// action does what its word says.
TEST(EditContextMenu, TheActionsAreTheToolkitsOwn) {
    struct English {
        ~English() { platform::ui::UseToolkitLanguage(platform::ui::ToolkitLanguage::kEnglish); }
    } english;
    struct Step {
        int from, to; // the selection chosen first (from == to: none)
        const char* action;
        std::string text, clipboard; // afterwards ("" clipboard: not looked at)
    };
    const Step steps[] = {
        {1, 3, "edit-cut", "adef", "bc"},  {0, 0, "edit-undo", "abcdef", ""}, {0, 0, "edit-redo", "adef", ""},
        {0, 2, "edit-copy", "adef", "ad"}, {2, 4, "edit-delete", "ad", ""},   {0, 0, "select-all", "ad", ""},
        {0, 0, "edit-paste", "xyz", ""}, // over the whole text, selected just before
    };
    const std::pair<platform::ui::ToolkitLanguage, const char*> languages[] = {
        {platform::ui::ToolkitLanguage::kEnglish, "english"},
        {platform::ui::ToolkitLanguage::kGerman, "german"}};
    for (const auto& [language, languageName] : languages)
        for (bool multiLine : {false, true}) {
            SCOPED_TRACE(std::string(languageName) + " " + KindOf(multiLine));
            ASSERT_TRUE(platform::ui::UseToolkitLanguage(language));
            Box box(multiLine);
            testsupport::TypeKeys(box.edit, "abcdef");
            for (const Step& step : steps) {
                SCOPED_TRACE(step.action);
                if (step.from != step.to) box.Select(step.from, step.to);
                // The toolkit's own menu for the box as it is now, next to ours.
                QApplication::clipboard()->setText("xyz");
                std::unique_ptr<QMenu> toolkit(
                    multiLine ? static_cast<QPlainTextEdit*>(box.widget.get())->createStandardContextMenu()
                              : static_cast<QLineEdit*>(box.widget.get())->createStandardContextMenu());
                QMenu* menu = testsupport::OpenContextMenu(box.edit);
                ASSERT_NE(menu, nullptr);
                std::vector<std::pair<std::string, bool>> ours, theirs;
                for (QAction* action : menu->actions())
                    ours.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(),
                                      action->isEnabled());
                for (QAction* action : toolkit->actions())
                    if (!action
                             ->menu()) // the bidirectional control characters, which these boxes do not offer
                        theirs.emplace_back(action->isSeparator() ? "-" : action->text().toStdString(),
                                            action->isEnabled());
                while (!theirs.empty() && theirs.back().first == "-")
                    theirs.pop_back();
                EXPECT_EQ(ours, theirs);
                if (std::string(step.action) == "select-all")
                    menu->grab().save(QString::fromStdString(testsupport::UiOutputFolder() +
                                                             "/edit-context-menu-" + KindOf(multiLine) + "-" +
                                                             languageName + ".png"));
                menu->close();
                EXPECT_TRUE(testsupport::ChooseFromContextMenu(box.edit, step.action));
                EXPECT_EQ(box.edit.GetWindowText(), step.text);
                if (!step.clipboard.empty()) {
                    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), step.clipboard);
                }
            }
        }
}

} // namespace
} // namespace editcontextmenu
