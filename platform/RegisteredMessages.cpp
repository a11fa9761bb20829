/*
 * Gives each distinct message name an id of its own, starting at 0xC000, and can map an id back to
 * the name it was given for. Both directions share one mutex-guarded table, kept by the single
 * static instance that RegisteredMessages returns.
 */
#include "platform/RegisteredMessages.h"

#include "platform/Text.h"

namespace platform {

UINT RegisteredMessageTable::Register(std::string_view name) {
    if (name.empty()) return 0;
    std::string key = ToUpperAscii(name);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_ids.find(key); it != m_ids.end()) return it->second;
    // Allows at most kLastId - kFirstId + 1 (0x4000) names. While 0x3FFF names are held, the next
    // name gets 0xFFFF. After that, every new name gets 0.
    if (m_names.size() > kLastId - kFirstId) return 0;
    UINT id = kFirstId + static_cast<UINT>(m_names.size());
    m_names.emplace_back(name);
    m_ids.emplace(std::move(key), id);
    return id;
}

std::string RegisteredMessageTable::NameOf(UINT id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first test rules out ids below kFirstId, so the unsigned subtraction after it cannot
    // wrap.
    if (id < kFirstId || id - kFirstId >= m_names.size()) return {};
    return m_names[id - kFirstId];
}

RegisteredMessageTable& RegisteredMessages() {
    static RegisteredMessageTable table;
    return table;
}

std::string RegisteredMessageName(UINT id) {
    return RegisteredMessages().NameOf(id);
}

} // namespace platform

UINT RegisterWindowMessageA(const char* name) {
    return name ? platform::RegisteredMessages().Register(name) : 0;
}
