/*
 * Builds the application shell: the application object, the one document that owns the run slots,
 * the Run Manager list view and the MDI main frame. The constructor of CTrelvoApp publishes itself
 * through GetTrelvoApp, and the other classes reach the languages and databases through it; each
 * of them checks for null. InitInstance gathers the run files from the command line and hands them
 * to a running copy when there is one. Otherwise it opens the databases, creates the frame and
 * opens the Run Manager document, which attaches itself to the frame. A repeating frame timer
 * reopens that document when it is missing and creates the three run views once runs are loaded.
 * It also takes run files handed over by later starts when they could not be taken at once.
 */
#include "analysis/shell/TrelvoApp.h"

#include <algorithm>

#include <filesystem>
#include <utility>

#include "analysis/controls/ProgramBitmaps.h"
#include "analysis/foundations/LapTimeAnalysisSettings.h"
#include "analysis/foundations/QirGestioneUtility.h"
#include "analysis/foundations/TrelvoGlobals.h"
#include "analysis/foundations/WindowLanguageTargets.h"
#include "analysis/shell/DownloadProgram.h"
#include "analysis/shell/MainFrameCommands.h"
#include "analysis/shell/TrelvoMainSettings.h"
#include "platform/Folders.h"
#include "platform/InstanceChannel.h"
#include "platform/MessageBox.h"
#include "platform/RegisteredMessages.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/ui/drawing/Dc.h"
#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/frames/DockBar.h"
#include "platform/ui/windows/ToolkitLanguage.h"
#include "suite/InstanceMessages.h"

void RegisterAnalysisUiTemplatesEmbedded();     // generated from resources/ui/analysis
void RegisterAnalysisDialogTemplatesEmbedded(); // generated from resources/ui/analysis/dialogs

namespace trelvo {

// The static flag turns every later call into a no-op. It is set before registering, so a call
// made while registering does not register twice.
void RegisterAnalysisUiTemplates() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterAnalysisUiTemplatesEmbedded();
    RegisterAnalysisDialogTemplatesEmbedded();
}

namespace {

// Set by the CTrelvoApp constructor and cleared by its destructor. It is null before the
// application object exists and after it is gone.
CTrelvoApp* g_app = nullptr;

std::string Lookup(const char* section, const char* key, const char* fallback) {
    // With no application object the fallback text itself is returned, so calls made before or
    // after its lifetime still get readable English.
    CTrelvoApp* app = GetTrelvoApp();
    if (!app) return fallback;
    return app->Core().m_languages.LookupText(fallback, section, key);
}

// The toolkit's own dialogs in the current language.
void ApplyToolkitLanguage(CQirGestioneLingue& languages) {
    // The language index of the program's language database is mapped to the toolkit's own
    // language setting.
    platform::ui::UseToolkitLanguage(
        platform::ui::ToolkitLanguageOfIndex(static_cast<long>(languages.GetLanguage())));
}

} // namespace

CTrelvoApp* GetTrelvoApp() {
    return g_app;
}

// --- CTrelvoDoc ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTrelvoDoc, CDocument)

CTrelvoDoc::CTrelvoDoc() {
    // Without an application object neither member is created, and OnNewDocument and
    // OnOpenDocument then refuse the document. The slots get a raw pointer to the dialogs, so the
    // dialogs must stay alive at least as long as the slots.
    if (CTrelvoApp* app = GetTrelvoApp()) {
        m_runInfoDialogs = std::make_unique<CRunInfoDialogs>(&app->Core().m_languages);
        m_slots = std::make_unique<CTrelvoDocSlots>(app->Core(), this, m_runInfoDialogs.get());
    }
    // Each of the three run-view menu commands is routed to the same two handlers with its own
    // view kind.
    const std::pair<UINT, SHORT> runViewCommands[] = {{ID_VIEW_RUN_LOADED, kViewKindRunLoaded},
                                                      {ID_VIEW_RUN_LAPS, kViewKindRunLaps},
                                                      {ID_VIEW_SPLIT_ANALYSIS, kViewKindSplitAnalysis}};
    for (const auto& [id, kind] : runViewCommands) {
        // The init-capture copies the kind into each lambda, because a structured binding cannot
        // simply be captured by name here.
        OnCommandId(id, [this, kind = kind] { OnRunViewCommand(kind); });
        OnUpdateCommandId(id, [this, kind = kind](CCmdUI* ui) { OnUpdateRunViewCommand(kind, ui); });
    }
}

CTrelvoDoc::~CTrelvoDoc() {
    // Detaching here covers a document destroyed without OnCloseDocument; Attach clears the frame
    // only if it still shows this document.
    Attach(false);
}

// With attach false the frame is cleared only when its current document is this one, so closing
// one document never detaches another. With no application or frame nothing happens.
void CTrelvoDoc::Attach(bool attach) {
    CTrelvoApp* app = GetTrelvoApp();
    CMainFrame* frame = app ? app->MainFrame() : nullptr;
    if (!frame) return;
    if (attach)
        frame->SetDocument(this);
    else if (frame->GetTrelvoDocument() == this)
        frame->SetDocument(nullptr);
}

