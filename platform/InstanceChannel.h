#pragma once
// Finding a running copy of a program (the instance messages). The running
// copy listens on a per-user local socket named after the message name (and
// the scope its one-copy rule has, when it gives one), in the user's runtime
// folder (see NamedLock.h); a sender connects, names the message and waits at
// most its time-out for the answer. The running copy answers with its id for
// the message and then tells its owner, who brings its window forward.
//
// The socket keeps a queue of waiting senders as long as the system allows;
// a sender that finds even that full waits for a place within its time-out
// (a burst of starts, or a running copy that is briefly stopped).
//
// Message ids are given out per process here (RegisteredMessages.h), so the
// sender gets the answer in its own numbering: the id the name has in the
// sending process when the running copy recognised the message, else 0.
// Only processes of the same user are answered or believed.
//
// A message may carry items (a second start hands its run files over this
// way): texts of any bytes, encoded on the request line so that none is cut
// or changed. A listener that takes no items refuses a message carrying some.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// The socket's path for a message name: a safe file name (the name in upper
// case, characters outside [A-Za-z0-9._-{}] made '_', and a hash of it) in
// UserRuntimeFolder(). Empty when there is no runtime folder. A scope (the
// name of a program's one-copy rule, which may hold more than the user, such
// as a domain) gives a socket of its own, apart from every other scope's: a
// hash of its exact bytes joins the name. Without a scope the path is the
// message name's alone.
std::string InstanceChannelPath(std::string_view messageName, std::string_view scope = {});

// Whether a listener holds the socket of the name and scope now (one whose
// queue is full counts). A program that is starting may hold its one-copy
// rule before it listens: a sender can tell that from a copy that takes no
// message.
bool InstanceChannelListening(std::string_view messageName, std::string_view scope = {});

// How many senders a listening socket may keep waiting: the system's limit
// (/proc/sys/net/core/somaxconn, else SOMAXCONN).
int InstanceListenQueueLength();

class InstanceChannelServer;

class InstanceListener {
public:
    InstanceListener();
    ~InstanceListener(); // stops listening
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Starts answering messageName with messageId on a thread of its own, or
    // on the event loop when the installed factory gives a driver. onMessage
    // (may be empty) runs on that thread (or loop) after each answer; the
    // window layer posts it to its own thread. False when the socket cannot
    // be made or another live listener already has the name. A socket left
    // behind by a copy that ended is replaced. With a scope the listener is
    // found only by senders that give the same scope.
    bool Start(std::string_view messageName, UINT messageId, std::function<void()> onMessage,
               std::string_view scope = {});
    // The same for a listener that takes the items a message carries: onItems
    // gets them (none for a message without items).
    bool StartTakingItems(std::string_view messageName, UINT messageId,
                          std::function<void(std::vector<std::string>)> onItems, std::string_view scope = {});
    // Stops the thread and removes the socket. Harmless when not listening.
    void Stop();
    bool IsListening() const;

private:
    bool StartServer(std::unique_ptr<InstanceChannelServer> server, std::string_view messageName,
                     std::string_view scope);

    struct State;
    std::unique_ptr<State> m_state;
};

// Sends the instance message to the running copy listening for it and waits
// at most timeoutMs for its answer: RegisterWindowMessageA(messageName) of
// this process when the copy recognised the message; 0 when no copy listens,
// none answered in time, or the answer was not a recognition. A copy whose
// queue is full is waited for, within the time-out, until it takes the sender.
UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs);
// The message with items: recognised (nonzero) only by a copy that took them.
// 0 without sending when the request would pass kMaxInstanceRequestBytes.
// A scope reaches only the listener started with the same scope.
UINT SendInstanceMessage(std::string_view messageName, DWORD timeoutMs, const std::vector<std::string>& items,
                         std::string_view scope = {});

// --- The listening side as one state machine. The server accepts senders on
// the socket, reads each one's request line, answers it and then tells its
// owner. It never blocks and has no thread: a driver watches the descriptors
// the server names and calls it back. InstanceListener drives it from a
// thread of its own, or, when a driver factory is installed (the window layer
// installs one), from the program's event loop.
//
// A sender that is not this user is let go at once; one that has not ended
// its request line within kInstanceRequestWaitMs is let go without an answer.
// A request is whole at its line end only: it is answered "OK <id>" when it
// names the server's message, else "NO". One whose sender's stream ends
// before its line end is answered "NO" and nothing of it is taken (its sender
// may have been stopped halfway, and a cut item may name another file).
// At most kMaxInstanceSenders senders are held at a time; the others wait in
// the socket's queue until one is let go.
// The request line: "FENNOINST1 <name>", then for each item a tab and the
// item with every byte up to the blank, DEL and '%' written "%XX".
class InstanceChannelServer;

