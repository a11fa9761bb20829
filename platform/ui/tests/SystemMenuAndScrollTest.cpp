// A dialog's system menu and icon, and line scrolling of a multi-line edit.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>

#include "platform/ui/drawing/Dc.h"
#include "platform/ui/windows/Dialog.h"

namespace {
// Takes system command 16 itself and leaves the others to the default handling.
class CMenuDlg : public CDialog {
public:
    // The wParam of every WM_SYSCOMMAND, in order of arrival, including those passed on to the
    // default handling.
    std::vector<WPARAM> commands;
    CMenuDlg() : CDialog("IDD_UI_SAMPLE") {
        OnMessageId(WM_SYSCOMMAND, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
            commands.push_back(wParam);
            // Command 16 is answered with 0 here; any other command, such as SC_CLOSE, goes to
            // DefWindowProc, which the test expects to end the dialog with IDCANCEL.
            return wParam == 16 ? 0 : DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
        });
    }
};
} // namespace

TEST(DialogSystemMenu, ItemsSendTheirSystemCommandAndCloseClosesTheDialog) {
    CMenuDlg dlg;
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), nullptr) << "no window yet";
    ASSERT_TRUE(dlg.Create());
    std::vector<WPARAM>& commands = dlg.commands;
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), menu) << "one menu per window";
    // A freshly created system menu holds only the close item.
    ASSERT_EQ(menu->GetMenuItemCount(), 1);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_CLOSE);
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "&About...");
    // Triggering an item's action sends its id as a system command; 16 is taken by the handler, so
    // the dialog stays open.
    menu->FindAction(16, MF_BYCOMMAND)->trigger();
    EXPECT_EQ(commands, std::vector<WPARAM>{16});
    EXPECT_FALSE(dlg.IsEnded());
    menu->FindAction(SC_CLOSE, MF_BYCOMMAND)->trigger();
    EXPECT_EQ(commands.back(), SC_CLOSE);
    EXPECT_TRUE(dlg.IsEnded());
    EXPECT_EQ(dlg.GetEndResult(), IDCANCEL);
    EXPECT_EQ(dlg.GetSafeHwnd()->contextMenuPolicy(), Qt::CustomContextMenu) << "a right click opens it";

    // The icon from picture bytes; bytes that are no picture are refused.
    EXPECT_FALSE(dlg.HasIcon());
    // Three bytes are no picture, so SetIcon returns false and the dialog still has no icon.
    EXPECT_FALSE(dlg.SetIcon({1, 2, 3}, TRUE));
    CImageDC picture(16, 16);
    picture.FillSolidRect(CRect(0, 0, 16, 16), RGB(200, 0, 0));
    std::vector<std::uint8_t> bytes;
    // A 16 x 16 red picture written as BMP bytes gives bytes that SetIcon accepts.
    ASSERT_TRUE(picture.ToBmp(bytes));
    EXPECT_TRUE(dlg.SetIcon(bytes, TRUE));
    EXPECT_TRUE(dlg.HasIcon());
    dlg.DestroyWindow();
}

TEST(EditLineScroll, ScrollsByLinesWithinTheText) {
    auto* widget = new QPlainTextEdit;
    widget->resize(200, 100);
    widget->show();
    CEdit edit;
    ASSERT_TRUE(edit.Attach(widget));
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(i) + "\n";
    edit.SetWindowText(text);
    // 60 lines, each ending in a newline, leave an empty 61st line.
    EXPECT_EQ(edit.GetLineCount(), 61);
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
    EXPECT_TRUE(edit.LineScroll(10));
    EXPECT_EQ(edit.GetFirstVisibleLine(), 10);
    EXPECT_TRUE(edit.LineScroll(-4));
    // LineScroll moves relative to the current first line: 10 and then -4 gives 6.
    EXPECT_EQ(edit.GetFirstVisibleLine(), 6);
    edit.LineScroll(1000); // stops where the last line shows
    const int last = edit.GetFirstVisibleLine();
    EXPECT_GT(last, 40);
    EXPECT_LT(last, 61);
    // Once the last line shows, further scrolling down leaves the first visible line where it
    // stopped.
    edit.LineScroll(5);
    EXPECT_EQ(edit.GetFirstVisibleLine(), last);
    // Detaching before the delete leaves the CEdit no longer attached to the widget when the
    // widget is destroyed.
    edit.Detach();
    delete widget;
}
