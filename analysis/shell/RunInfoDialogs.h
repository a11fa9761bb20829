#pragma once
// The document's weather and general-information dialogs: the real windows
// behind IRunInfoDialogs, shown modally in the current language.
#include "analysis/shell/TrelvoDocInterfaces.h"

class CWnd;

namespace trelvo {

class CQirGestioneLingue;

class CRunInfoDialogs : public IRunInfoDialogs {
public:
    // languages may be null (English); parent null: the main window.
    explicit CRunInfoDialogs(CQirGestioneLingue* languages, CWnd* parent = nullptr)
        : m_pLanguages(languages), m_pParent(parent) {}

    // After IDOK the texts are the dialog's. A sky or run type left without a
    // choice keeps the value given.
    int RunWeatherDialog(const tagZOZ_RUN& run, int focus, tagWEATHER_TEXTS& texts) override;
    int RunGeneralInfoDialog(const tagZOZ_RUN& run, int focus, tagGENERAL_INFO_TEXTS& texts) override;

private:
    CQirGestioneLingue* m_pLanguages;
    CWnd* m_pParent;
};

} // namespace trelvo