class IInstanceChannelDriver {
public:
    virtual ~IInstanceChannelDriver() = default;
    // Calls server.Readable(fd) whenever fd can be read, until Unwatch(fd),
    // which comes before fd is closed.
    virtual void Watch(int fd) = 0;
    virtual void Unwatch(int fd) = 0;
    // The time of the server's next Expire changed (server.MsUntilExpire()).
    virtual void DeadlineChanged() = 0;
};

constexpr int kInstanceRequestWaitMs = 500;                 // how long a connected sender may take to ask
constexpr std::size_t kMaxInstanceRequestBytes = 64 * 1024; // the longest request line taken
constexpr std::size_t kMaxInstanceSenders = 64; // senders held at a time; the rest wait in the queue

// The request line (without its line end) for name and items, and back: false
// for a line that is no request (another tag, a name that cannot be sent, an
// item's encoding broken).
std::string EncodeInstanceRequest(std::string_view name, const std::vector<std::string>& items);
bool DecodeInstanceRequest(std::string_view line, std::string& name, std::vector<std::string>& items);

class InstanceChannelServer {
public:
    // Answers name with id; onMessage (may be empty) runs after each answer to a recognised request.
    InstanceChannelServer(std::string name, UINT id, std::function<void()> onMessage);
    // A server that takes items: onItems gets those of each recognised request.
    InstanceChannelServer(std::string name, UINT id, std::function<void(std::vector<std::string>)> onItems);
    ~InstanceChannelServer(); // Close()
    InstanceChannelServer(const InstanceChannelServer&) = delete;
    InstanceChannelServer& operator=(const InstanceChannelServer&) = delete;

    // Listens on path, the file for this user only, and has the driver watch
    // it. A socket left by a copy that ended is replaced; a live one, or a
    // file that is no socket, is left alone: false then, as on any failure.
    bool Open(const std::string& path, IInstanceChannelDriver& driver);
    // Lets every sender go and closes the socket; its file is removed while
    // it is still the one made here. Harmless when not open.
    void Close();
    // A watched descriptor can be read: waiting senders are accepted, or a
    // sender's request is read and, once whole, answered. The message call
    // comes last and may close or destroy this server.
    void Readable(int fd);
    // Lets go the senders whose time to ask is up (and takes senders again
    // after the system ran short of descriptors). A sender whose whole
    // request came in its time, while the server was held up, is answered
    // instead; those answered here are told in one message call, with the
    // items of them all. The call comes last and may close or destroy this server.
    void Expire();
    // Milliseconds until Expire is next due; -1 when nothing is due.
    int MsUntilExpire() const;

private:
    struct Sender {
        std::string line;     // the request so far, without its line end
        bool tooLong = false; // the line passed its limit: it is refused once it ends
        std::chrono::steady_clock::time_point deadline;
    };
    void Accept();
    void Drop(int fd);
    // Reads what a sender has sent so far into its line.
    enum class RequestRead {
        kMore,   // its line has not ended yet
        kWhole,  // its line ended
        kCut,    // its stream ended before its line end
        kFailed, // its socket failed
    };
    RequestRead ReadRequest(int fd, Sender& sender);
    // Answers a sender whose request is read (whole or cut) and lets it go:
    // true, with its items, when it was recognised and told so.
    bool Answer(int fd, bool whole, std::vector<std::string>& items);
    // The listening socket is watched only while senders can be taken.
    void PauseAccepting();
    void ResumeAccepting();

    std::string m_name;
    UINT m_id = 0;
    std::function<void(std::vector<std::string>)> m_onMessage;
    bool m_takesItems = false;
    IInstanceChannelDriver* m_driver = nullptr;
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_dev = 0, m_ino = 0; // the socket file made at m_path
    std::map<int, Sender> m_senders;
    bool m_accepting = false; // the listening socket is watched
    // Set while accepting waits for descriptors the system ran short of.
    std::chrono::steady_clock::time_point m_acceptAgainAt{};
    bool m_acceptWaitsForTime = false;
};

// A program with a window event loop installs a factory; InstanceListener::Start
// then asks it for the driver of its server. A factory that gives null (for
// example when called off the interface thread) leaves the listener on a
// thread of its own.
using InstanceListenerFactory = std::unique_ptr<IInstanceChannelDriver> (*)(InstanceChannelServer& server);
void SetInstanceListenerFactory(InstanceListenerFactory factory);

} // namespace platform
