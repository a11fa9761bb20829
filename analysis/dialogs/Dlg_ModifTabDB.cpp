/*
 * Runs a dialog that lists the names of one lookup table (vehicles, drivers, championships or
 * tracks). The user can add, rename and delete names, and the dialog shows the TAB_PROVE tests
 * that use the selected one. SetTable picks the table kind by name and RunModal supplies the
 * database; OnInitDialog ends the dialog at once while the kind is -1. Every table access goes
 * through WithTable, which hands a generic lambda the kind's record set, row type, and code and
 * name members, and each access closes its set afterwards. The list items carry the codes, and a
 * timer keeps the buttons in step with the selection and the typed name.
 */
#include "analysis/dialogs/Dlg_ModifTabDB.h"

#include <algorithm>
#include <cctype>

#include "analysis/dialogs/DialogLanguageSupport.h"
#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace trelvo {

using namespace modif_tab_db;

namespace {

// Describes one table: its database name, the language key and fallback for the window title, the
// byte limit of the name box, and the search code passed to FindRecord on TAB_PROVE to find rows
// by this table's code.
struct STableKind {
    const char* table;
    const char* titleKey;
    const char* titleDefault;
    UINT nameLimit;
    int testsSearch; // the TAB_PROVE search by this table's code
};

// Kinds 0 to 4; kind 0 names a table this dialog does not edit.
constexpr STableKind kKinds[] = {
    {"QIR_TIPOPROVE", nullptr, nullptr, 0, 0},
    {"TAB_VEICOLI", "IDS_10166_VEICOLO", "Vehicle", 39, -8},
    {"TAB_PILOTI", "IDS_10167_PILOTA", "Driver", 39, -9},
    {"TAB_CAMPIONATI", "IDS_10171_CAMPIONATO", "Championship", 100, -10},
    {"TAB_PISTE", "IDS_10190_PISTA", "Track", 39, -7},
};

// Compares byte by byte after tolower, and a string that is a prefix of the other sorts first.
// "abc" against "ABD" gives -1, and "ab" against "abc" also gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The lookup table of a kind, through its typed record set.
template <class Fn> auto WithTable(CQirGestioneDBProveTrelvo& db, int kind, Fn fn) {
    // Kinds 1 to 3 and every other value map to the four tables. Each branch passes the set, an
    // empty row of its own type and pointers to its code and name members, so the lambda must
    // return the same type in all four.
    switch (kind) {
    case 1:
        return fn(db.m_pDbVeicoli.get(), tagVEICOLO_DB{}, &tagVEICOLO_DB::CODICE_VEICOLO,
                  &tagVEICOLO_DB::NOME_VEICOLO);
    case 2:
        return fn(db.m_pDbPiloti.get(), tagPILOTA_DB{}, &tagPILOTA_DB::CODICE_PILOTA,
                  &tagPILOTA_DB::NOME_PILOTA);
    case 3:
        return fn(db.m_pDbCampionati.get(), tagCAMPIONATO_DB{}, &tagCAMPIONATO_DB::CODICE_CAMPIONATO,
                  &tagCAMPIONATO_DB::NOME_CAMPIONATO);
    default:
        return fn(db.m_pDbPiste.get(), tagPISTA_DB{}, &tagPISTA_DB::CODICE_PISTA, &tagPISTA_DB::NOME_PISTA);
    }
}

// The TAB_PROVE column of a kind.
LONG& TestColumn(tagPROVA_DB& row, int kind) {
    // Returns a reference into the row, so callers use it both to set the search key and to clear
    // the value.
    switch (kind) {
    case 1:
        return row.CODICE_VEICOLO;
    case 2:
        return row.CODICE_PILOTA;
    case 3:
        return row.CODICE_CAMPIONATO;
    default:
        return row.CODICE_PISTA;
    }
}

} // namespace