BOOL CTrelvoDoc::OnNewDocument() {
    // A document created without an application object has no slots and is refused.
    if (!m_slots) return FALSE;
    Attach(true);
    return TRUE;
}

BOOL CTrelvoDoc::OnOpenDocument(const char* path) {
    if (!m_slots) return FALSE;
    // A null path is stored as an empty path name.
    SetPathName(path ? path : "");
    Attach(true);
    return TRUE;
}

void CTrelvoDoc::OnCloseDocument() {
    // Detached before the slots go, so the frame never reaches a document whose slots have been
    // destroyed.
    Attach(false);
    m_slots.reset(); // saves changed runs while the databases are still open
    CDocument::OnCloseDocument();
}

// Closing a run-view child asks nothing. The Run Manager child, or any other frame such as the
// main frame from OnClose, first lets the slots save changed runs, and their answer decides
// whether closing goes on.
BOOL CTrelvoDoc::CanCloseFrame(CFrameWnd* frame) {
    if (auto* child = dynamic_cast<CWndMDIChild*>(frame); child && child->m_nViewKind != kViewKindRunManager)
        return TRUE; // a run view goes; the runs stay loaded
    return m_slots ? m_slots->SaveChangedRunsBeforeClose() : TRUE;
}

void CTrelvoDoc::UpdateAllViews(LPARAM hint) {
    // No sender and no hint object, so every view gets the hint, including the one that caused it.
    CDocument::UpdateAllViews(nullptr, hint, nullptr);
}

namespace {
// A null entry means no view class is set for that kind, and EnsureRunView then creates nothing.
const CRuntimeClass* g_runViewClasses[3] = {}; // kinds 3, 4, 5

CWndMDIChild* FrameOfView(CView* view) {
    return view ? dynamic_cast<CWndMDIChild*>(view->GetParentFrame()) : nullptr;
}
} // namespace

void CTrelvoApp::SetRunViewClass(SHORT kind, const CRuntimeClass* viewClass) {
    // Kinds outside the run-view range are ignored. For example, kind 5 is stored at index 5 − 3 =
    // 2.
    if (kind >= kViewKindRunLoaded && kind <= kViewKindSplitAnalysis)
        g_runViewClasses[kind - kViewKindRunLoaded] = viewClass;
}

const CRuntimeClass* CTrelvoApp::GetRunViewClass(SHORT kind) {
    if (kind < kViewKindRunLoaded || kind > kViewKindSplitAnalysis) return nullptr;
    return g_runViewClasses[kind - kViewKindRunLoaded];
}

// Returns true only when it creates a new frame. It returns false when the kind has no view class,
// when a frame of that kind already exists, or when loading the frame fails, so each kind gets at
// most one frame.
bool CTrelvoDoc::EnsureRunView(SHORT kind) {
    const CRuntimeClass* viewClass = CTrelvoApp::GetRunViewClass(kind);
    if (!viewClass) return false;
    for (CView* view : Views())
        if (CWndMDIChild* frame = FrameOfView(view); frame && frame->m_nViewKind == kind) return false;
    auto* frame = new CWndMDIChild;
    frame->m_nViewKind = kind; // before the window exists: it picks the title and stored place
    frame->m_bAutoDelete = TRUE;
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = this;
    context.m_pNewDocTemplate = GetDocTemplate();
    // With no document template the main frame's resource is used.
    const UINT resource = GetDocTemplate() ? GetDocTemplate()->GetResourceId() : IDR_MAINFRAME;
    if (!frame->LoadFrame(resource, AfxGetMainWnd(), &context)) {
        // A frame whose window exists is destroyed through its window, and the auto-delete flag
        // then frees the object. A frame without a window is deleted directly, so it is never
        // freed twice.
        if (frame->GetSafeHwnd())
            frame->DestroyWindow();
        else
            delete frame;
        return false;
    }
    frame->InitialUpdateFrame(this, TRUE); // keeps the title its kind gave the frame
    return true;
}

// Frames are gathered first and destroyed afterwards, because destroying one removes its views
// from the list being walked. The duplicate check is there because a frame holding several views
// appears more than once.
void CTrelvoDoc::CloseRunViews() {
    std::vector<CWndMDIChild*> frames;
    for (CView* view : Views())
        if (CWndMDIChild* frame = FrameOfView(view); frame && frame->m_nViewKind != kViewKindRunManager)
            if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    for (CWndMDIChild* frame : frames) frame->DestroyWindow();
}

void CTrelvoDoc::OnRunViewCommand(SHORT kind) {
    // With no run loaded the command does nothing, not even create a view.
    if (GetLoadedCount() == 0) return;
    EnsureRunView(kind);
    CMainFrame* main = GetTrelvoApp() ? GetTrelvoApp()->MainFrame() : nullptr;
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    std::vector<CWndMDIChild*> frames;
    for (CView* view : Views())
        if (CWndMDIChild* frame = FrameOfView(view); frame && frame->m_nViewKind == kind && frame != active)
            if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    // The view of the kind is created if needed, and then every frame of that kind that is not
    // already active is brought forward.
    for (CWndMDIChild* frame : frames) frame->SendMessage(WM_CHILDACTIVATE);
}

