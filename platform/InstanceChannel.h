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
#include <cstdint>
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

// --- The listener on an event loop. A program with a window event loop
// installs a factory (the window layer does); InstanceListener::Start then
// asks it for a backend that answers on that loop instead of a thread. A
// factory that gives null (for example when called off the interface thread)
// leaves the listener on its own thread.
class IInstanceListenerBackend {
public:
    virtual ~IInstanceListenerBackend() = default;
    // Listens on path, answering name with id; false when it cannot (another
    // live listener, no socket). A socket left by a copy that ended is replaced.
    virtual bool Start(const std::string& name, const std::string& path, UINT id,
                       std::function<void()> onMessage) = 0;
    virtual void Stop() = 0;
};
using InstanceListenerFactory = std::unique_ptr<IInstanceListenerBackend> (*)();
void SetInstanceListenerFactory(InstanceListenerFactory factory);

// The pieces of the protocol the backends share.
constexpr int kInstanceRequestWaitMs = 500; // how long a connected sender may take to ask
constexpr std::size_t kInstanceMaxLineBytes = 300;
// The name asked for by a request line (without its line end); false for anything else.
bool ParseInstanceRequest(const std::string& line, std::string& name);
// The answer line (with its line end) to a request for name.
std::string InstanceAnswer(const std::string& asked, const std::string& name, UINT id, bool* known);
// True when the peer of a connected socket is this user.
bool InstancePeerIsSameUser(int fd);

// A listening socket as the listeners make it: the descriptor, and the file
// made at the path (removed only while it is still that one).
struct InstanceSocket {
    int fd = -1;
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
};
// Binds and listens on path, the file for this user only. A socket left by a
// copy that ended is replaced; a live one, or a file that is no socket, is
// left alone: fd is -1 then, as on any failure. nonBlocking: accepting
// returns at once when no sender waits.
InstanceSocket OpenInstanceSocket(const std::string& path, bool nonBlocking);
// Closes the socket and removes its file while that is still the one made.
void CloseInstanceSocket(InstanceSocket& socket, const std::string& path);

} // namespace platform
