/*
 * Edits one lookup table of the tests database. SetTable and DoModalFor must set the table and
 * database before the dialog runs, since OnInitDialog cancels when either is missing. The list
 * holds each row's name, with its code as item data; selecting a row fills the name field and the
 * list of tests that use it. A 200 ms timer enables Add, Modify and Delete from the current text
 * and selection. After each database read, StoppedByReadFault checks for a fault and ends the
 * dialog, closing the database.
 */
#include "download/ui/DlgModifTabDB.h"

#include "download/foundations/GestioneLingue.h"
#include "download/foundations/QirGestioneDBProveFenno.h"
#include "download/logger/DownloadTexts.h"
#include "download/ui/DialogSupport.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

// Per-table look: limit is the name field's byte limit, title6 the caption key for text sets other
// than 0, title0 the key for set 0, and defaultTitle the caption when no text is found.
struct TableLook {
    int limit;
    const char* title6;
    const char* title0;
    const char* defaultTitle;
};

const TableLook* LookOf(LookupTable table) {
    static const TableLook looks[] = {
        {39, "IDS_MSGAPP_394_VEHICLE", "IDS_10166_VEICOLO", "Vehicle"},
        {39, "IDS_MSGAPP_395_PILOTA", "IDS_10167_PILOTA", "Driver"},
        {100, "IDS_MSGAPP_396_CAMPIONATO", "IDS_10171_CAMPIONATO", "Championship"},
        {39, "IDS_MSGAPP_397_PISTA", "IDS_10190_PISTA", "Track"},
    };
    // The index is table - 1, so kLookupVehicles must be 1 and the four tables must run
    // consecutively; kLookupTracks - 1 picks the fourth row.
    if (table < kLookupVehicles || table > kLookupTracks) return nullptr;
    return &looks[table - 1];
}

bool KnownTextSet(int set) {
    return set == 0 || set == 1 || set == 2 || set == 6;
}

} // namespace

CDlg_ModifTabDB::CDlg_ModifTabDB(CWnd* parent) : CDialog("IDD_MODIFICA_TAB_DB", parent) {
    OnNotification(BN_CLICKED, IDC_ADD_VALUE, [this] { OnAddValue(); });
    OnNotification(BN_CLICKED, IDC_MODIFY_VALUE, [this] { OnModifyValue(); });
    OnNotification(BN_CLICKED, IDC_DELETE_VALUE, [this] { OnDeleteValue(); });
    OnNotification(LBN_SELCHANGE, IDC_LIST_VALUES, [this] { OnSelChangeValues(); });
    // m_bEditing marks text typed since the field last lost focus; OnOK uses it to turn Return
    // into Add.
    OnNotification(EN_CHANGE, IDC_EDIT_VALUE, [this] { m_bEditing = 1; });
    OnNotification(EN_KILLFOCUS, IDC_EDIT_VALUE, [this] { m_bEditing = 0; });
}

void CDlg_ModifTabDB::SetTable(const std::string& tableName) {
    m_table = LookupTableOfName(tableName);
}

INT_PTR CDlg_ModifTabDB::DoModalFor(int textSet, CQirGestioneDBProveFenno* db) {
    m_nTextSet = textSet;
    m_pDb = db;
    return DoModal();
}

std::string CDlg_ModifTabDB::Message(const char* key6, const char* table0, const char* key0,
                                     const std::string& text6, const std::string& text0) const {
    // Every text set other than 0 reads CONF_APP_MESSAGES through key6.
    if (m_nTextSet != 0) return AppMessageText(key6, text6);
    // The analysis program's texts are not in the download program's
    // language database; its default stands.
    if (CGestioneLingue* language = GetLanguageManager(4)) return language->GetText(text0, table0, key0);
    return text0;
}

BOOL CDlg_ModifTabDB::OnInitDialog() {
    // This runs before CDialog::OnInitDialog: without a table or database, the dialog ends at once
    // with IDCANCEL and a result of -1.
    if (m_table == kLookupNone || !m_pDb) {
        OnCancel();
        return FALSE;
    }
    CDialog::OnInitDialog();
    m_values.SubclassDlgItem(IDC_LIST_VALUES, this);
    m_related.SubclassDlgItem(IDC_LIST_RELATED, this);
    m_name.SubclassDlgItem(IDC_EDIT_VALUE, this);
    if (UsesJapaneseUiFont())
        ApplyJapaneseUiFont(
            *this, m_font,
            {IDC_EDIT_VALUE, IDOK, IDCANCEL, IDC_ADD_VALUE, IDC_MODIFY_VALUE, IDC_DELETE_VALUE});
    TranslateDownloadDialog(*this, "IDD_MODIFICA_TAB_DB", "IDD_MODIFICA_TAB_DB", IDD_MODIFICA_TAB_DB);
    // The buttons start disabled; the timer enables them at its first tick.
    for (int id : {IDC_ADD_VALUE, IDC_MODIFY_VALUE, IDC_DELETE_VALUE})
        if (CWnd* b = GetDlgItem(id)) b->EnableWindow(FALSE);
    // Only text sets 0, 1, 2 and 6 get the table's byte limit and caption; LookOf is used
    // unchecked here, which relies on m_table being one of the four tables.
    if (KnownTextSet(m_nTextSet)) {
        const TableLook* look = LookOf(m_table);
        m_name.SetLimitBytes(static_cast<std::size_t>(look->limit));
        SetWindowText(
            Message(look->title6, "APP_MESSAGES", look->title0, look->defaultTitle, look->defaultTitle));
    }
    m_related.EnableWindow(FALSE);
    FillValues();
    // A read fault has already ended the dialog, so nothing more is set up.
    if (StoppedByReadFault()) return FALSE;
    m_values.SetCurSel(0);
    SetTimer(kModifTabTimer, kModifTabTimerMs);
    m_name.SetFocus();
    // FALSE because the focus was set on the name field just above.
    return FALSE;
}