void CTrelvoDoc::OnUpdateRunViewCommand(SHORT kind, CCmdUI* ui) {
    // With no runs the command is disabled and unchecked. Otherwise it is checked only while the
    // active child shows this kind.
    if (GetLoadedCount() == 0) {
        ui->Enable(FALSE);
        ui->SetCheck(0);
        return;
    }
    ui->Enable(TRUE);
    CMainFrame* main = GetTrelvoApp() ? GetTrelvoApp()->MainFrame() : nullptr;
    auto* active = main ? dynamic_cast<CWndMDIChild*>(main->MDIGetActive()) : nullptr;
    ui->SetCheck(active && active->m_nViewKind == kind ? 1 : 0);
}

void CTrelvoDoc::BeginWaitCursor() {
    // Nested calls keep one cursor, and a single EndWaitCursor ends it whatever the number of
    // begins.
    if (m_wait) return;
    m_wait = std::make_unique<CWaitCursor>();
    // What waits next may hold the program for a while: the windows are
    // painted now (a dialog just closed leaves no picture of itself behind).
    if (CTrelvoApp* app = GetTrelvoApp(); app && app->MainFrame()) app->MainFrame()->UpdateWindow();
}

void CTrelvoDoc::EndWaitCursor() {
    m_wait.reset();
}

// --- CRunManagerListView ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CRunManagerListView, CView)

CRunManagerListView::CRunManagerListView() {
    // The view registers itself with the core, and the destructor clears that entry only if it
    // still names this view.
    if (CTrelvoApp* app = GetTrelvoApp()) app->Core().m_pRunManagerView = this;
    OnCommandId(ID_DATA_UNLOAD, [this] {
        CTrelvoDoc* doc = Doc();
        if (!doc) return;
        // Each Unload command unloads one run: the highest-numbered slot that holds one. For
        // example, with slots 0 and 2 loaded, slot 2 goes first.
        for (int slot = CTrelvoDocSlots::kSlots - 1; slot >= 0; --slot)
            if (doc->Slots().HasRun(slot)) {
                doc->UnloadRun(static_cast<UINT>(slot), -1);
                return;
            }
    });
    OnUpdateCommandId(ID_DATA_UNLOAD, [this](CCmdUI* ui) {
        CTrelvoDoc* doc = Doc();
        ui->Enable(doc && doc->GetLoadedCount() > 0);
    });
}

CRunManagerListView::~CRunManagerListView() {
    if (CTrelvoApp* app = GetTrelvoApp())
        if (app->Core().m_pRunManagerView == this) app->Core().m_pRunManagerView = nullptr;
}

std::vector<std::string> CRunManagerListView::Lines() {
    std::vector<std::string> lines;
    CTrelvoDoc* doc = Doc();
    // One line per slot, numbered from 1. For example, slot 0 holding a.zoz gives "1: a.zoz", and
    // an empty slot gives "2: (empty)" in the current language. With no document every slot reads
    // as empty.
    for (int slot = 0; slot < CTrelvoDocSlots::kSlots; ++slot) {
        const bool loaded = doc && doc->Slots().HasRun(slot);
        // The c_str of the temporary string from Lookup stays valid because Format is called
        // within the same full expression.
        lines.push_back(platform::Format("%d: %s", slot + 1,
                                         loaded ? doc->Slots().GetRunFileName(slot).c_str()
                                                : Lookup("APPLICATION_WISE", "MSG_EMPTY_SLOT", "(empty)").c_str()));
    }
    return lines;
}

void CRunManagerListView::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(client, RGB(255, 255, 255));
    CFont font;
    font.CreatePointFont(100, "DejaVu Sans");
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->TextOut(16, 12, Lookup("APPLICATION_WISE", "MSG_RUNS_LOADED", "Loaded run files"));
    // The title sits at y 12 and the lines start at y 40, each 22 pixels below the last, so the
    // third line is drawn at y 84.
    int y = 40;
    for (const std::string& line : Lines()) {
        dc->TextOut(24, y, line);
        y += 22;
    }
}

void CRunManagerListView::OnInitialUpdate() {
    // The document's path only names it; its tab is the Run manager's.
    if (CDocument* doc = GetDocument()) doc->SetTitle(Lookup("APPLICATION_WISE", "MSG_RUN_MANAGER", "Run Manager"));
    CView::OnInitialUpdate();
}

void CRunManagerListView::OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) {
    (void)sender, (void)hintObject;
    CTrelvoDoc* doc = Doc();
    // The front hint activates this view's frame, and the database hint reloads the slots' open
    // list. Every hint, including these two, repaints the list.
    if (hint == kHintRunManagerFront) {
        if (CWnd* frame = GetParentFrame()) frame->SendMessage(WM_CHILDACTIVATE);
    } else if (hint == kHintDatabaseChanged && doc) {
        doc->Slots().LoadOpenList();
    }
    Invalidate();
}

void CRunManagerListView::OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) {
    CView::OnActivateView(activate, activateView, deactivateView);
    // The Run Manager toolbar shows exactly while this view is active and hides when it is not.
    if (CTrelvoApp* app = GetTrelvoApp())
        if (CMainFrame* frame = app->MainFrame()) frame->ShowRunManagerToolBar(activate);
}

