/*
 * Defines the root run-time class and CCmdTarget's, walks a class's base chain for IsDerivedFrom,
 * and dispatches commands: OnCmdMsg checks the update map for CN_UPDATE_COMMAND_UI and the command
 * map otherwise, returning FALSE when nothing handled it so a caller can route on.
 */
#include "platform/ui/windows/Object.h"

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
    // Each id gets its own closure that passes that id to the shared handler, replacing any
    // handler already registered for it.
    for (UINT id = first; id <= last; ++id)
        m_commands[id] = [handler, id] { handler(id); };
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* pCmdUI) {
    if (code == CN_UPDATE_COMMAND_UI) {
        auto u = m_updates.find(id);
        if (u != m_updates.end() && pCmdUI) {
            auto handler = u->second;
            handler(pCmdUI);
            return TRUE;
        }
        // A command with a handler but no update handler is enabled.
        if (m_commands.count(id)) {
            if (pCmdUI) pCmdUI->Enable(TRUE);
            return TRUE;
        }
        return FALSE;
    }
    auto c = m_commands.find(id);
    if (c == m_commands.end()) return FALSE;
    auto handler = c->second; // the handler may destroy this target
    handler();
    return TRUE;
}
