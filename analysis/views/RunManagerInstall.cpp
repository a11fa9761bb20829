/*
 * Makes this library's Run manager the program's. The embedded view templates are registered once
 * per process. Every call then sets the Run manager view class, the views of the three run view
 * kinds and a static test information dialog.
 */
#include "analysis/views/RunManagerInstall.h"

#include "analysis/shell/TrelvoApp.h"
#include "analysis/views/TestPropertiesDialogImpl.h"
#include "analysis/views/ViewFormIstotempi.h"
#include "analysis/views/ViewDatiGiri.h"
#include "analysis/views/ViewFormPrincipale.h"
#include "analysis/views/ViewFormPrincipaleProve.h"

void RegisterAnalysisViewTemplatesEmbedded(); // generated from resources/ui/analysis/views

namespace trelvo {

void InstallRunManagerView() {
    // This guard lets a repeated call skip the registration while still resetting the view classes
    // and the dialog.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterAnalysisViewTemplatesEmbedded();
    }
    CTrelvoApp::s_pRunManagerViewClass = RUNTIME_CLASS(CViewFormPrincipale);
    CTrelvoApp::SetRunViewClass(kViewKindSplitAnalysis, RUNTIME_CLASS(CViewFormIstotempi));
    CTrelvoApp::SetRunViewClass(kViewKindRunLaps, RUNTIME_CLASS(CViewDatiGiri));
    CTrelvoApp::SetRunViewClass(kViewKindRunLoaded, RUNTIME_CLASS(CViewFormPrincipaleProve));
    static CTestPropertiesDialog properties;
    SetTestPropertiesDialog(&properties);
}

} // namespace trelvo