// --- CMainFrame --------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

CMainFrame::CMainFrame() {
    OnCommandId(ID_VIEW_RUN_MANAGER, [this] { ShowRunManager(); });
    // With no document the command is unchecked. With a document but no runs it is checked.
    // Otherwise it is checked only while the Run Manager child is active.
    OnUpdateCommandId(ID_VIEW_RUN_MANAGER, [this](CCmdUI* ui) {
        if (!m_pDocument) {
            ui->SetCheck(0);
        } else if (m_pDocument->GetLoadedCount() == 0) {
            ui->SetCheck(1);
        } else {
            auto* child = dynamic_cast<CWndMDIChild*>(MDIGetActive());
            ui->SetCheck(child && child->m_nViewKind == kViewKindRunManager ? 1 : 0);
        }
    });
    OnCommandId(ID_DOWNLOAD, [] {
        if (CTrelvoApp* app = GetTrelvoApp()) StartDownloadProgram(app->Core().m_languages);
    });
    // The commands that open the dialogs (MainFrameCommands.h).
    OnCommandId(ID_PREFERENCES, [this] {
        if (CTrelvoApp* app = GetTrelvoApp()) RunPreferencesCommand(this, &app->Core().m_languages);
    });
    // Preferences is enabled only while a document exists and holds no laps.
    OnUpdateCommandId(ID_PREFERENCES,
                      [this](CCmdUI* ui) { ui->Enable(m_pDocument && m_pDocument->GetTotalLapCount() == 0); });
    OnCommandId(ID_LANGUAGE, [this] {
        if (CTrelvoApp* app = GetTrelvoApp()) RunLanguageCommand(this, app->Core().m_languages);
    });
    OnCommandId(ID_HELP_MANUAL, [this] {
        if (CTrelvoApp* app = GetTrelvoApp()) RunManualsCommand(this, &app->Core().m_languages);
    });
    OnCommandId(ID_HELP_PRODUCTS, [this] {
        CTrelvoApp* app = GetTrelvoApp();
        // These three commands still run without an application object and then get no languages.
        RunProductsCommand(this, app ? &app->Core().m_languages : nullptr);
    });
    OnCommandId(ID_HELP_CONTACT_US, [this] {
        CTrelvoApp* app = GetTrelvoApp();
        RunContactUsCommand(this, app ? &app->Core().m_languages : nullptr);
    });
    OnCommandId(ID_APP_ABOUT, [this] {
        CTrelvoApp* app = GetTrelvoApp();
        RunAboutCommand(this, app ? &app->Core().m_languages : nullptr);
    });
    OnMessageId(WM_ACTIVATEAPP, [this](WPARAM active, LPARAM) {
        // For WM_ACTIVATEAPP, a non-zero wParam means the program is being activated.
        OnActivateApp(active != 0);
        return LRESULT(0);
    });
    OnMessageId(RegisterWindowMessageA(CTrelvoGlobals::kMsgOnLogoClick), [this](WPARAM, LPARAM) {
        OnLogoClick();
        return LRESULT(0);
    });
    const UINT instanceMessage = RegisterWindowMessageA(kAnalysisInstanceMessage);
    // The instance message is answered with its own registered id, which a sender can compare with
    // the id it sent.
    OnMessageId(instanceMessage, [instanceMessage](WPARAM, LPARAM) { return LRESULT(instanceMessage); });
}

CMainFrame::~CMainFrame() = default;

// Creates, fills, names and registers one toolbar, and returns false at the first step that fails.
// Texts and images are counted over the non-separator buttons only. In the main bar the separator
// is button 3, so the fourth text, Download, and image 3 go to button 4. A null text key uses the
// fallback text as it stands.
bool CMainFrame::CreateBar(CToolBar& bar, BOOL visible, UINT stripId, const std::vector<UINT>& ids,
                           const std::vector<std::pair<const char*, const char*>>& texts,
                           const std::vector<int>& images, const char* titleKey, const char* titleDefault) {
    if (!bar.Create(this, visible, AFX_IDW_TOOLBAR)) return false;
    if (!bar.SetButtons(ids.data(), static_cast<int>(ids.size()))) return false;
    std::vector<std::uint8_t> strip;
    if (!platform::LoadBinaryResource("BITMAP", stripId, strip) ||
        !bar.LoadImageStrip(strip, kToolBarImageWidth, kToolBarImageHeight))
        return false;
    std::size_t next = 0;
    for (int i = 0; i < static_cast<int>(ids.size()) && next < texts.size(); ++i) {
        if (ids[static_cast<std::size_t>(i)] == ID_SEPARATOR) continue;
        const auto& [key, fallback] = texts[next];
        bar.SetButtonText(i, key ? Lookup("TOOLBAR", key, fallback) : std::string(fallback));
        if (next < images.size()) bar.SetButtonImage(i, images[next]);
        ++next;
    }
    bar.SetSizes(CSize(0, 0), CSize(kToolBarImageWidth, kToolBarImageHeight));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    bar.SetWindowText(titleKey ? Lookup("APPLICATION_WISE", titleKey, titleDefault) : std::string(titleDefault));
    AddToolBar(&bar);
    return true;
}