void CDlg_ModifTabDB::FillValues() {
    m_values.ResetContent();
    if (!m_pDb) return;
    for (const LookupRow& row : ReadLookupRows(*m_pDb, m_table)) {
        const int at = m_values.AddString(row.name);
        // The row's code rides in the item data and is read back by SelectedCode.
        m_values.SetItemData(at, static_cast<DWORD_PTR>(row.code));
    }
}

void CDlg_ModifTabDB::FillRelatedTests(LONG code) {
    m_related.ResetContent();
    // A negative code (no selection) leaves the related list empty.
    if (code < 0 || !m_pDb) return;
    for (const tagPROVA_DB& test : ReadTestsUsing(*m_pDb, m_table, code)) {
        const int at = m_related.AddString(test.NOME_PROVA + " (" + test.NOME_FILE + ")");
        m_related.SetItemData(at, static_cast<DWORD_PTR>(test.CODICE_PROVA));
    }
}

LONG CDlg_ModifTabDB::SelectedCode() const {
    const int s = m_values.GetCurSel();
    // -1 when nothing is selected; code 0 is the protected default entry.
    return s < 0 ? -1 : static_cast<LONG>(m_values.GetItemData(s));
}

void CDlg_ModifTabDB::OnTimer(UINT_PTR id) {
    if (id == kModifTabTimer) {
        const int s = m_values.GetCurSel();
        const LONG c = SelectedCode();
        const std::string t = m_name.GetWindowText();
        bool listed = false;
        // The comparison ignores case, so typing "Ferrari" while "FERRARI" is listed keeps Add
        // disabled.
        for (int i = 0, n = m_values.GetCount(); i < n && !listed; ++i)
            listed = platform::EqualsNoCase(m_values.GetText(i), t);
        // Delete and Modify need a selection other than the default entry (code 0); Add needs a
        // non-empty name that is not already listed.
        if (CWnd* b = GetDlgItem(IDC_DELETE_VALUE)) b->EnableWindow(s >= 0 && c != 0);
        if (CWnd* b = GetDlgItem(IDC_ADD_VALUE)) b->EnableWindow(!t.empty() && !listed);
        if (CWnd* b = GetDlgItem(IDC_MODIFY_VALUE)) b->EnableWindow(s >= 0 && !t.empty() && c != 0);
    }
    CDialog::OnTimer(id);
}

void CDlg_ModifTabDB::OnSelChangeValues() {
    const int s = m_values.GetCurSel();
    if (s < 0) return;
    m_name.SetWindowText(m_values.GetText(s));
    FillRelatedTests(SelectedCode());
    // A fault while reading the related tests ends the dialog; the result is not needed here.
    StoppedByReadFault();
}

bool CDlg_ModifTabDB::StoppedByReadFault() {
    // A closed or absent database has no fault to report.
    if (!m_pDb || !m_pDb->IsOpen()) return false;
    const std::string fault = m_pDb->ReadFault();
    if (fault.empty()) return false;
    AfxMessageBox(TestsDbNotReadText(m_pDb->DatabaseFile(), fault), MB_ICONERROR);
    m_pDb->Close();
    EndDialog(IDCANCEL);
    return true;
}

std::string CDlg_ModifTabDB::CheckApostrophes() {
    std::string text = m_name.GetWindowText();
    if (text.find('\'') != std::string::npos) {
        AfxMessageBox(Message("IDS_MSGAPP_425_NONUSAREAPOSTROFO", "MSG_TABLE", "MSG_NOAPOSTROFO",
                              "Inserted name cannot use ' ' ' character.",
                              "Inserted name can NOT use ' ' ' character."),
                      MB_OK);
        // All apostrophes go: "O'Brien" becomes "OBrien", and the field shows the cleaned text.
        std::erase(text, '\'');
        m_name.SetWindowText(text);
    }
    return text;
}

