#pragma once
// The Database manager (dialog 252): edits one of the four lookup tables of
// the tests database (vehicles, drivers, championships, tracks). It lists the
// table's values, adds one, renames one, deletes one after setting it to none
// in every test that uses it, and lists the tests using the selected value.
// The download program may write the same tables meanwhile: every check that
// decides a change reads the table as it is now.
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/drawing/Gdi.h"
#include "platform/ui/windows/Dialog.h"

namespace trelvo {

class CQirGestioneDBProveTrelvo;
class CQirGestioneLingue;

// Control ids of dialog 252.
namespace modif_tab_db {
inline constexpr UINT IDD = 252;
inline constexpr int IDC_LIST_VALUES = 1423;
inline constexpr int IDC_LIST_RELATED = 1424;
inline constexpr int IDC_EDIT_NAME = 1225;
inline constexpr int IDC_BUTTON_ADD = 1427;
inline constexpr int IDC_BUTTON_MODIFY = 1251;
inline constexpr int IDC_BUTTON_DELETE = 1252;
inline constexpr int IDC_STATIC_RELATED = 1440;
inline constexpr UINT kTimer = 10;
inline constexpr UINT kTimerMs = 200;
inline constexpr const char* kSection = "DIALOG_MODIFY_DB_TABLE";
} // namespace modif_tab_db

class CDlg_ModifTabDB : public CDialog {
public:
    explicit CDlg_ModifTabDB(CWnd* parent = nullptr, CQirGestioneLingue* languages = nullptr);

    // "QIR_TIPOPROVE" 0, "TAB_VEICOLI" 1, "TAB_PILOTI" 2, "TAB_CAMPIONATI" 3,
    // "TAB_PISTE" 4; any other name leaves the kind as it was.
    void SetTable(const std::string& tableName);
    int GetTableKind() const { return m_nTableKind; }
    // Keeps the database (not owned) and runs the dialog: IDOK or IDCANCEL.
    INT_PTR RunModal(CQirGestioneDBProveTrelvo* database);
    // The index in the value list selected when OK closed the dialog; -1 after Cancel.
    int GetSelectedIndex() const { return m_nSelectedIndex; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;

    // Reads the table into the value list (sorted by name, the code as item data).
    void FillValueList();
    // Lists the tests whose column of this table holds the code (none for a negative code).
    void FillRelatedTests(LONG code);
    // Timer 10's work: Add, Modify and Delete enabled as the entered data allows.
    void UpdateButtons();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSelectValue();
    int IsEditChanged() const { return m_bEditChanged; }

    // The sorted position a name takes in the value list: names compare
    // without regard to case, equal ones in their exact order. Callers that
    // fill their own sorted lists from the same table use the same order.
    static bool SortsBefore(const std::string& a, const std::string& b);

private:
    struct SRelatedTest {
        LONG code = -1;
        std::string text;
    };
    // The table's rows as (code, name), read now; empty for kind 0 or without a database.
    std::vector<std::pair<LONG, std::string>> ReadTable();
    std::vector<SRelatedTest> ReadRelatedTests(LONG code);
    // Sets the table's column to 0 in every test that uses the code.
    void ClearCodeInTests(LONG code);
    int AddName(const std::string& name);
    int RenameCode(LONG code, const std::string& name);
    int DeleteCode(LONG code);
    // Takes the apostrophes out of the name box's text (telling the user); the cleaned name.
    // The name box's text without apostrophes; false (after saying why) when
    // the files cannot keep it as typed.
    bool CleanedName(std::string& name);
    // The code of the selected value, or -1 when none is selected.
    LONG SelectedCode() const;
    int FindExactInValues(const std::string& name) const;
    int FindNoCaseInValues(const std::string& name) const;
    void SelectValue(int index);
    std::string Text(const char* key, const char* defaultText);
    void Message(const std::string& text);
    CListBox* Values() const;
    CListBox* Related() const;

    int m_bEditChanged = 0;
    int m_nSelectedIndex = -1;
    int m_nTableKind = -1;
    CQirGestioneDBProveTrelvo* m_pDatabase = nullptr;
    CQirGestioneLingue* m_pLanguages = nullptr;
    CFont m_font;
};

} // namespace trelvo