int CMainFrame::OnCreate(CCreateContext* context) {
    if (CMDIFrameWnd::OnCreate(context) == -1) return -1;
    RegisterProgramBitmaps();
    // If any of the five bars fails, OnCreate returns −1 and the frame is not created.
    if (!CreateBar(m_mainBar, TRUE, IDR_MAINFRAME_BAR, {57609, 57607, ID_PREFERENCES, ID_SEPARATOR, ID_DOWNLOAD},
                   {{"MSG_PRINT_PREVIEW", "Print preview"},
                    {"MSG_PRINT", "Print"},
                    {"MSG_PREFERENCES", "Preferences"},
                    {"MSG_DOWNLOAD", "Download"}},
                   {0, 1, 2, 3}, nullptr, GetProgramName().c_str()) ||
        !CreateBar(m_runLoadedBar, FALSE, IDR_RUN_LOADED_BAR, {32868, 32869, 32870, 32871},
                   {{"MSG_RUN_INFORMATION", "Run Information"},
                    {nullptr, "Performance"},
                    {nullptr, "Vehicle Setup"},
                    {"MSG_WEATHER", "Weather"}},
                   {0, 1, 2, 3}, "MSG_RUN_LOADED", "Run Loaded") ||
        !CreateBar(m_runManagerBar, FALSE, IDR_RUN_MANAGER_BAR,
                   {ID_DATA_LOAD, ID_DATA_UNLOAD, ID_SEPARATOR, 32842, ID_SEPARATOR, 32843, 32844, 32845,
                    ID_SEPARATOR, 32862},
                   {{"MSG_LOAD", "Load"},
                    {"MSG_UNLOAD", "Unload"},
                    {"MSG_PROPERTIES", "Properties"},
                    {"MSG_IMPORT", "Import"},
                    {"MSG_EXPORT", "Export"},
                    {"MSG_REMOVE", "Remove"},
                    {"MSG_EMAIL", "E-mail"}},
                   {0, 1, 2, 3, 4, 5, 8}, "MSG_RUN_MANAGER", "Run Manager") ||
        !CreateBar(m_lapChartBar, FALSE, IDR_LAP_TIMES_CHART_BAR, {ID_DATA_UNLOAD, 32893, 32889, 32890, 32886},
                   {{"MSG_UNLOAD", "Unload"},
                    {"MSG_ENABLE_DISABLE", "Enable / Disable"},
                    {"MSG_SHOW_ALL_LAPS", "Show All Laps"},
                    {"MSG_HIDE_ALL_LAPS", "Hide All Laps"},
                    {"MSG_SETTINGS", "Settings"}},
                   {0, 1, 2, 3, 4}, "MSG_LAP_TIMES_CHART", "Lap Times Chart") ||
        !CreateBar(m_lapAnalysisBar, FALSE, IDR_LAP_TIMES_ANALYSIS_BAR, {ID_DATA_UNLOAD, 32893, 32883, 32896},
                   {{"MSG_UNLOAD", "Unload"},
                    {"MSG_ENABLE_DISABLE", "Enable / Disable"},
                    {"MSG_SETTINGS", "Settings"},
                    {"MSG_EXPORT", "Export"}},
                   {0, 1, 2, 3}, "MSG_LAP_TIMES_ANALYSIS", "Lap Times Analysis"))
        return -1;
    // Docking: the three run-view bars at the top, then the Run Manager bar and
    // the main bar in front of them, so that the main bar comes first.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_runLoadedBar, AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&m_lapChartBar, AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&m_lapAnalysisBar, AFX_IDW_DOCKBAR_TOP);
    ShowControlBar(&m_mainBar, TRUE, FALSE);
    const CRect front(-1, -1, 10, 10);
    DockControlBar(&m_runManagerBar, AFX_IDW_DOCKBAR_TOP, &front);
    DockControlBar(&m_mainBar, AFX_IDW_DOCKBAR_TOP, &front);
    EnableDocking(CBRS_ALIGN_ANY);
    // The logo at the right end of the top dock bar; the frame goes on without it when that fails.
    if (CDockBar* top = GetDockBar(AFX_IDW_DOCKBAR_TOP)) {
        // The logo appears only when both the button and its bitmaps load; its picture path then
        // comes from the default logo path.
        if (m_logoButton.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(), top, CBitmapButtonLogo::kButtonId) &&
            m_logoButton.LoadBitmaps(CBitmapButtonLogo::kBitmapId, CBitmapButtonLogo::kBitmapId)) {
            m_logoButton.SizeToContent();
            std::string logo;
            GetDefaultLogoPath(logo);
            m_logoButton.SetPicturePath(logo);
            m_logoButton.PlaceInDockBar();
        }
    }
    // A second start asks through the instance channel, with its run files;
    // the answer comes on the event loop.
    // Its scope is the one-copy rule's, so that a copy of another domain
    // listens apart. A channel that cannot be opened is told once.
    m_instanceListener = std::make_unique<platform::InstanceListener>();
    // Run files handed over by a later start reach TakeHandedRunFiles. When the channel cannot
    // start, the listener is dropped, so OnClose has nothing to stop, and the warning shows once
    // for this frame.
    if (!m_instanceListener->StartTakingItems(
            kAnalysisInstanceMessage, RegisterWindowMessageA(kAnalysisInstanceMessage),
            [this](std::vector<std::string> runFiles) { TakeHandedRunFiles(runFiles); },
            CTrelvoAppCore::InstanceChannelScope())) {
        m_instanceListener.reset();
        AfxMessageBox(Lookup("APPLICATION_WISE", "MSG_HANDOVER_UNAVAILABLE",
                             "Run files opened while the program runs (from a file manager, for example) "
                             "cannot be handed to this window. Open them here with the Run Manager."),
                      MB_OK | MB_ICONWARNING);
    }
    // The timer is killed and set again on every tick in OnTimer.
    SetTimer(kFrameTimer, kFrameTimerMs);
    SetWindowText(GetProgramName() + GetReleaseText());
    return 0;
}

