/*
 * Plays the user from a QTimer, which fires on whatever event loop runs, modal ones included; each
 * tick calls the step, which waits through Until or Await and then acts. Until follows one awaited
 * thing at a time, from when it was first seen unmet. Once the bound passes, it records a failure
 * and sets m_gaveUp, and from then on ticks only reject visible dialogs.
 */
#include "tests/support/toolkit/ModalUser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace testsupport {

ModalUser::ModalUser(Step step, std::chrono::milliseconds every, std::chrono::milliseconds bound)
    : m_step(std::move(step)), m_bound(bound), m_timer(std::make_unique<QTimer>()) {
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { Tick(); });
    m_timer->start(static_cast<int>(every.count()));
}

ModalUser::~ModalUser() {
    Stop();
    // QPointer reads null for a widget already destroyed, so no filter is removed from a deleted
    // widget.
    for (const auto& w : m_watched)
        if (w->widget) w->widget->removeEventFilter(&w->counter);
}

void ModalUser::Stop() {
    m_timer->stop();
}

std::vector<QWidget*> ModalUser::TopLevels() {
    const QWidgetList all = QApplication::topLevelWidgets();
    return {all.begin(), all.end()};
}

void ModalUser::Tick() {
    if (m_inStep) return; // a box the step opened runs its loop inside the step
    if (m_gaveUp) {
        // Whatever is still open is closed, so that every modal loop ends.
        for (QWidget* w : TopLevels())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
        return;
    }
    m_inStep = true;
    m_step(*this);
    m_inStep = false;
}

bool ModalUser::Until(const std::string& what, bool done) {
    if (done) {
        if (what == m_awaiting) m_awaiting.clear();
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (what != m_awaiting) {
        m_awaiting = what;
        m_since = now;
    }
    if (!m_gaveUp && now - m_since > m_bound) {
        m_gaveUp = true;
        ADD_FAILURE() << WaitedInVain(what, m_bound);
    }
    return false;
}

bool ModalUser::Painted(QWidget* widget) {
    if (!widget) return false;
    for (const auto& w : m_watched)
        if (w->widget == widget) return w->counter.paints > 0;
    auto& w = m_watched.emplace_back(std::make_unique<Watched>());
    w->widget = widget;
    widget->installEventFilter(&w->counter);
    widget->update();
    return false;
}

} // namespace testsupport