// m_bEditChanged is set by typing in the name box and cleared when the box loses the focus. OnOK
// uses it to tell Enter pressed while a new name is being typed.
CDlg_ModifTabDB::CDlg_ModifTabDB(CWnd* parent, CQirGestioneLingue* languages)
    : CDialog("IDD_MODIFICA_TAB_DB", parent), m_pLanguages(languages) {
    OnNotification(LBN_SELCHANGE, IDC_LIST_VALUES, [this] { OnSelectValue(); });
    OnNotification(EN_CHANGE, IDC_EDIT_NAME, [this] { m_bEditChanged = 1; });
    OnNotification(EN_KILLFOCUS, IDC_EDIT_NAME, [this] { m_bEditChanged = 0; });
    OnNotification(BN_CLICKED, IDC_BUTTON_ADD, [this] { OnAdd(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_MODIFY, [this] { OnModify(); });
    OnNotification(BN_CLICKED, IDC_BUTTON_DELETE, [this] { OnDelete(); });
}

// The last kind whose table name matches wins. An unknown name leaves the kind unchanged, and
// QIR_TIPOPROVE gives kind 0, for which every table access below returns nothing.
void CDlg_ModifTabDB::SetTable(const std::string& tableName) {
    for (int kind = 0; kind < static_cast<int>(std::size(kKinds)); ++kind)
        if (tableName == kKinds[kind].table) m_nTableKind = kind;
}

// The database must be set before DoModal, since OnInitDialog already reads the table.
INT_PTR CDlg_ModifTabDB::RunModal(CQirGestioneDBProveTrelvo* database) {
    m_pDatabase = database;
    return DoModal();
}

bool CDlg_ModifTabDB::SortsBefore(const std::string& a, const std::string& b) {
    const int c = CompareNoCase(a, b);
    // Orders names ignoring case, with plain byte order as the tie-break, so "Abc" sorts before
    // "abc" and no two different names compare as equivalent.
    return c != 0 ? c < 0 : a < b;
}

std::string CDlg_ModifTabDB::Text(const char* key, const char* defaultText) {
    return DialogText(m_pLanguages, defaultText, modif_tab_db::kSection, key);
}

void CDlg_ModifTabDB::Message(const std::string& text) {
    MessageBox(this, text, GetWindowText(), MB_OK);
}

CListBox* CDlg_ModifTabDB::Values() const {
    return GetDlgItemAs<CListBox>(IDC_LIST_VALUES);
}
CListBox* CDlg_ModifTabDB::Related() const {
    return GetDlgItemAs<CListBox>(IDC_LIST_RELATED);
}

BOOL CDlg_ModifTabDB::OnInitDialog() {
    TranslateDialogTexts(m_pLanguages, *this, modif_tab_db::kSection, "IDD_MODIFICA_TAB_DB", static_cast<LONG>(modif_tab_db::IDD));
    SetJapaneseFont(m_pLanguages, m_font, *this, {IDC_EDIT_NAME});
    // A kind that was never set ends the dialog with IDCANCEL before the base initialisation runs.
    if (m_nTableKind == -1) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CDialog::OnInitDialog();
    // The buttons start disabled; the first timer tick enables the ones that apply.
    for (int id : {IDC_BUTTON_ADD, IDC_BUTTON_DELETE, IDC_BUTTON_MODIFY})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(FALSE);
    const STableKind& kind = kKinds[m_nTableKind];
    // Kind 0 has no title key, so its window keeps the translated title and its name box gets no
    // limit.
    if (kind.titleKey) {
        if (auto* edit = GetDlgItemAs<CEdit>(IDC_EDIT_NAME)) edit->SetLimitBytes(kind.nameLimit);
        SetWindowText(Text(kind.titleKey, kind.titleDefault));
    }
    if (CListBox* related = Related()) related->EnableWindow(FALSE);
    FillValueList();
    // Selects the first name in sorted order and shows it with its tests. An empty list leaves no
    // selection.
    SelectValue(0);
    SetTimer(modif_tab_db::kTimer, modif_tab_db::kTimerMs);
    if (CWnd* edit = GetDlgItem(IDC_EDIT_NAME)) edit->SetFocus();
    return FALSE; // the focus is set
}

// --- Table access ------------------------------------------------------------

std::vector<std::pair<LONG, std::string>> CDlg_ModifTabDB::ReadTable() {
    std::vector<std::pair<LONG, std::string>> rows;
    // Returns an empty result when there is no open database or the kind is 0 or unset.
    if (!m_pDatabase || !m_pDatabase->IsOpened() || m_nTableKind < 1) return rows;
    WithTable(*m_pDatabase, m_nTableKind, [&](auto* set, auto row, auto code, auto name) {
        if (!set) return 0;
        // FindRecord returns 1 for each row found, and the loop copies code and name until it
        // returns anything else.
        for (int r = set->FindRecord(&row, find_code::kFirst, ""); r == 1;
             r = set->FindRecord(&row, find_code::kNext, ""))
            rows.emplace_back(row.*code, row.*name);
        set->CloseIfOpen();
        return 1;
    });
    return rows;
}

std::vector<CDlg_ModifTabDB::SRelatedTest> CDlg_ModifTabDB::ReadRelatedTests(LONG code) {
    std::vector<SRelatedTest> tests;
    // A negative code, as SelectedCode gives when nothing is selected, finds nothing.
    if (code < 0 || !m_pDatabase || !m_pDatabase->IsOpened() || !m_pDatabase->m_pDbProve || m_nTableKind < 1)
        return tests;
    CKXDbProve& prove = *m_pDatabase->m_pDbProve;
    tagPROVA_DB row;
    // Only the kind's column is set in the search row, and the kind's testsSearch code makes
    // FindRecord search by it.
    TestColumn(row, m_nTableKind) = code;
    for (int r = prove.FindRecord(&row, kKinds[m_nTableKind].testsSearch, ""); r == 1;
         r = prove.FindRecord(&row, find_code::kNext, ""))
        tests.push_back({row.CODICE_PROVA, row.NOME_PROVA + " (" + row.NOME_FILE + ")"});
    prove.CloseIfOpen();
    return tests;
}

void CDlg_ModifTabDB::ClearCodeInTests(LONG code) {
    if (!m_pDatabase || !m_pDatabase->IsOpened() || !m_pDatabase->m_pDbProve || m_nTableKind < 1) return;
    CKXDbProve& prove = *m_pDatabase->m_pDbProve;
    // The rows first, then each written back by its code.
    std::vector<tagPROVA_DB> rows;
    tagPROVA_DB row;
    TestColumn(row, m_nTableKind) = code;
    for (int r = prove.FindRecord(&row, kKinds[m_nTableKind].testsSearch, ""); r == 1;
         r = prove.FindRecord(&row, find_code::kNext, ""))
        rows.push_back(row);
    prove.CloseIfOpen();
    // Each test keeps its row but has the kind's column set to 0, the code of the default value
    // that cannot be modified or deleted.
    for (tagPROVA_DB& test : rows) {
        TestColumn(test, m_nTableKind) = 0;
        prove.UpdateRecord(test, TRUE);
    }
    prove.CloseIfOpen();
}

int CDlg_ModifTabDB::AddName(const std::string& name) {
    if (!m_pDatabase || !m_pDatabase->IsOpened() || m_nTableKind < 1) return 0;
    return WithTable(*m_pDatabase, m_nTableKind, [&](auto* set, auto row, auto, auto nameField) {
        if (!set) return 0;
        // Only the name is set; the code stays as the empty row has it.
        row.*nameField = name;
        const int result = set->AddRecord(row);
        set->CloseIfOpen();
        return result;
    });
}

int CDlg_ModifTabDB::RenameCode(LONG code, const std::string& name) {
    if (!m_pDatabase || !m_pDatabase->IsOpened() || m_nTableKind < 1) return 0;
    return WithTable(*m_pDatabase, m_nTableKind, [&](auto* set, auto row, auto codeField, auto nameField) {
        if (!set) return 0;
        row.*codeField = code;
        row.*nameField = name;
        const int result = set->UpdateRecord(row, TRUE);
        set->CloseIfOpen();
        return result;
    });
}

int CDlg_ModifTabDB::DeleteCode(LONG code) {
    if (!m_pDatabase || !m_pDatabase->IsOpened() || m_nTableKind < 1) return 0;
    return WithTable(*m_pDatabase, m_nTableKind, [&](auto* set, auto row, auto codeField, auto) {
        if (!set) return 0;
        row.*codeField = code;
        const int result = set->DeleteRecord(row);
        set->CloseIfOpen();
        return result;
    });
}

// --- Lists -------------------------------------------------------------------

void CDlg_ModifTabDB::FillValueList() {
    CListBox* list = Values();
    if (!list) return;
    list->ResetContent();
    std::vector<std::pair<LONG, std::string>> rows = ReadTable();
    // Sorted once here rather than by inserting each name in place.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(a.second, b.second); });
    // The index returned by AddString receives the item data, so each item keeps its own code. The
    // code is stored through intptr_t so a negative code keeps its sign on the way back in
    // SelectedCode.
    for (const auto& [code, name] : rows) {
        const int at = list->AddString(name);
        list->SetItemData(
            at, static_cast<DWORD_PTR>(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(code))));
    }
}

void CDlg_ModifTabDB::FillRelatedTests(LONG code) {
    CListBox* list = Related();
    if (!list) return;
    list->ResetContent();
    for (const SRelatedTest& test : ReadRelatedTests(code)) {
        const int at = list->AddString(test.text);
        list->SetItemData(at, static_cast<DWORD_PTR>(static_cast<std::intptr_t>(test.code)));
    }
}

// Returns -1 when there is no list or no selection.
LONG CDlg_ModifTabDB::SelectedCode() const {
    CListBox* list = Values();
    if (!list) return -1;
    const int sel = list->GetCurSel();
    if (sel < 0) return -1;
    return static_cast<LONG>(static_cast<std::intptr_t>(list->GetItemData(sel)));
}

int CDlg_ModifTabDB::FindExactInValues(const std::string& name) const {
    CListBox* list = Values();
    if (!list) return -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetText(i) == name) return i;
    return -1;
}