void CMainFrame::BringForward() {
    ++m_nBroughtForward;
    // A minimised frame is restored before it is brought to the foreground.
    if (IsIconic()) ShowWindow(SW_RESTORE);
    SetForegroundWindow();
    // Brought forward is becoming the active application: the Run manager
    // refills and opens what a second start put in the open list.
    OnActivateApp(TRUE);
}

void CMainFrame::TakeHandedRunFiles(const std::vector<std::string>& runFiles) {
    // A name handed again while it waits is taken once.
    for (const std::string& path : runFiles)
        if (m_waitingRunFileSet.insert(path).second) m_waitingRunFiles.push_back(path);
    m_bHandOverWaiting = true;
    TakeWaitingHandOvers();
}

void CMainFrame::TakeWaitingHandOvers() {
    // Inside a box (or while hand-overs are taken, which may show one) they
    // wait: the taking below, or the frame's timer once no box shows, takes them.
    if (!m_bHandOverWaiting || m_bTakingHandOvers || m_bClosing || platform::MessageBoxesOpen() > 0) return;
    m_bTakingHandOvers = true;
    // Files handed over while a round runs only raise the flag again, because the guard above
    // blocks a nested call; the loop then takes them in a further round. Nothing is taken once
    // closing starts.
    while (m_bHandOverWaiting && !m_bClosing) {
        m_bHandOverWaiting = false;
        std::vector<std::string> runFiles = std::move(m_waitingRunFiles);
        // Both containers are emptied after the move, so new arrivals start from a known empty
        // state.
        m_waitingRunFiles.clear();
        m_waitingRunFileSet.clear();
        BringForward();
        if (runFiles.empty()) continue;
        // The Run manager's timer may be between two documents: one is opened for the files.
        if (!m_pDocument) ShowRunManager();
        // If no document could be opened, for example because the frame is closing, this round's
        // files are not loaded.
        if (m_pDocument) m_pDocument->Slots().LoadNamedFiles(runFiles);
    }
    m_bTakingHandOvers = false;
}

void CMainFrame::ShowBar(CToolBar& bar, BOOL show) {
    if (!bar.GetSafeHwnd()) return;
    // The main bar is always shown first, because the other bars are docked relative to it.
    // Nothing more happens when the bar's visibility already matches the request.
    ShowControlBar(&m_mainBar, TRUE, FALSE);
    if ((bar.IsVisible() ? TRUE : FALSE) == (show ? TRUE : FALSE)) return;
    DockControlBarLeftOf(&bar, &m_mainBar);
    ShowControlBar(&bar, show, FALSE);
    m_mainBar.Invalidate();
    bar.Invalidate();
    // The logo hides when the bar now covers it, and shows again when it does not.
    m_logoButton.PlaceInDockBar();
    m_logoButton.Invalidate();
}

void CMainFrame::DockControlBarLeftOf(CToolBar* bar, CToolBar* neighbour) {
    if (!bar || !neighbour) return;
    // The layout is recalculated first so the neighbour's window rectangle is current before the
    // bar is docked into it.
    RecalcLayout();
    CRect rect;
    neighbour->GetWindowRect(&rect);
    rect.OffsetRect(1, 0);
    // The neighbour's side, tested top, bottom, left, right.
    UINT dock = GetBarDockId(neighbour);
    // A neighbour that is not docked gives 0, and the top dock bar is used instead.
    if (dock == 0) dock = AFX_IDW_DOCKBAR_TOP;
    DockControlBar(bar, dock, &rect);
}

// Returns FALSE when the stored dock state names any bar id this frame does not have. An empty
// stored state returns TRUE.
BOOL CMainFrame::VerifyBarState(const std::string& section) {
    CDockState state;
    state.LoadState(section);
    for (const CDockState::BarInfo& info : state.m_arrBarInfo)
        if (!GetControlBar(info.nBarID)) return FALSE;
    return TRUE;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CMDIFrameWnd::OnSize(type, cx, cy);
    // The layout is recalculated before the logo is placed, so the logo uses the dock bar's new
    // size.
    RecalcLayout();
    m_logoButton.PlaceInDockBar();
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    // The 650 × 480 minimum is set before the base handler runs, which may still adjust it.
    info->ptMinTrackSize = CPoint(650, 480);
    CMDIFrameWnd::OnGetMinMaxInfo(info);
}

