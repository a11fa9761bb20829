/*
 * Casts the current thread object to its services, giving null when the thread offers none.
 */
#include "platform/ui/frames/AppServices.h"

#include "platform/ui/windows/WinThread.h"

namespace platform::ui {

IAppServices* AppServices() {
    return dynamic_cast<IAppServices*>(AfxGetThread());
}

} // namespace platform::ui
