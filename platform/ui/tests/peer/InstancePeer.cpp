// The other process of the instance-channel test. "listen <name> <id>" starts
// the toolkit, listens on the event loop, prints "READY", and on the first
// recognised message checks it runs on the interface thread, prints "RAISED"
// and ends (0; 3 when the message arrived on another thread; 2 on failure).
// "send <name> <ms>" sends the message once and prints the answer.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/InstanceChannel.h"
#include "platform/RegisteredMessages.h"
#include "platform/ui/frames/WinApp.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    const std::string name = argv[2];
    if (mode == "send") {
        UINT r = platform::SendInstanceMessage(name, static_cast<DWORD>(std::atoi(argv[3])));
        std::printf("%u\n", r);
        return r ? 0 : 1;
    }
    if (mode != "listen") return 2;
    platform::ui::UiSession session(argc, argv);
    platform::InstanceListener listener;
    int code = 2;
    const UINT id = RegisterWindowMessageA(name.c_str());
    if (!listener.Start(name, id, [&] {
            code = QThread::currentThread() == qApp->thread() ? 0 : 3;
            std::printf("RAISED\n");
            std::fflush(stdout);
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        })) {
        std::printf("NOLISTEN\n");
        return 2;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(4); }); // never hang a test run
    int loop = QCoreApplication::exec();
    listener.Stop();
    return loop == 4 ? 4 : code;
}
