#pragma once
// The lookup-table editor (template 252): lists one name table of the tests
// database, adds, renames and deletes entries, shows the tests that use the
// selected entry, refuses apostrophes, protects the default entry (code 0)
// and, on OK, gives the position of the selected entry.
#include <string>

#include "download/ui/LookupTables.h"
#include "platform/ui/windows/Dialog.h"
#include "platform/ui/drawing/Gdi.h"

namespace scarvon {

class CQirGestioneDBProveFenno;

constexpr int IDD_MODIFICA_TAB_DB = 252;
constexpr int IDC_EDIT_VALUE = 1225;
constexpr int IDC_MODIFY_VALUE = 1251;
constexpr int IDC_DELETE_VALUE = 1252;
constexpr int IDC_ADD_VALUE = 1427;
constexpr int IDC_LIST_VALUES = 1423;
constexpr int IDC_LIST_RELATED = 1424;
constexpr int IDC_STATIC_RELATED = 1440;
constexpr UINT kModifTabTimer = 10;
constexpr UINT kModifTabTimerMs = 200;

class CDlg_ModifTabDB : public CDialog {
public:
    explicit CDlg_ModifTabDB(CWnd* parent = nullptr);

    // "TAB_VEICOLI", "TAB_PILOTI", "TAB_CAMPIONATI" or "TAB_PISTE"; any other leaves no table.
    void SetTable(const std::string& tableName);
    // Runs the dialog on the caller's tests database with the text set (0, 1, 2 or 6).
    INT_PTR DoModalFor(int textSet, CQirGestioneDBProveFenno* db);
    // After IDOK the position of the selected entry (-1 none); after Cancel -1.
    int GetResult() const { return m_nResult; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;

    void FillValues();
    // Fills the list again and selects the value with this name.
    void FillValuesSelecting(const std::string& name);
    void FillRelatedTests(LONG code);
    // A read of the tests database that failed ends the editor before it
    // changes anything more: told once, naming the file and the cause; the
    // database is closed, so that the test's save opens it again and checks
    // it whole. True when it ended.
    bool StoppedByReadFault();
    void OnSelChangeValues();
    void OnAddValue();
    void OnModifyValue();
    void OnDeleteValue();

    CListBox& Values() { return m_values; }
    CListBox& Related() { return m_related; }
    CEdit& NameField() { return m_name; }

private:
    // The message of the text set: from "CONF_APP_MESSAGES" (sets 1, 2, 6)
    // or the analysis texts' tables (set 0, through the same lookup).
    std::string Message(const char* key6, const char* table0, const char* key0, const std::string& text6,
                        const std::string& text0) const;
    // Removes apostrophes from the name field (telling the user); the cleaned text.
    std::string CheckApostrophes();
    // A name the run files' code page does not keep as typed: refused here,
    // where it is typed, with its characters named; true when refused.
    bool RefuseTypedName(const std::string& name);
    LONG SelectedCode() const;

    CFont m_font;
    int m_nTextSet = -1;
    int m_bEditing = 0;
    int m_nResult = -1;
    LookupTable m_table = kLookupNone;
    CQirGestioneDBProveFenno* m_pDb = nullptr;
    CListBox m_values, m_related;
    CEdit m_name;
};

} // namespace scarvon