// Used to keep out names that differ from a listed one only in case.
int CDlg_ModifTabDB::FindNoCaseInValues(const std::string& name) const {
    CListBox* list = Values();
    if (!list) return -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (CompareNoCase(list->GetText(i), name) == 0) return i;
    return -1;
}

void CDlg_ModifTabDB::SelectValue(int index) {
    // The handler is called directly so the name box and the related list follow a selection made
    // in code. An index of -1, as FindExactInValues gives for a missing name, leaves no selection,
    // and OnSelectValue then changes nothing.
    if (CListBox* list = Values()) list->SetCurSel(index);
    OnSelectValue();
}

void CDlg_ModifTabDB::OnSelectValue() {
    CListBox* list = Values();
    if (!list) return;
    const int sel = list->GetCurSel();
    if (sel < 0) return;
    SetDlgItemText(IDC_EDIT_NAME, list->GetText(sel));
    FillRelatedTests(SelectedCode());
}

// --- Buttons -----------------------------------------------------------------

void CDlg_ModifTabDB::UpdateButtons() {
    CListBox* list = Values();
    const bool selected = list && list->GetCurSel() >= 0;
    // Code 0 is the default value: it can be selected but neither renamed nor deleted.
    const bool editable = selected && SelectedCode() != 0;
    const std::string name = GetDlgItemText(IDC_EDIT_NAME);
    if (CWnd* b = GetDlgItem(IDC_BUTTON_DELETE)) b->EnableWindow(editable ? TRUE : FALSE);
    if (CWnd* b = GetDlgItem(IDC_BUTTON_ADD))
        b->EnableWindow(!name.empty() && FindNoCaseInValues(name) < 0 ? TRUE : FALSE);
    if (CWnd* b = GetDlgItem(IDC_BUTTON_MODIFY)) b->EnableWindow(editable && !name.empty() ? TRUE : FALSE);
}

