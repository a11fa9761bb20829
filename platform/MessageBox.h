#pragma once
// Message-box seam. Every box of the suite goes through one process-wide
// handler: the user-interface layer installs a window-backed one, tests install
// ScriptedMessageBoxes, and until then boxes are written to stderr as a person
// reads them and answered with their default button. Callable from any thread.
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

// The owner of a box is a window of the platform's window classes (or none):
// a toolkit handle or any other pointer does not convert to it.
class CWnd;

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement.
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace platform {

struct MessageBoxRequest {
    const CWnd* owner = nullptr; // the owner window, or none
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    UINT helpId = 0;
};

class IMessageBoxHandler {
public:
    virtual ~IMessageBoxHandler() = default;
    // Shows the box and gives the id of the button chosen.
    virtual int Show(const MessageBoxRequest& box) = 0;
};

// Installs a handler (not owned); nullptr restores the stderr handler. Waits
// until boxes being shown by the previous handler have been answered.
void SetMessageBoxHandler(IMessageBoxHandler* handler);
// The caption of boxes shown without one (the program's title).
void SetMessageBoxCaption(std::string caption);

class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(IMessageBoxHandler& handler) { SetMessageBoxHandler(&handler); }
    ~ScopedMessageBoxHandler() { SetMessageBoxHandler(nullptr); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;
};

// The button texts in the program's language, by answer (IDOK, IDCANCEL,
// IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE); they replace the earlier ones, and
// a button without a text keeps the toolkit's word. MessageBoxButtonText
// gives the text set for an answer, or an empty text.
void SetMessageBoxButtonTexts(const std::vector<std::pair<int, std::string>>& texts);
std::string MessageBoxButtonText(int id);

// The buttons of a box type, in order (an unknown type has OK only).
std::vector<int> MessageBoxButtons(UINT type);
// The answer of the box's default button (MB_DEFBUTTONn; the first when there is no such button).
int DefaultMessageBoxAnswer(UINT type);
// Shows a box through the installed handler.
int ShowMessageBox(MessageBoxRequest box);
// What is done around every box, whatever handler shows it: before runs
// before the box is shown, after once it is answered (the window layer takes
// its wait cursor away meanwhile, so that no box is answered under it). Set
// by that layer; null functions do nothing.
void SetMessageBoxSurround(void (*before)(), void (*after)());
// How many boxes were shown so far in the process: a caller that tells a
// fault in a general box asks whether a step told it already.
unsigned MessageBoxesShown();
// How many boxes are showing now (a box's own event loop may run other work:
// work that would show a box of its own waits until none is showing).
unsigned MessageBoxesOpen();
// The answer as the box's button names it ("Yes", "OK" ...).
std::string MessageBoxAnswerWord(int answer);
// A box as a program without windows writes it: "<caption>: <text>" (the
// program's name when the box has no caption, continuation lines indented),
// then "<caption>: answered <word>" when the box asks a question.
std::string StderrMessageBoxText(const MessageBoxRequest& box, int answer);

// A fake for tests: records every box and answers from a queue; with the queue
// empty it answers the default button.
class ScriptedMessageBoxes : public IMessageBoxHandler {
public:
    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    void Answer(int id);
    std::vector<Box> Boxes() const;
    int Show(const MessageBoxRequest& box) override;

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::deque<int> m_answers;
};

} // namespace platform

// The program's box: the caption is the program's title.
int AfxMessageBox(std::string_view text, UINT type = MB_OK, UINT helpId = 0);
// A box with its own caption (an empty caption gives the program's title).
int MessageBox(const CWnd* owner, std::string_view text, std::string_view caption, UINT type = MB_OK);
// The same with a C caption, which may be null.
int MessageBox(const CWnd* owner, std::string_view text, const char* caption, UINT type = MB_OK);
