/*
 * Tests the message-box layer: the default answer a box type gives, the scripted handler that
 * queues answers and records each box, the stderr form a box takes when no handler is installed,
 * and the handler swap. Once ScriptedMessageBoxes is installed, AfxMessageBox and MessageBox reach
 * it, and an empty answer queue falls back to the type's default button. The caption set by
 * SetMessageBoxCaption fills in boxes that have none of their own.
 */
#include "platform/MessageBox.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ScriptedMessageBoxes;

// Each case pairs a type with the answer its box gives when nobody chooses. MB_DEFBUTTONn picks
// the nth button of the type's group, a number past the last button falls back to the first, and
// icon and modality bits change nothing.
TEST(MessageBox, DefaultButtonOfEachType) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // no third button: the first
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_SYSTEMMODAL, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2 | MB_ICONSTOP, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_TASKMODAL, IDIGNORE},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {0x7, IDOK}, // a type the suite never uses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(platform::DefaultMessageBoxAnswer(c.type), c.answer);
    }
    EXPECT_EQ(platform::MessageBoxButtons(MB_YESNOCANCEL | MB_ICONQUESTION),
              (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

TEST(MessageBox, ScriptedBoxesRecordAndAnswer) {
    ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler use(boxes);
    platform::SetMessageBoxCaption("FennoTrelvo");
    // Answers are used in the order they were queued: the first box gets IDYES and the second
    // IDCANCEL. Every later box gets its type's default.
    boxes.Answer(IDYES);
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Do you confirm to EXIT ??", MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Text", "Own caption", MB_OKCANCEL), IDCANCEL);
    // Queue empty: the default button.
    EXPECT_EQ(MessageBox(nullptr, "Leave?", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The one-argument AfxMessageBox shows an MB_OK box (seen[3].type checks this), so its answer
    // is IDOK.
    EXPECT_EQ(AfxMessageBox(std::string("ANOTHER PROGRAM UTILIZES USB")), IDOK);
    // Clears the program caption so that it does not carry into the stderr test, which expects the
    // program's own name for boxes without a caption.
    platform::SetMessageBoxCaption("");

    std::vector<ScriptedMessageBoxes::Box> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, "Do you confirm to EXIT ??");
    EXPECT_EQ(seen[0].caption, "FennoTrelvo");
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_DEFBUTTON2 | MB_SYSTEMMODAL);
    EXPECT_EQ(seen[1].caption, "Own caption");
    EXPECT_EQ(seen[2].caption, "FennoTrelvo"); // no caption: the program's title
    EXPECT_EQ(seen[3].type, MB_OK);
}

// Without windows a box is written as a person reads it: the caption (the
// program's name when there is none) and the text, then the answer as a word
// when the box asked a question; a box with OK alone gets no answer line.
TEST(MessageBox, WithoutHandlerTheBoxGoesToStderrAsAPersonReadsIt) {
    // This is the GNU global holding the running executable's short name; boxes without a caption
    // are expected to start with it.
    const std::string program = program_invocation_short_name;
    struct Case {
        std::string caption, text;
        UINT type;
        std::string written;
    } cases[] = {
        {"", "Sorry, another Qir-application is running.", MB_YESNO | MB_DEFBUTTON2,
         program + ": Sorry, another Qir-application is running.\n" + program + ": answered No\n"},
        {"Download", "The file exists.\n Rename it?", MB_YESNO | MB_ICONINFORMATION,
         "Download: The file exists.\n  Rename it?\nDownload: answered Yes\n"},
        {"", "TIME  OUT  ERROR\n\nPlease:\nunplug", MB_ICONERROR,
         program + ": TIME  OUT  ERROR\n  Please:\n  unplug\n"},
        {"Drevix", "Retry?", MB_RETRYCANCEL | MB_DEFBUTTON2, "Drevix: Retry?\nDrevix: answered Cancel\n"},
        {"", "", MB_OK, program + ":\n"},
    };
    // The cases show the layout. Lines after the first are indented and blank lines are dropped. A
    // box with only MB_ICONERROR has no button bits, so it counts as OK alone and writes no answer
    // line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        const int answer = MessageBox(nullptr, c.text, c.caption, c.type);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, platform::DefaultMessageBoxAnswer(c.type));
        EXPECT_EQ(err, c.written);
    }
    EXPECT_EQ(platform::MessageBoxAnswerWord(IDIGNORE), "Ignore");
    EXPECT_EQ(platform::MessageBoxAnswerWord(42), "?");
}

TEST(MessageBox, BoxesFromManyThreads) {
    ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler use(boxes);
    constexpr int kThreads = 8, kEach = 25;
    // Queues 200 answers that alternate IDNO and IDYES, so exactly 100 are IDYES. The count below
    // holds only if each answer is taken by exactly one box while the threads race.
    for (int i = 0; i < kThreads * kEach; ++i)
        boxes.Answer(i % 2 ? IDYES : IDNO);
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                if (AfxMessageBox("box " + std::to_string(t), MB_YESNO) == IDYES) ++yes;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(boxes.Boxes().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(yes.load(), kThreads * kEach / 2); // every scripted answer used exactly once
}

// A handler is not removed while one of its boxes is still open.
TEST(MessageBox, HandlerOutlivesItsOpenBoxes) {
    struct Blocking : platform::IMessageBoxHandler {
        std::promise<void> entered;
        std::shared_future<void> release;
        // Signals that Show was entered, then blocks until release is set. The wait is bounded so
        // a failing test cannot hang.
        int Show(const platform::MessageBoxRequest&) override {
            entered.set_value();
            // Held until the test releases it (or, should it not, past the wait's bound).
            release.wait_for(testsupport::kWaitBound);
            return IDRETRY;
        }
    } handler;
    std::promise<void> release;
    handler.release = release.get_future().share();
    platform::SetMessageBoxHandler(&handler);
    std::future<int> shown =
        std::async(std::launch::async, [] { return AfxMessageBox("busy", MB_RETRYCANCEL); });
    ASSERT_EQ(handler.entered.get_future().wait_for(testsupport::kWaitBound), std::future_status::ready)
        << "the box's handler entered";
    std::atomic<bool> swapped{false};
    // The swap runs on its own thread because SetMessageBoxHandler is expected to block while this
    // handler's Show is still running.
    std::thread swapper([&] {
        platform::SetMessageBoxHandler(nullptr);
        swapped = true;
    });
    // The 100 ms pause gives the swapper time to return if it did not wait. Releasing the box must
    // then let the swap finish, and the box still returns IDRETRY from the old handler.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(swapped.load());
    release.set_value();
    swapper.join();
    EXPECT_TRUE(swapped.load());
    EXPECT_EQ(shown.get(), IDRETRY);
}

} // namespace