void CDlg_ModifTabDB::OnTimer(UINT_PTR id) {
    // Runs every kTimerMs milliseconds from OnInitDialog until OK or Cancel kills the timer.
    if (id == modif_tab_db::kTimer) UpdateButtons();
}

bool CDlg_ModifTabDB::CleanedName(std::string& name) {
    name = GetDlgItemText(IDC_EDIT_NAME);
    // Apostrophes are removed from the name and from the box after a message, so O'Neil becomes
    // ONeil. The cleaned name still goes on to the code-page check.
    if (name.find('\'') != std::string::npos) {
        Message(Text("MSG_NOAPOSTROFO", "Inserted name can NOT use ' ' ' character."));
        name.erase(std::remove(name.begin(), name.end(), '\''), name.end());
        SetDlgItemText(IDC_EDIT_NAME, name);
    }
    // The names go into run files: refused here, where they are typed.
    return !CDialogTexts::RefuseOutsideCodePage(m_pLanguages, *this, IDC_EDIT_NAME, name);
}

void CDlg_ModifTabDB::OnAdd() {
    if (m_nTableKind < 1) return;
    std::string name;
    if (!CleanedName(name)) return;
    if (!name.empty()) {
        // The list may be older than the table: the download program adds
        // values too. Decide on the table as it is now.
        FillValueList();
        const int existing = FindNoCaseInValues(name);
        if (existing >= 0) {
            Message(Text("MSG_VALUE_EXISTS", "This value is already in the database."));
            // An existing name, with case ignored, is selected instead of being added a second
            // time.
            SelectValue(existing);
        } else {
            AddName(name);
            FillValueList();
            // If the add failed, the exact name is missing, FindExactInValues gives -1 and nothing
            // is selected.
            SelectValue(FindExactInValues(name));
        }
    }
    // Cleared so that the next Enter closes the dialog instead of adding again.
    m_bEditChanged = 0;
}

