/*
 * Tests the platform's window messages and message boxes running on a Qt backend. CListener is a
 * small child window that answers one registered message and records how often it ran, its last
 * arguments and the thread it ran on. The message tests send and post to it from the interface
 * thread and from worker threads, then run events through EventsUntil until the handler has run.
 * The message-box tests install a WindowMessageBoxes handler through ScopedMessageBoxHandler for
 * the test's scope, and use a ModalUser to wait for each QMessageBox and click one of its buttons.
 * Compile-time checks limit which owner types MessageBox accepts.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/frames/WinApp.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/windows/WindowMessageBoxes.h"
#include "platform/ui/windows/Wnd.h"
#include "tests/support/TempDir.h"
#include "tests/support/UiOutput.h"
#include "tests/support/UiTestSupport.h"
#include "tests/support/toolkit/ModalUser.h"

namespace {

// A window that answers one registered message and notes where it ran.
class CListener : public CWnd {
public:
    // Creates a 10 by 10 child window and binds the handler for this one message id, so other ids
    // reach no handler here.
    explicit CListener(UINT msg) {
        CreateChild(nullptr, CRect(0, 0, 10, 10), 0, FALSE);
        OnMessageId(msg, [this](WPARAM w, LPARAM l) {
            ++calls;
            lastW = w;
            lastL = l;
            thread = std::this_thread::get_id();
            // Answering w + 1 shows that the handler really ran: SendMessage(msg, 41, 7) gives 42,
            // while an id with no handler gives 0.
            return static_cast<LRESULT>(w + 1);
        });
    }
    // Only calls is atomic; the tests read the plain fields after they have waited for the
    // expected number of calls.
    std::atomic<int> calls{0};
    WPARAM lastW = 0;
    LPARAM lastL = 0;
    // Id of the thread that ran the handler, compared with the test's own thread to show where
    // delivery happened.
    std::thread::id thread;
};

using testsupport::EventsUntil;

TEST(Messages, RegisteredMessageSentRunsTheHandlerAtOnce) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_SEND-{6A1D}");
    // Registered message ids lie at or above 0xC000 in the Windows scheme, so this checks the id
    // came from that range.
    ASSERT_GE(msg, 0xC000u);
    CListener wnd(msg);
    EXPECT_EQ(wnd.SendMessage(msg, 41, 7), 42);
    EXPECT_EQ(wnd.calls, 1);
    EXPECT_EQ(wnd.lastL, 7);
    EXPECT_EQ(wnd.SendMessage(RegisterWindowMessageA("WM_UI_TEST_NOBODY"), 1, 1), 0); // no handler: 0
}

TEST(Messages, PostedFromAWorkerThreadArrivesOnTheInterfaceThread) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_POST-{6A1D}");
    CListener wnd(msg);
    std::thread worker([&] {
        for (WPARAM i = 0; i < 50; ++i)
            EXPECT_TRUE(wnd.PostMessage(msg, i, 3));
    });
    worker.join();
    // The worker is joined before any events run, so each post is still waiting in the queue at
    // this point.
    EXPECT_EQ(wnd.calls, 0); // queued, not run by the worker
    // Runs the event loop until all 50 posts have been handled; the text names what is being
    // waited for.
    ASSERT_TRUE(EventsUntil("the 50 posted messages", [&] { return wnd.calls == 50; }));
    EXPECT_EQ(wnd.thread, std::this_thread::get_id());
    // With 50 calls, a last wParam of 49 means the final post was handled last.
    EXPECT_EQ(wnd.lastW, 49u); // in the order posted
}

TEST(Messages, SentFromAWorkerThreadRunsOnTheInterfaceThreadAndAnswers) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_SEND_THREAD-{6A1D}");
    CListener wnd(msg);
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // SendMessage from the worker waits for its answer, which is given only once the interface
        // thread runs events below. For this reason the test pumps events before it joins.
        answer = wnd.SendMessage(msg, 9, 0);
        done = true;
    });
    ASSERT_TRUE(EventsUntil("the worker's sent message answered", [&] { return done.load(); }));
    worker.join();
    // The handler adds one to the wParam, so sending 9 gives 10.
    EXPECT_EQ(answer, 10);
    EXPECT_EQ(wnd.thread, std::this_thread::get_id());
}

TEST(Messages, PostedToAWindowDestroyedBeforeDeliveryIsDropped) {
    const UINT msg = RegisterWindowMessageA("WM_UI_TEST_LATE-{6A1D}");
    std::atomic<int> seen{0};
    {
        CListener wnd(msg);
        wnd.PostMessage(msg, 1, 0);
        // Read before the window leaves scope; no events have run yet, so the count is 0.
        seen = wnd.calls.load();
    }
    // The queued post is processed only after its window is gone, so delivery must find no target.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 0); // nothing ran, nothing crashed
}

TEST(MessageBoxes, WindowBoxAskedFromAWorkerIsAnsweredOnTheInterfaceThread) {
    platform::ui::WindowMessageBoxes boxes;
    // Installs boxes as the message-box handler until scoped is destroyed.
    platform::ScopedMessageBoxHandler scoped(boxes);
    // The caption is a global setting, so it is cleared again at the end of the test.
    platform::SetMessageBoxCaption("Sample program");
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Called on the worker, but the box is shown on the interface thread while the worker
        // waits for its answer.
        answer = AfxMessageBox("Save the changes?", MB_YESNOCANCEL | MB_ICONQUESTION);
        done = true;
    });
    QString seenText, seenCaption;
    // The user presses No on the box when it shows (the user plays inside the box's own loop).
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("the worker's box")) {
            seenText = box->text();
            seenCaption = box->windowTitle();
            box->button(QMessageBox::No)->click();
        }
    });
    ASSERT_TRUE(EventsUntil("the worker's box answered", [&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(seenText, "Save the changes?");
    EXPECT_EQ(seenCaption, "Sample program");
    platform::SetMessageBoxCaption("");
}

TEST(MessageBoxes, ButtonsSpeakTheProgramsLanguage) {
    platform::ui::WindowMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    platform::SetMessageBoxButtonTexts({{IDYES, "&Ja"}, {IDNO, "&Nein"}, {IDCANCEL, "Abbrechen"}, {IDOK, ""}});
    // The destructor clears the button texts even when an assertion leaves the test early.
    struct Reset {
        ~Reset() { platform::SetMessageBoxButtonTexts({}); }
    } reset;
    std::vector<std::vector<std::string>> seen;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("each box")) {
            std::vector<std::string> texts;
            // Collects texts only for the standard buttons the box has, in Yes, No, Cancel, Ok
            // order, so the first box gives three entries.
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel,
                                                  QMessageBox::Ok})
                if (QAbstractButton* button = box->button(b)) texts.push_back(button->text().toStdString());
            seen.push_back(texts);
            // The user presses the button labelled "Nein" (or the only one).
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "&Nein" || box->buttons().size() == 1) {
                    button->click();
                    break;
                }
        }
    });
    EXPECT_EQ(MessageBox(nullptr, "Speichern?", "Probe", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Fertig.", "Probe", MB_OK), IDOK);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"&Ja", "&Nein", "Abbrechen"}));
    // IDOK was given an empty text, so the button keeps the toolkit's own label instead.
    EXPECT_EQ(seen[1].size(), 1u); // OK without a text keeps the toolkit's word
    EXPECT_FALSE(seen[1].front().empty());
    EXPECT_EQ(platform::MessageBoxButtonText(IDYES), "&Ja");
    EXPECT_EQ(platform::MessageBoxButtonText(IDOK), "");
}

// A box's owner is a window of the platform's classes, or none: the toolkit
// handle a window gives (GetSafeHwnd) or an untyped pointer does not build.
template <class Owner>
concept BoxOwner = requires(Owner owner) {
    // An owner type must work both with a string_view caption and with a string literal caption.
    MessageBox(owner, std::string_view(), std::string_view(), UINT{});
    MessageBox(owner, std::string_view(), "", UINT{});
};
using WindowHandle = decltype(std::declval<const CWnd&>().GetSafeHwnd());
static_assert(BoxOwner<const CWnd*> && BoxOwner<CWnd*> && BoxOwner<CDialog*> && BoxOwner<std::nullptr_t>);
static_assert(!BoxOwner<WindowHandle> && !BoxOwner<QWidget*> && !BoxOwner<const void*> && !BoxOwner<void*>);
static_assert(!BoxOwner<const CWnd&> && !BoxOwner<int>);
static_assert(std::is_same_v<decltype(platform::MessageBoxRequest::owner), const CWnd*>);
// The request's owner field accepts neither a window handle nor an untyped pointer, only a
// platform window.
static_assert(!std::is_assignable_v<decltype((std::declval<platform::MessageBoxRequest&>().owner)), WindowHandle> &&
              !std::is_assignable_v<decltype((std::declval<platform::MessageBoxRequest&>().owner)), const void*>);

TEST(MessageBoxes, WindowBoxBelongsToItsOwnerWindow) {
    platform::ui::WindowMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    CListener owner(RegisterWindowMessageA("WM_UI_TEST_OWNER-{2F07}"));
    std::vector<QWidget*> parents;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("each box")) {
            parents.push_back(box->parentWidget());
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(MessageBox(&owner, "Owned", "Caption", MB_OK), IDOK);
    // A null caption is accepted, and a const owner works the same way as a non-const one.
    EXPECT_EQ(MessageBox(static_cast<const CWnd*>(&owner), "Owned", nullptr, MB_OK), IDOK);
    ASSERT_EQ(parents.size(), 2u);
    // A box's parent widget is the toolkit handle its owner gives.
    EXPECT_EQ(parents[0], owner.GetSafeHwnd());
    EXPECT_EQ(parents[1], owner.GetSafeHwnd());
}

TEST(MessageBoxes, CrashNoticeIsAStopBoxWithOk) {
    platform::ui::WindowMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    const std::string text =
        "An internal error occurred:\nFennoTrelvo will be terminated!\n/opt/fenno/000005_Error.loe";
    QString seenText, seenCaption;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    int seenButtons = 0;
    testsupport::ModalUser user([&](testsupport::ModalUser& u) {
        if (auto* box = u.Await<QMessageBox>("the crash notice")) {
            seenText = box->text();
            seenCaption = box->windowTitle();
            seenIcon = box->icon();
            seenButtons = static_cast<int>(box->buttons().size());
            // Saves a picture of the box to the UI output folder so it can be looked at after the
            // run.
            box->grab().save(QString::fromStdString(testsupport::UiOutputFolder() + "/crash-notice.png"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    EXPECT_EQ(platform::ui::ShowCrashNotice("FennoTrelvo", text), IDOK);
    EXPECT_EQ(seenText.toStdString(), text);
    EXPECT_EQ(seenCaption, "FennoTrelvo");
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
    EXPECT_EQ(seenButtons, 1);
}

// With the record variable set, each window box is shown, written to the
// file whole (a backslash and a line break written out, so that one record
// stays one block) and answered with its default button.
TEST(MessageBoxes, RecordedBoxesAreWrittenAndAnswerTheirDefaultButton) {
    testsupport::TempDir dir;
    const std::string record = dir.File("boxes.txt");
    // Points the record variable at a file in the temporary folder for this test's scope.
    testsupport::ScopedEnv recorded(platform::ui::kMessageBoxRecordVariable, record.c_str());
    ASSERT_TRUE(platform::ui::MessageBoxesRecorded());
    platform::ui::WindowMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    // The button texts are the toolkit's (or a language's): only their number is compared.
    struct Case {
        UINT type;
        int answer;
        const char* icon;
        std::size_t buttons;
    };
    // MB_DEFBUTTON2 makes No the default in a Yes/No box, so it answers IDNO. Without a default
    // flag, the first button (OK or Yes) answers.
    const Case cases[] = {{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, "question", 2},
                          {MB_OK | MB_ICONSTOP, IDOK, "stop", 1},
                          {MB_YESNOCANCEL, IDYES, "none", 3}};
    std::string before;
    for (const Case& c : cases) {
        // The text holds backslashes and a line break, so the escaping in the record can be
        // checked.
        EXPECT_EQ(MessageBox(nullptr, "C:\\new\\runs\nsecond line", "Caption", c.type), c.answer) << c.icon;
        const std::string all = testsupport::TempDir::Read(record);
        // rfind with position 0 finds before only at the start, which shows the earlier records
        // are unchanged and the new one was appended.
        ASSERT_EQ(all.rfind(before, 0), 0u) << "records are appended";
        const std::string added = all.substr(before.size());
        before = all;
        const std::size_t buttons = added.find("buttons="), windows = added.find("\nwindows=");
        ASSERT_NE(buttons, std::string::npos) << added;
        ASSERT_NE(windows, std::string::npos) << added;
        // 8 is the length of "buttons=". The button texts are joined by '|', so "Yes|No" has one
        // bar and two buttons.
        const std::string texts = added.substr(buttons + 8, windows - buttons - 8);
        EXPECT_EQ(static_cast<std::size_t>(std::count(texts.begin(), texts.end(), '|')) + 1, c.buttons) << texts;
        EXPECT_EQ(added.substr(0, buttons), std::string("icon=") + c.icon + "\ncaption=Caption\n");
        // Each backslash is doubled and the line break is written as backslash n. The text
        // therefore reaches the file as C:\\new\\runs\nsecond line, and a blank line ends the
        // record.
        EXPECT_EQ(added.substr(windows), "\nwindows=\ntext=C:\\\\new\\\\runs\\nsecond line\n\n");
    }
}

TEST(MessageBoxes, ProgramStartedForACrashNoticeShowsItAndDoesNotStart) {
    // Records whether InitInstance ran; returning FALSE would end a normal start at once.
    class CNeverStarted : public CWinApp {
    public:
        CNeverStarted() : CWinApp("Notice") {}
        BOOL InitInstance() override {
            started = true;
            return FALSE;
        }
        bool started = false;
    } app;
    // The program name, the crash-notice switch, the caption and the notice text, whose second
    // line is the file name.
    char arg0[] = "FennoTrelvo", arg1[] = "--crash-notice", arg2[] = "FennoTrelvo", arg3[] = "Ended.\n000005_Error.loe";
    char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
    int argc = 4;
    ::testing::internal::CaptureStderr();
    const int code = platform::ui::RunWinApp(app, argc, argv);
    // The error text is checked below for the caption, a colon, and the text with its later lines
    // indented by two spaces.
    const std::string err = ::testing::internal::GetCapturedStderr();
    platform::ui::UseEventLoopInstanceChannel(true); // as the test session had it
    // Exit code 0 and InitInstance never called show that the notice took the place of a normal
    // start.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(app.started);
    // Offscreen nobody could answer a box: the notice goes to the standard error.
    EXPECT_NE(err.find("FennoTrelvo: Ended.\n  000005_Error.loe"), std::string::npos) << err;
}

} // namespace