void CMainFrame::OnLogoClick() {
    static const char kAddress[] = "https://www.fenno-telemetry.example/";
    const int result = CQirGestioneUtility::OpenInDefaultBrowser(kAddress);
    // A result of 0 from the browser call returns silently. A result of 2 picks the browser
    // message, and any other non-zero result picks the system message. The message always ends
    // with the address in quotes.
    if (result == 0) return;
    const std::string first = result == 2 ? Lookup("APPLICATION_WISE", "MSG_QIR",
                                                   "Your default internet browser is unable to open the Qir website.")
                                          : Lookup("APPLICATION_WISE", "MSG_MW",
                                                   "Microsoft Windows is unable to locate your default internet browser.");
    AfxMessageBox(first + "\n" + Lookup("APPLICATION_WISE", "MSG_WEBSITE", "Please visit website") + "'" + kAddress +
                      "'",
                  MB_OK);
}

int CMainFrame::RefreshMenuTexts() {
    // The flag is set before any work, so only the first call can translate; every later call
    // returns 0 at once. The first call itself returns 0, leaving the menu untranslated, when
    // there is no application or menu.
    if (m_bMenuTranslated) return 0;
    m_bMenuTranslated = TRUE;
    CTrelvoApp* app = GetTrelvoApp();
    CMenu* menu = GetMenu();
    if (!app || !menu) return 0;
    BOOL maximized = FALSE;
    MDIGetActive(&maximized);
    CMenuLangTarget target(*menu);
    app->Core().m_languages.TranslateMenu(&target, "MENU_IDENTIFIED");
    // The tabbed workspace puts no child menu in the bar, so positions start at 0.
    app->Core().m_languages.TranslateMenuByPosition(&target, 0, "MENU_UNIDENTIFIED");
    SetWindowText(GetProgramName() + GetReleaseText());
    return 1;
}

void CMainFrame::ShowRunManager() {
    // With a document, the Run Manager is brought to the front through a hint. Without one, the
    // Run Manager file in the program's folder is opened, unless the frame is closing.
    if (m_pDocument) {
        m_pDocument->UpdateAllViews(kHintRunManagerFront);
        return;
    }
    if (m_bClosing) return;
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(CQirGestioneUtility::GetExeFolderFile("qir.zoz").c_str());
}

void CMainFrame::OnTimer(UINT_PTR id) {
    // Other timer ids go to the base handler.
    if (id != kFrameTimer) {
        CMDIFrameWnd::OnTimer(id);
        return;
    }
    // Killed while it works, so a message box or nested loop below does not fire it again. On
    // closing it is not set again, so the ticks stop for good.
    KillTimer(kFrameTimer);
    if (m_bClosing) return; // never a new document while the program closes
    TakeWaitingHandOvers(); // those that waited for a box that has closed
    if (!m_pDocument) {
        ShowRunManager();
    } else if (m_pDocument->GetLoadedCount() > 0) {
        bool created = false;
        for (SHORT kind : {kViewKindRunLoaded, kViewKindRunLaps, kViewKindSplitAnalysis})
            created = m_pDocument->EnsureRunView(kind) || created;
        if (created) m_pDocument->UpdateAllViews(kHintRunsLoaded);
    }
    SetTimer(kFrameTimer, kFrameTimerMs);
}

void CMainFrame::OnActivateApp(BOOL active) {
    // Deactivation is ignored. Each activation refreshes the views with the database hint, then
    // re-reads the stored language.
    if (!active) return;
    CTrelvoApp* app = GetTrelvoApp();
    if (m_pDocument) m_pDocument->UpdateAllViews(kHintDatabaseChanged);
    if (!app) return;
    CQirGestioneLingue& languages = app->Core().m_languages;
    const DWORD current = languages.GetLanguage();
    DWORD stored = current;
    languages.ReadLanguageIni(stored);
    // Only a stored language that differs and that SetLanguage accepts changes the program's
    // language, its message box texts, the toolkit's language and the menu texts.
    if (stored != current && languages.SetLanguage(stored)) {
        // Files written from now on take the new language's code page (the
        // runs already read keep theirs), typed numbers its decimal separator.
        platform::SetProgramLanguage(static_cast<long>(languages.GetLanguage()));
        ApplyMessageBoxTexts(languages);
        ApplyToolkitLanguage(languages);
        RefreshMenuTexts();
    }
}

void CMainFrame::OnClose() {
    // Closing is refused while any print preview runs, and the frame stays open.
    if (m_pDocument && m_pDocument->Slots().m_nPrintPreviewCount > 0) {
        AfxMessageBox(Lookup("APPLICATION_WISE", "MSGAPP_CLOSE_PRINT_PREVIEW1",
                             "It's impossible to close the application while a view is print previewing.") +
                          "\n" +
                          Lookup("APPLICATION_WISE", "MSGAPP_CLOSE_PRINT_PREVIEW2",
                                 "Please close the print preview and then close the application."),
                      MB_OK);
        return;
    }
    // Changed runs are written first; one that cannot be may keep the program open.
    if (m_pDocument && !m_pDocument->CanCloseFrame(this)) return;
    // The closing flag goes up before the timer and the listener stop, so nothing that is still
    // pending can open a new document.
    m_bClosing = true;
    KillTimer(kFrameTimer);
    if (m_instanceListener) m_instanceListener->Stop();
    CMDIFrameWnd::OnClose();
}

