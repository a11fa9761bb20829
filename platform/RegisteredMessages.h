#pragma once
// Registered window messages: a process-wide table that gives each message
// name an id from 0xC000 upward. The same name (compared without regard to
// ASCII case) always gives the same id; an empty or null name gives 0.
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

class RegisteredMessageTable {
public:
    static constexpr UINT kFirstId = 0xC000;
    static constexpr UINT kLastId = 0xFFFF;

    // The id of the name, registering it on first use; 0 for an empty name or
    // when all ids are taken. Thread-safe.
    UINT Register(std::string_view name);
    // The name as first registered, or an empty text for an id not given out.
    std::string NameOf(UINT id) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, UINT> m_ids; // upper-case name -> id
    std::vector<std::string> m_names;            // index id - kFirstId
};

// The process's table.
RegisteredMessageTable& RegisteredMessages();
// For diagnostics: the name of a registered message id, or an empty text.
std::string RegisteredMessageName(UINT id);

} // namespace platform

UINT RegisterWindowMessageA(const char* name);
inline UINT RegisterWindowMessage(const char* name) {
    return RegisterWindowMessageA(name);
}
