/*
 * Routes message boxes through one process-wide handler, or through a built-in one that writes the
 * box to stderr and answers its default button. ShowMessageBox counts the box and fills an empty
 * caption from the set default. It then holds the handler lock shared while the handler shows the
 * box, so SetMessageBoxHandler waits for boxes in progress. The surround functions and the open
 * count wrap each Show call. The caption and button texts share one mutex, while the counters and
 * surround pointers are atomics.
 */
#include "platform/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <shared_mutex>

namespace platform {

namespace {

// Writes the box to stderr and answers its default button.
class StderrMessageBoxes : public IMessageBoxHandler {
public:
    int Show(const MessageBoxRequest& box) override {
        // The answer is picked first so the written text can name it.
        const int answer = DefaultMessageBoxAnswer(box.type);
        std::fputs(StderrMessageBoxText(box, answer).c_str(), stderr);
        return answer;
    }
};

// The program's own name, for boxes without a caption.
std::string ProgramName() {
    // A null program_invocation_short_name gives an empty name, which becomes "program".
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    return name.empty() ? std::string("program") : name;
}

struct BoxState {
    // Shared while boxes are shown (several threads may show at once),
    // exclusive while the handler is changed.
    std::shared_mutex handlerMutex;
    IMessageBoxHandler* handler = nullptr;
    std::mutex captionMutex;
    std::string caption;
    std::map<int, std::string> buttonTexts; // under captionMutex
};

BoxState& State() {
    // A function-local static is built on first use, safely across threads and whatever the order
    // of static initialization.
    static BoxState state;
    return state;
}

StderrMessageBoxes& StderrHandler() {
    static StderrMessageBoxes handler;
    return handler;
}

std::string DefaultCaption() {
    BoxState& s = State();
    std::lock_guard<std::mutex> lock(s.captionMutex);
    return s.caption;
}

} // namespace

std::string MessageBoxAnswerWord(int answer) {
    switch (answer) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

std::string StderrMessageBoxText(const MessageBoxRequest& box, int answer) {
    const std::string caption = box.caption.empty() ? ProgramName() : box.caption;
    // Every line of the text under the caption; the continuation lines indented
    // alike, empty lines left out.
    std::string out = caption + ":";
    // Example: caption "X" and text "a\n  b\n\nc" give "X: a\n  b\n  c\n"; an empty text gives
    // "X:\n".
    std::size_t start = 0;
    bool first = true;
    // Using <= gives a text ending in '\n' one more, empty pass, which is dropped.
    while (start <= box.text.size()) {
        std::size_t end = box.text.find('\n', start);
        if (end == std::string::npos) end = box.text.size();
        std::string line = box.text.substr(start, end - start);
        // An all-blank line has no non-blank, so npos is clamped to the size, the whole line is
        // erased and it is left out.
        if (!first) line.erase(0, std::min(line.size(), line.find_first_not_of(" \t")));
        if (!line.empty())
            out += (first ? " " : "  ") + line + "\n";
        else if (first)
            out += "\n";
        first = false;
        start = end + 1;
    }
    // A question tells which answer it was given; a box with OK alone only informs.
    if (MessageBoxButtons(box.type).size() > 1)
        out += caption + ": answered " + MessageBoxAnswerWord(answer) + "\n";
    return out;
}

void SetMessageBoxHandler(IMessageBoxHandler* handler) {
    BoxState& s = State();
    std::unique_lock<std::shared_mutex> lock(s.handlerMutex);
    s.handler = handler;
}

void SetMessageBoxCaption(std::string caption) {
    BoxState& s = State();
    std::lock_guard<std::mutex> lock(s.captionMutex);
    s.caption = std::move(caption);
}

void SetMessageBoxButtonTexts(const std::vector<std::pair<int, std::string>>& texts) {
    BoxState& s = State();
    std::lock_guard<std::mutex> lock(s.captionMutex);
    // Cleared first, so a call replaces all earlier texts; empty texts are not stored and read
    // back as empty.
    s.buttonTexts.clear();
    for (const auto& [id, text] : texts)
        if (!text.empty()) s.buttonTexts[id] = text;
}

std::string MessageBoxButtonText(int id) {
    BoxState& s = State();
    std::lock_guard<std::mutex> lock(s.captionMutex);
    auto it = s.buttonTexts.find(id);
    return it == s.buttonTexts.end() ? std::string() : it->second;
}

std::vector<int> MessageBoxButtons(UINT type) {
    // Only the low four bits choose the buttons; icon, default-button and modality bits are
    // ignored.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int DefaultMessageBoxAnswer(UINT type) {
    std::vector<int> buttons = MessageBoxButtons(type);
    // MB_YESNOCANCEL|MB_DEFBUTTON2 (0x103) gives index 1, IDNO. MB_YESNO|MB_DEFBUTTON3 gives index
    // 2, past the end, so IDYES.
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

namespace {
std::atomic<unsigned> g_boxesShown{0};
std::atomic<unsigned> g_boxesOpen{0};
} // namespace

unsigned MessageBoxesShown() {
    return g_boxesShown.load();
}

unsigned MessageBoxesOpen() {
    return g_boxesOpen.load();
}

namespace {
std::atomic<void (*)()> g_beforeBox{nullptr}, g_afterBox{nullptr};
} // namespace

void SetMessageBoxSurround(void (*before)(), void (*after)()) {
    g_beforeBox = before;
    g_afterBox = after;
}

int ShowMessageBox(MessageBoxRequest box) {
    // Counted before the handler is chosen, so every call is counted.
    ++g_boxesShown;
    if (box.caption.empty()) box.caption = DefaultCaption();
    BoxState& s = State();
    // Held until Show returns, so a handler change waits until this box is answered.
    std::shared_lock<std::shared_mutex> lock(s.handlerMutex);
    IMessageBoxHandler& handler = s.handler ? *s.handler : StderrHandler();
    struct Surround {
        // Loaded when surround is built, before "before" runs, so the box calls the after function
        // that was set when it began.
        void (*after)() = g_afterBox.load();
        Surround() {
            ++g_boxesOpen;
            if (void (*before)() = g_beforeBox.load()) before();
        }
        // The destructor runs when Show returns or throws, so after() and the decrement happen
        // either way.
        ~Surround() {
            if (after) after();
            --g_boxesOpen;
        }
    } surround;
    return handler.Show(box);
}

void ScriptedMessageBoxes::Answer(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Answers are taken in the order given, one per box.
    m_answers.push_back(id);
}

std::vector<ScriptedMessageBoxes::Box> ScriptedMessageBoxes::Boxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& box) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every box is recorded, including those answered by default.
    m_boxes.push_back({box.text, box.caption, box.type});
    if (m_answers.empty()) return DefaultMessageBoxAnswer(box.type);
    int id = m_answers.front();
    m_answers.pop_front();
    return id;
}

} // namespace platform

int AfxMessageBox(std::string_view text, UINT type, UINT helpId) {
    platform::MessageBoxRequest box;
    box.text = std::string(text);
    box.type = type;
    box.helpId = helpId;
    return platform::ShowMessageBox(std::move(box));
}

int MessageBox(const CWnd* owner, std::string_view text, std::string_view caption, UINT type) {
    platform::MessageBoxRequest box;
    box.owner = owner;
    box.text = std::string(text);
    // An empty caption here is replaced by the default caption in ShowMessageBox.
    box.caption = std::string(caption);
    box.type = type;
    return platform::ShowMessageBox(std::move(box));
}

int MessageBox(const CWnd* owner, std::string_view text, const char* caption, UINT type) {
    // A null caption becomes empty and so gets the default caption.
    return MessageBox(owner, text, std::string_view(caption ? caption : ""), type);
}