void CDlg_ModifTabDB::OnModify() {
    if (m_nTableKind < 1) return;
    std::string name;
    if (!CleanedName(name)) return;
    const LONG code = SelectedCode();
    CListBox* list = Values();
    if (list && list->GetCurSel() >= 0 && !name.empty()) {
        // The default value is refused before any write.
        if (code == 0) {
            Message(Text("IDS_10226_NOMODIFDEFVAL", "It's impossible to modify the default value."));
            return;
        }
        RenameCode(code, name);
        FillValueList();
        SelectValue(FindExactInValues(name));
        m_bEditChanged = 0;
    }
}

void CDlg_ModifTabDB::OnDelete() {
    CListBox* list = Values();
    if (m_nTableKind < 1 || !list || list->GetCurSel() < 0) {
        m_bEditChanged = 0;
        return;
    }
    const LONG code = SelectedCode();
    if (code == 0) {
        Message(Text("IDS_10226_NOMODIFDEFVAL", "It's impossible to modify the default value."));
        return;
    }
    // The tests using the value are read again: the list shown may be older
    // than the tests the download program recorded meanwhile.
    FillRelatedTests(code);
    CListBox* related = Related();
    // The user is asked only when some test uses the value; No keeps both the value and the tests.
    if (related && related->GetCount() > 0) {
        const int answer = MessageBox(
            this,
            Text("IDS_10229_SETALLNONE", "The field in related tests will be set to 'None', continue?"),
            GetWindowText(), MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) return;
    }
    // The tests are set to code 0 before the value goes, so no test is left with the deleted code.
    ClearCodeInTests(code);
    DeleteCode(code);
    // A test recorded with the value while it was being deleted is set to none as well.
    ClearCodeInTests(code);
    FillValueList();
    SelectValue(0);
    // SelectValue(0) filled the related list for the first name, and it is emptied here, so after
    // a delete the list shows no tests.
    if (related) related->ResetContent();
    m_bEditChanged = 0;
}

void CDlg_ModifTabDB::OnOK() {
    // Refreshed now so the Add button's state matches the text as it stands, not as it was at the
    // last timer tick.
    UpdateButtons();
    CWnd* add = GetDlgItem(IDC_BUTTON_ADD);
    // Enter while an addable new name is typed adds it and keeps the dialog open.
    if (m_bEditChanged && add && add->IsWindowEnabled()) {
        OnAdd();
        return;
    }
    CListBox* list = Values();
    m_nSelectedIndex = list ? list->GetCurSel() : -1;
    // m_nSelectedIndex holds the chosen list position, or -1 for none.
    if (m_nSelectedIndex < 0) m_nSelectedIndex = -1;
    KillTimer(modif_tab_db::kTimer);
    EndDialog(IDOK);
}

void CDlg_ModifTabDB::OnCancel() {
    // Cancel reports no selection.
    m_nSelectedIndex = -1;
    KillTimer(modif_tab_db::kTimer);
    EndDialog(IDCANCEL);
}

} // namespace trelvo
