#pragma once
// The Run manager's test information dialog: the program's "Test information
// setting" dialog over the tests database and the language of the running
// program (or of the ones given, for tests).
#include "analysis/views/TestPropertiesDialog.h"

namespace trelvo {

class CQirGestioneDBProveTrelvo;
class CQirGestioneLingue;

class CTestPropertiesDialog : public ITestPropertiesDialog {
public:
    // Null: the running program's tests database and languages.
    explicit CTestPropertiesDialog(CQirGestioneDBProveTrelvo* testsDatabase = nullptr,
                                   CQirGestioneLingue* languages = nullptr)
        : m_pTestsDatabase(testsDatabase), m_pLanguages(languages) {}
    int DoModal(CWnd* parent, tagTEST_PROPERTIES& properties) override;

private:
    CQirGestioneDBProveTrelvo* m_pTestsDatabase;
    CQirGestioneLingue* m_pLanguages;
};

} // namespace trelvo
