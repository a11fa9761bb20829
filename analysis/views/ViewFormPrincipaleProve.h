#pragma once
// CViewFormPrincipaleProve: the Run loaded view, the report of the loaded
// runs (one column per shown run, the rows of "General information" and
// "Conditions"). A double click on a value, or the commands "Run information"
// and "Weather conditions", open the document's dialogs for that run; the
// view rebuilds the report when runs are loaded or unloaded or their
// information changed, and prints it as the "Run Report".
#include <array>

#include "analysis/views/PrintPreviewCounter.h"
#include "analysis/views/XSuperGridCtrlReportProve.h"
#include "platform/ui/frames/DocView.h"

namespace trelvo {

// Control ids of the view and its commands.
inline constexpr UINT IDD_VIEW_FORM_PRINCIPALE_PROVE = 141;
inline constexpr UINT IDC_REPORT_GRID = 1610;
inline constexpr UINT ID_OPTIONS_RUN_INFORMATION = 32868;
inline constexpr UINT ID_OPTIONS_WEATHER_CONDITIONS = 32871;

class CViewFormPrincipaleProve : public CFormView {
public:
    DECLARE_DYNCREATE(CViewFormPrincipaleProve)
    CViewFormPrincipaleProve();
    ~CViewFormPrincipaleProve() override;

    // The form, then the report grid in it (the view opens without the grid
    // when the grid cannot be made).
    BOOL Create(CWnd* parent, UINT id, CCreateContext* context) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactivateView) override;
    void OnSize(UINT type, int cx, int cy) override;

    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrintPreview() override;

    // For a view without the program around it (tests): the services to use
    // instead of the application's and the document's.
    void SetServices(const tagRUN_MANAGER_SERVICES& services);

    // The commands.
    void OnRunInformation() { EditRunCommand(ID_OPTIONS_RUN_INFORMATION); }
    void OnWeatherConditions() { EditRunCommand(ID_OPTIONS_WEATHER_CONDITIONS); }
    void OnFilePrintCommand();
    void OnFilePrintPreviewCommand();
    // Whether "Run information" and "Weather conditions" are enabled.
    BOOL IsRunCommandEnabled() const;
    void EditRunCommand(UINT id);
    void Layout();

    // A record of three values, and the initialiser that fills one.
    struct tagTHREE_VALUES {
        LONG first = 0;
        LONG second = 0;
        LONG third = 0;
    };
    static tagTHREE_VALUES InitThreeValues(LONG first, LONG second, LONG third);
    // Ten colours in even steps from blue (first) to cyan (last).
    static std::array<COLORREF, 10> InitBlueToCyanColors();

    CXSuperGridCtrlReportProve m_gridReport;
    BOOL m_bGridCreated = FALSE;

private:
    tagRUN_MANAGER_SERVICES Services();
    CTrelvoAppCore* App() { return Services().app; }
    CTrelvoDocSlots* Doc() { return Services().doc; }
    void RefreshGridServices();
    std::string Text(const char* fallback, const char* key);

    tagRUN_MANAGER_SERVICES m_injected;
    bool m_bInjected = false;
    // The document whose print-preview counter this view raised for the
    // preview running now (null: none).
    CPrintPreviewCounter m_previewCount;
};

} // namespace trelvo
