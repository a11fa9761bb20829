#pragma once
// Text between the suite (UTF-8 std::string) and the toolkit (QString); for
// the window half's own sources only (includes Qt).
#include <QString>
#include <string>
#include <string_view>

namespace platform::ui {

inline QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQ(const QString& s) {
    return s.toUtf8().toStdString();
}

} // namespace platform::ui
