#pragma once
// "Test information setting" (dialog 102): the test's name and comments, and
// its track, vehicle, driver and championship chosen from the four lookup
// tables of the tests database. A name of the run that a table does not hold
// yet is offered in its box and added to the table only when OK takes it, so
// opening and cancelling leaves the tables as they were. Each table can be
// edited in the Database manager (through the runner the caller gives). The
// caller reads the results after IDOK and stores them.
#include <functional>
#include <map>
#include <string>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"
#include "suite/runfile/RunFileRecords.h"

namespace trelvo {

class CQirGestioneDBProveTrelvo;
class CQirGestioneLingue;

class CDlg_Properties : public CDialog {
public:
    enum { IDD = 102 };
    enum : int {
        IDC_STATIC_CHAMPIONSHIP = 1116,
        IDC_COMBO_VEHICLE = 1340,
        IDC_COMBO_TRACK = 1177,
        IDC_COMBO_DRIVER = 1176,
        IDC_COMBO_CHAMPIONSHIP = 1178,
        IDC_BUTTON_VEHICLE = 1250,
        IDC_BUTTON_TRACK = 1251,
        IDC_BUTTON_DRIVER = 1252,
        IDC_BUTTON_CHAMPIONSHIP = 1253,
        IDC_STATIC_NAME = 1111,
        IDC_TEST_NAME = 1003,
        IDC_COMMENTS = 1004,
    };
    static constexpr UINT_PTR kOkTimer = 1;
    static constexpr UINT kOkTimerMs = 100;
    static constexpr int kNameLimit = 39;
    static constexpr int kCommentsLimit = 199;
    static constexpr const char* kSection = "DIALOG_TEST_PROPERTIES";
    static constexpr const char* kDialogKey = "IDD_PARGARA_NEW";
    static constexpr const char* kEmptyNameReplacement = "Test_ZOZ";
    // Item data of a name offered in a box but not yet in its table.
    static constexpr DWORD_PTR kPendingEntry = ~DWORD_PTR(0);

    // Runs the Database manager on a table ("TAB_CAMPIONATI", ...): IDOK with
    // the index of the value selected in its sorted list, or IDCANCEL.
    using DatabaseManagerRunner =
        std::function<int(const std::string& table, CWnd* owner, int& selectedIndex)>;

    CDlg_Properties(tagZOZ_TESTINFO& testInfo, const std::string& championship, CWnd* parent = nullptr,
                    CQirGestioneDBProveTrelvo* testsDatabase = nullptr,
                    CQirGestioneLingue* languages = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;

    // Test names lose \ / : * ? ' " < > and '.'; caret gets the position of the last removal (-1: none).
    static std::string RemoveForbiddenCharacters(const std::string& text, int& caret);
    // A name that shows as none: empty, or blanks only (spaces, tabs,
    // ideographic spaces). OK waits for another, and refuses one of blanks.
    static bool NamesNoTest(const std::string& name);

    CFont m_font;
    // The code page of the run's texts: testInfo is read, and typed texts are
    // checked, in it.
    platform::CodePage m_codePage = platform::FileCodePage();
    LONG m_CODICE_CAMPIONATO = -1;
    LONG m_CODICE_PILOTA = 0;
    LONG m_CODICE_PISTA = 0;
    LONG m_CODICE_VEICOLO = 0;
    tagZOZ_TESTINFO& m_testInfo;   // not owned
    std::string m_strChampionship; // the given championship text (a copy)
    std::string m_strNomeCampionato;
    std::string m_strNomePilota;
    std::string m_strNomePista;
    std::string m_strNomeVeicolo;
    std::string m_strComments;
    std::string m_strTestName;
    DatabaseManagerRunner m_runDatabaseManager;

private:
    // One lookup table and its box.
    struct STableBox {
        const char* table;
        int comboId;
        std::string* chosenName;
        LONG* chosenCode;
    };
    const STableBox& Box(const char* table) const;
    // Fills the box with the table's names, sorted, and selects the chosen name (exactly) or none.
    void FillCombo(const STableBox& box);
    // Finds the row of a name: its code, or -1.
    LONG FindCodeByName(const STableBox& box, const std::string& name);
    LONG FindDefaultRow(const STableBox& box, std::string& name);
    LONG AddName(const STableBox& box, const std::string& name);
    // Offers a name the table does not hold, selected; nothing for an empty one.
    void OfferPendingName(const STableBox& box, const std::string& name);
    void SelectChosenEntry(const STableBox& box);
    void OnDatabaseManager(const STableBox& box);
    void OnTestNameChanged();

    CQirGestioneDBProveTrelvo* m_pTestsDatabase;
    CQirGestioneLingue* m_pLanguages;
    std::map<int, std::string> m_pendingNames; // combo id -> name offered
    bool m_bNameModified = false;
    bool m_bCommentsModified = false;
    STableBox m_boxes[4];
};

} // namespace trelvo
