#pragma once
// Finding a running copy of a program (the instance messages). The running
// copy listens on a per-user local socket named after the message name, in
// the user's runtime folder (see NamedLock.h); a sender connects, names the
// message and waits at most its time-out for the answer. The running copy
// answers with its id for the message and then tells its owner, who brings
// its window forward.
//
// Message ids are given out per process here (RegisteredMessages.h), so the
// sender gets the answer in its own numbering: the id the name has in the
// sending process when the running copy recognised the message, else 0.
// Only processes of the same user are answered or believed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// The socket's path for a message name: a safe file name (the name in upper
// case, characters outside [A-Za-z0-9._-{}] made '_', and a hash of it) in
// UserRuntimeFolder(). Empty when there is no runtime folder.
std::string InstanceChannelPath(std::string_view messageName);

class InstanceListener {
public:
    InstanceListener();
    ~InstanceListener(); // stops listening
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Starts answering messageName with messageId on a thread of its own.
    // onMessage (may be empty) runs on that thread after each answer; the
    // window layer posts it to its own thread. False when the socket cannot
    // be made or another live listener already has the name. A socket left
    // behind by a copy that ended is replaced.
    bool Start(std::string_view messageName, UINT messageId, std::function<void()> onMessage);
    // Stops the thread and removes the socket. Harmless when not listening.
    void Stop();
    bool IsListening() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Sends the instance message to the running copy listening for it and waits
// at most timeoutMs for its answer: RegisterWindowMessageA(messageName) of
// this process when the copy recognised the message; 0 when no copy listens,
// none answered in time, or the answer was not a recognition.
UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs);

} // namespace platform
