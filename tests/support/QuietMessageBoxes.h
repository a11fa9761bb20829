#pragma once
// For a test's life, every message box is answered with its default button
// instead of being shown; the boxes asked for are kept.
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

class QuietMessageBoxes {
public:
    QuietMessageBoxes() : m_scope(m_boxes) {}
    std::vector<platform::ScriptedMessageBoxes::Box> Boxes() const { return m_boxes.Boxes(); }

private:
    platform::ScriptedMessageBoxes m_boxes;
    platform::ScopedMessageBoxHandler m_scope;
};

} // namespace testsupport
