#pragma once
// The user, played while a modal box or dialog runs its own event loop (a
// message box, a dialog's DoModal, a wait that keeps the windows alive), in
// the manner of QtTest's QTRY_VERIFY_WITH_TIMEOUT and QSignalSpy::wait: every
// few milliseconds the step looks at the screen and acts. What the step waits
// for it says through Await (a window of a kind) or Until (anything else);
// each such wait has the suite's deadline (kWaitBound), and once one is over
// the test fails with the one form of WaitedInVain ("waited 120 s for <what>,
// in vain") and the user gives up: the step runs no more, and every box and
// modal dialog is rejected as it comes, so that the modal loop ends and the
// test goes on to its checks. Part of fenno_test_support_ui.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/WaitFor.h"
#include "tests/support/toolkit/ToolkitWidgets.h"

class QTimer;

namespace testsupport {

class ModalUser {
public:
    using Step = std::function<void(ModalUser&)>;
    // Starts playing: step runs from the event loop every `every`; a wait
    // fails once bound is over (the suite's, but for the helper's own test).
    explicit ModalUser(Step step, std::chrono::milliseconds every = std::chrono::milliseconds(20),
                       std::chrono::milliseconds bound = kWaitBound);
    ~ModalUser();
    ModalUser(const ModalUser&) = delete;
    ModalUser& operator=(const ModalUser&) = delete;

    // The user is done: the step runs no more.
    void Stop();
    // The deadline of a wait passed (the test has failed saying what it waited for).
    bool GaveUp() const { return m_gaveUp; }

    // The visible top-level window of kind W that match accepts (the last in
    // the toolkit's order), or null; Await waits for it, naming it what.
    template <class W> W* Find(const std::function<bool(W*)>& match = {}) const {
        W* found = nullptr;
        for (QWidget* w : TopLevels())
            if (auto* kind = qobject_cast<W*>(w); kind && kind->isVisible() && (!match || match(kind)))
                found = kind;
        return found;
    }
    template <class W> W* Await(const std::string& what, const std::function<bool(W*)>& match = {}) {
        W* found = Find<W>(match);
        Until(what, found != nullptr);
        return found;
    }
    // Gives done back; while it is false, what is awaited: the deadline runs
    // from the first look at it (another wait, or this one met, starts anew).
    bool Until(const std::string& what, bool done);
    // Whether the widget has painted since the user first asked: at the
    // first ask it is asked to paint again, so that a paint that came before
    // the user looked is not waited for in vain.
    bool Painted(QWidget* widget);

private:
    static std::vector<QWidget*> TopLevels();
    void Tick();

    Step m_step;
    std::chrono::milliseconds m_bound;
    std::unique_ptr<QTimer> m_timer;
    bool m_gaveUp = false;
    bool m_inStep = false;
    std::string m_awaiting;
    std::chrono::steady_clock::time_point m_since;
    struct Watched {
        QPointer<QWidget> widget;
        PaintCounter counter;
    };
    std::vector<std::unique_ptr<Watched>> m_watched;
};

} // namespace testsupport
