#pragma once
// The object model under the window classes: run-time classes that create
// objects by class (DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE / RUNTIME_CLASS),
// command targets with their command and update-UI handlers, and CCmdUI.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/drawing/UiTypes.h"

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)(); // null for classes that cannot be created by class
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                                                                                 \
public:                                                                                                      \
    static const CRuntimeClass class##cls;                                                                   \
    const CRuntimeClass* GetRuntimeClass() const override {                                                  \
        return &class##cls;                                                                                  \
    }

#define DECLARE_DYNCREATE(cls)                                                                               \
    DECLARE_DYNAMIC(cls)                                                                                     \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(cls, base)                                                                         \
    const CRuntimeClass cls::class##cls = {#cls, nullptr, RUNTIME_CLASS(base)};

#define IMPLEMENT_DYNCREATE(cls, base)                                                                       \
    CObject* cls::CreateObject() {                                                                           \
        return new cls;                                                                                      \
    }                                                                                                        \
    const CRuntimeClass cls::class##cls = {#cls, &cls::CreateObject, RUNTIME_CLASS(base)};

// The state of one command's user interface (menu item or toolbar button),
// handed to the update handlers.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    BOOL m_bEnableChanged = FALSE;
    virtual void Enable(BOOL on = TRUE) {
        m_bEnabled = on;
        m_bEnableChanged = TRUE;
    }
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetRadio(BOOL on = TRUE) { m_nCheck = on ? 1 : 0; }
    virtual void SetText(std::string_view text) {
        m_strText = std::string(text);
        m_bTextChanged = TRUE;
    }
    // What the handlers asked for.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    std::string m_strText;
    BOOL m_bTextChanged = FALSE;
};

// Routing codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// An object that handles commands. Handlers are registered in the
// constructor, in place of a message map: OnCommandId(id, handler) and
// OnUpdateCommandId(id, handler) stand for ON_COMMAND and ON_UPDATE_COMMAND_UI.
class CCmdTarget : public CObject {
public:
    DECLARE_DYNAMIC(CCmdTarget)

    // Runs the command (code CN_COMMAND) or its update handler (CN_UPDATE_COMMAND_UI,
    // pCmdUI given) when this target has one; TRUE when handled. Derived
    // classes route on to other targets first or after.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* pCmdUI);
    // Whether this target alone has a handler for the command.
    BOOL HasCommandHandler(UINT id) const { return m_commands.count(id) != 0; }

protected:
    void OnCommandId(UINT id, std::function<void()> handler) { m_commands[id] = std::move(handler); }
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommandId(UINT id, std::function<void(CCmdUI*)> handler) {
        m_updates[id] = std::move(handler);
    }

private:
    std::map<UINT, std::function<void()>> m_commands;
    std::map<UINT, std::function<void(CCmdUI*)>> m_updates;
};