bool CDlg_ModifTabDB::RefuseTypedName(const std::string& name) {
    const std::string refused = RefusedCharactersText(name);
    if (refused.empty()) return false;
    AfxMessageBox(refused, MB_ICONWARNING);
    m_name.SetFocus();
    // The whole name is selected so the user can retype it.
    m_name.SetSel(0, -1);
    return true;
}

void CDlg_ModifTabDB::FillValuesSelecting(const std::string& name) {
    FillValues();
    if (StoppedByReadFault()) return;
    for (int i = 0, n = m_values.GetCount(); i < n; ++i)
        if (m_values.GetText(i) == name) {
            m_values.SetCurSel(i);
            break;
        }
}

void CDlg_ModifTabDB::OnAddValue() {
    const std::string name = CheckApostrophes();
    if (RefuseTypedName(name)) return;
    // An empty name, such as one made only of apostrophes, adds nothing.
    if (!name.empty() && m_pDb) {
        AddLookupRow(*m_pDb, m_table, name);
        FillValuesSelecting(name);
    }
    m_bEditing = 0;
}

void CDlg_ModifTabDB::OnModifyValue() {
    const std::string name = CheckApostrophes();
    if (RefuseTypedName(name)) return;
    const int s = m_values.GetCurSel();
    if (s >= 0 && !name.empty() && m_pDb) {
        const LONG code = SelectedCode();
        // The default entry cannot be renamed; the early return leaves m_bEditing set.
        if (code == 0) {
            AfxMessageBox(Message("IDS_MSGAPP_398_NOMODIFDEFVAL", "APP_MESSAGES", "IDS_10226_NOMODIFDEFVAL",
                                  "It's impossible to modify the default value.",
                                  "It's impossible to modify the default value."),
                          MB_OK);
            return;
        }
        RenameLookupRow(*m_pDb, m_table, code, name);
        FillValuesSelecting(name);
    }
    m_bEditing = 0;
}

void CDlg_ModifTabDB::OnDeleteValue() {
    const int s = m_values.GetCurSel();
    if (s < 0 || !m_pDb) return;
    const LONG code = SelectedCode();
    if (code == 0) {
        AfxMessageBox(Message("IDS_MSGAPP_398_NOMODIFDEFVAL", "APP_MESSAGES", "IDS_10226_NOMODIFDEFVAL",
                              "It's impossible to modify the default value.",
                              "It's impossible to modify the default value."),
                      MB_OK);
        return;
    }
    // Whether any test uses the entry decides the questions. With related tests, two questions are
    // asked in turn (tests, then tests and maps); without them, one about maps is asked. Any
    // answer other than Yes stops the delete.
    const bool related = m_related.GetCount() > 0;
    if (related && AfxMessageBox(Message("IDS_MSGAPP_399_SETALLNONE", "APP_MESSAGES", "IDS_10229_SETALLNONE",
                                         "The field in related tests will be set to 'None', continue?",
                                         "The field in related tests will be set to 'None', continue?"),
                                 MB_YESNO) != IDYES)
        return;
    if (!related &&
        AfxMessageBox(Message("IDS_MSGAPP_400_SETMAPSNONE", "APP_MESSAGES", "IDS_10272_SETMAPSNONE",
                              "The field in related maps will be set to 'None', continue?",
                              "The field in related maps will be set to 'None', continue?"),
                      MB_YESNO) != IDYES)
        return;
    if (related &&
        AfxMessageBox(Message("IDS_MSGAPP_401_TESTANDMAPNONE", "APP_MESSAGES", "IDS_10273_TESTANDMAPNONE",
                              "The field in related tests and maps will be set to 'None', continue?",
                              "The field in related tests and maps will be set to 'None', continue?"),
                      MB_YESNO) != IDYES)
        return;
    // The tests that use the name are read first: a read that fails leaves
    // the name in its table, so that no test keeps a code without its row.
    ResetTestsUsing(*m_pDb, m_table, code);
    if (StoppedByReadFault()) return;
    DeleteLookupRow(*m_pDb, m_table, code);
    FillValues();
    if (StoppedByReadFault()) return;
    // The first entry is selected, but SetCurSel sends no selection-change notification, so the
    // related list is cleared by hand rather than refilled.
    m_values.SetCurSel(0);
    m_related.ResetContent();
    m_bEditing = 0;
}

void CDlg_ModifTabDB::OnOK() {
    const CWnd* add = GetDlgItem(IDC_ADD_VALUE);
    // Return with a typed name that is not yet listed adds it instead of closing; Add's enabled
    // state comes from the timer, so it can lag the text by one tick.
    if (m_bEditing && add && add->IsWindowEnabled()) {
        OnAddValue(); // Return in the name field adds the typed name
        return;
    }
    // The result is a list position, not the row's code; the caller applies it to its own box
    // refilled from the same table.
    m_nResult = m_values.GetCurSel();
    EndDialog(IDOK);
}

void CDlg_ModifTabDB::OnCancel() {
    m_nResult = -1;
    EndDialog(IDCANCEL);
}

} // namespace scarvon