// --- CTrelvoApp -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTrelvoApp, CWinApp)

const CRuntimeClass* CTrelvoApp::s_pRunManagerViewClass = RUNTIME_CLASS(CRunManagerListView);

CTrelvoApp::CTrelvoApp() : CWinApp("FennoTrelvo") {
    // Publishes this object for GetTrelvoApp and for every class in this file.
    g_app = this;
    // The printer chosen here is the one Print and Print preview start from.
    OnCommandId(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

CTrelvoApp::~CTrelvoApp() {
    // Cleared only when the global still names this object.
    if (g_app == this) g_app = nullptr;
}

std::string CTrelvoApp::LookupText(const std::string& fallback, const std::string& section,
                                   const std::string& key) {
    return m_core.m_languages.LookupText(fallback, section, key);
}

void CTrelvoApp::RefreshMainMenuTexts() {
    if (CMainFrame* frame = MainFrame()) frame->RefreshMenuTexts();
}

BOOL CTrelvoApp::InitInstance() {
    // Run files named on the command line, as absolute paths (a running copy
    // has another working folder). Every argument but the screenshot word
    // names one; one that does not exist is named to the user, here or by
    // the running copy that takes it over.
    std::string commandLine;
    std::vector<std::string> runFiles;
    for (const std::string& argument : m_arguments) {
        // All arguments are joined with single spaces, including the screenshot word, for the
        // screenshot parser below.
        commandLine += (commandLine.empty() ? "" : " ") + argument;
        if (argument.empty() || argument.find("Zerodizozi") != std::string::npos) continue;
        std::error_code error;
        // The error_code overload does not throw. On an error the argument is kept as typed.
        // Otherwise "runs/../a.zoz" given from the folder C:\w becomes C:\w\a.zoz.
        const std::filesystem::path absolute = std::filesystem::absolute(argument, error);
        runFiles.push_back(error ? argument : absolute.lexically_normal().string());
    }
    // A running copy takes the run files and comes forward.
    if (!m_core.AcquireSingleInstance(runFiles)) return FALSE;
    m_core.InstallCrashReport();
    m_core.NoteFirstStart();
    // If the databases do not open, start-up ends before any frame or document exists.
    if (!m_core.OpenDatabases()) return FALSE;
    ApplyToolkitLanguage(m_core.m_languages);
    RegisterAnalysisUiTemplates();
    // The profile name must point to the main ini file before LoadStdProfileSettings reads from
    // it, and 0 keeps no recent-file list.
    m_pszProfileName = GetMainIniPath();
    LoadStdProfileSettings(0);
    // The template pairs the document with CWndMDIChild and the Run Manager view, so an opened
    // document file first shows the Run Manager.
    AddDocTemplate(new CMultiDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTrelvoDoc), RUNTIME_CLASS(CWndMDIChild),
                                         s_pRunManagerViewClass));
    auto* frame = new CMainFrame;
    frame->m_bAutoDelete = TRUE;
    if (!frame->LoadFrame(IDR_MAINFRAME)) return FALSE;
    m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    int width = 0, height = 0;
    // The window starts maximised. The screenshot mode then gives a normal window at the screen's
    // top-left corner with the parsed width and height.
    if (ParseScreenshotCommandLine(commandLine, &width, &height)) {
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, width, height);
    }
    frame->UpdateWindow();
    m_core.HandleAddList();
    // Opening the document attaches it to the frame through OnOpenDocument, which is how
    // GetTrelvoDocument finds it below.
    OpenDocumentFile(CQirGestioneUtility::GetExeFolderFile("qir.zoz").c_str());
    if (CTrelvoDoc* doc = frame->GetTrelvoDocument()) {
        // As a running copy does with the files handed to it.
        doc->Slots().LoadNamedFiles(runFiles);
        frame->RefreshMenuTexts();
    }
    return TRUE;
}

int CTrelvoApp::ExitInstance() {
    CloseAllDocuments(FALSE); // the runs are saved while the databases are open
    // Looked up while the language database is open: told after it is closed.
    const std::string lapSettingsNotSaved =
        SettingsNotSavedText(&m_core.m_languages, CLapTimeAnalysisSettings::FilePath());
    {
        // The wait cursor lasts only while the core shuts down.
        CWaitCursor wait;
        m_core.ExitInstance();
    }
    // The program's exit order: the settings singletons (the lap-time analysis
    // settings written back) go after the last window and database; the
    // application object itself goes last.
    if (!CTrelvoGlobals::ReleaseAtExit())
        AfxMessageBox(WithWriteRefusal(lapSettingsNotSaved), MB_OK | MB_ICONEXCLAMATION);
    // The base class's exit code is returned, whether or not the settings were written.
    return CWinApp::ExitInstance();
}

} // namespace trelvo
