/*
 * Edits a test's properties: its name, its comments and the championship, driver, track and
 * vehicle chosen from the four lookup tables of the tests database. Each combo is described by an
 * STableBox that points at the member holding the chosen name and the one holding the chosen code.
 * OnInitDialog fills the combos from the tables and selects the run file's names. A name not yet
 * in a table is offered as a pending entry and added to the table only when OK keeps it. The Add /
 * Modify buttons run the Database manager, then refill that combo. A timer keeps OK disabled while
 * the name is blank, and OnOK writes every chosen name and code through the boxes.
 */
#include "analysis/dialogs/Dlg_Properties.h"

#include "analysis/dialogs/Dlg_ModifTabDB.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "analysis/dialogs/DialogTexts.h"
#include "analysis/foundations/QirGestioneDBProveTrelvo.h"
#include "analysis/foundations/QirGestioneLingue.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

namespace trelvo {

namespace {

// Characters removed from the test name as it is typed.
constexpr const char* kForbidden = "\\/:*?'\"<>.";

// The lookup-table operations the dialog needs, on a typed record set.
template <class Row, LONG Row::*Code, std::string Row::*Name>
LONG FindByName(CKXDbLookupTableT<Row, Code, Name>* set, const std::string& name) {
    // A null record set, or a FindRecord result other than 1, gives -1. Otherwise the code comes
    // from the row that FindRecord filled.
    if (!set) return -1;
    Row row;
    row.*Name = name;
    return set->FindRecord(&row, -5, "") == 1 ? row.*Code : -1;
}

// Looks a row up by its code; the name is written only when the row is found.
template <class Row, LONG Row::*Code, std::string Row::*Name>
LONG FindByCode(CKXDbLookupTableT<Row, Code, Name>* set, LONG code, std::string& name) {
    if (!set) return -1;
    Row row;
    row.*Code = code;
    if (set->FindRecord(&row, -6, "") != 1) return -1;
    name = row.*Name;
    return row.*Code;
}

// Only the name is set here; the caller reads the row's code back by name after the add.
template <class Row, LONG Row::*Code, std::string Row::*Name>
void Add(CKXDbLookupTableT<Row, Code, Name>* set, const std::string& name) {
    if (!set) return;
    Row row;
    row.*Name = name;
    set->AddRecord(row);
}

// Calls fn with the record set of a table.
template <class Fn> auto WithTable(CQirGestioneDBProveTrelvo* db, const std::string& table, Fn fn) {
    using Result = decltype(fn(static_cast<CKXDbPiloti*>(nullptr)));
    // Without a database the result is value-initialised. A table name that is not championships,
    // drivers or tracks goes to the vehicles set. Every lambda must return the same type for each
    // record set, since Result is taken from the drivers' set.
    if (!db) return Result{};
    if (table == "TAB_CAMPIONATI") return fn(db->m_pDbCampionati.get());
    if (table == "TAB_PILOTI") return fn(db->m_pDbPiloti.get());
    if (table == "TAB_PISTE") return fn(db->m_pDbPiste.get());
    return fn(db->m_pDbVeicoli.get());
}

// Removes every apostrophe from the run file's names before they are shown or matched.
std::string WithoutApostrophes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\''), text.end());
    return text;
}

// A championship text that starts with the byte 0xCC (also as the character
// it stands for once converted) means no championship.
bool IsNoChampionship(const std::string& text) {
    return (!text.empty() && static_cast<unsigned char>(text[0]) == 0xCC) || text.rfind("\xC3\x8C", 0) == 0;
}

// The order of the sorted boxes: without regard to case, then byte by byte.
bool SortsBefore(const std::string& a, const std::string& b) {
    // Case is ignored first, then exact bytes break ties. For example, "ABC" sorts before "abc"
    // because 'A' (65) is less than 'a' (97). Equal names keep their earlier order through
    // stable_sort.
    const int c = platform::CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

// The name and comments decoded here are read again in OnInitDialog with the run file's code page.
// The four boxes are listed in the order championship, driver, track, vehicle.
CDlg_Properties::CDlg_Properties(tagZOZ_TESTINFO& testInfo, const std::string& championship, CWnd* parent,
                                 CQirGestioneDBProveTrelvo* testsDatabase, CQirGestioneLingue* languages)
    : CDialog(static_cast<UINT>(IDD), parent), m_testInfo(testInfo), m_strChampionship(championship),
      m_strComments(ZozText(testInfo.comment)), m_strTestName(ZozText(testInfo.testName)),
      m_pTestsDatabase(testsDatabase),
      m_pLanguages(languages), m_boxes{
                                   {"TAB_CAMPIONATI", IDC_COMBO_CHAMPIONSHIP, &m_strNomeCampionato,
                                    &m_CODICE_CAMPIONATO},
                                   {"TAB_PILOTI", IDC_COMBO_DRIVER, &m_strNomePilota, &m_CODICE_PILOTA},
                                   {"TAB_PISTE", IDC_COMBO_TRACK, &m_strNomePista, &m_CODICE_PISTA},
                                   {"TAB_VEICOLI", IDC_COMBO_VEHICLE, &m_strNomeVeicolo, &m_CODICE_VEICOLO}} {
    // Add / Modify open the Database manager on the box's table.
    m_runDatabaseManager = [this](const std::string& table, CWnd* owner, int& selected) {
        // Returns IDOK or IDCANCEL. The selected index is -1 after Cancel, or else a position in
        // the manager's value list.
        CDlg_ModifTabDB manager(owner, m_pLanguages);
        manager.SetTable(table);
        const auto result = static_cast<int>(manager.RunModal(m_pTestsDatabase));
        selected = manager.GetSelectedIndex();
        return result;
    };
    for (const STableBox& box : m_boxes) {
        // The lambda holds a reference to the box inside m_boxes. A change of selection copies the
        // combo's text into the box's name, and UpdateData(FALSE) then rewrites the name and
        // comments boxes from their members.
        OnNotification(CBN_SELCHANGE, box.comboId, [this, &box] {
            if (auto* combo = GetDlgItemAs<CComboBox>(box.comboId); combo && combo->GetCurSel() != CB_ERR)
                *box.chosenName = combo->GetLBText(combo->GetCurSel());
            UpdateData(FALSE);
        });
    }
    OnNotification(BN_CLICKED, IDC_BUTTON_CHAMPIONSHIP, [this] { OnDatabaseManager(Box("TAB_CAMPIONATI")); });
    OnNotification(BN_CLICKED, IDC_BUTTON_DRIVER, [this] { OnDatabaseManager(Box("TAB_PILOTI")); });
    OnNotification(BN_CLICKED, IDC_BUTTON_TRACK, [this] { OnDatabaseManager(Box("TAB_PISTE")); });
    OnNotification(BN_CLICKED, IDC_BUTTON_VEHICLE, [this] { OnDatabaseManager(Box("TAB_VEICOLI")); });
    // Every edit marks the name as typed, so OnOK checks it against the code page and OnCancel
    // asks before it drops the change.
    OnNotification(EN_CHANGE, IDC_TEST_NAME, [this] {
        m_bNameModified = true;
        OnTestNameChanged();
    });
    OnNotification(EN_CHANGE, IDC_COMMENTS, [this] { m_bCommentsModified = true; });
    OnNotification(EN_KILLFOCUS, IDC_COMMENTS, [this] { UpdateData(TRUE); });
}

// A table name that no box has falls back to the first box, the championship.
const CDlg_Properties::STableBox& CDlg_Properties::Box(const char* table) const {
    for (const STableBox& box : m_boxes)
        if (std::string(box.table) == table) return box;
    return m_boxes[0];
}

void CDlg_Properties::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_TEST_NAME, m_strTestName);
    DDX_Text(pDX, IDC_COMMENTS, m_strComments);
}

// The caret is the position in the cleaned text where the last removed character stood, or -1 when
// nothing was removed. For example, "a:b" gives "ab" with caret 1.
std::string CDlg_Properties::RemoveForbiddenCharacters(const std::string& text, int& caret) {
    std::string out;
    out.reserve(text.size());
    caret = -1;
    for (char c : text) {
        if (std::string_view(kForbidden).find(c) != std::string_view::npos) {
            caret = static_cast<int>(out.size());
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Returns true for an empty name and for a name made only of spaces, tabs and ideographic spaces
// (three bytes each). For example, "  " gives true and "\xE3\x80\x80x" gives false.
bool CDlg_Properties::NamesNoTest(const std::string& name) {
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == ' ' || name[i] == '\t') {
            ++i;
        } else if (name.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            i += kIdeographicSpace.size();
        } else {
            return false;
        }
    }
    return true;
}

void CDlg_Properties::OnTestNameChanged() {
    auto* edit = GetDlgItemAs<CEdit>(IDC_TEST_NAME);
    if (!edit) return;
    int caret = -1;
    const std::string cleaned = RemoveForbiddenCharacters(edit->GetWindowText(), caret);
    // Returns when nothing was removed. This also ends the second EN_CHANGE that SetWindowText may
    // send, because the cleaned text holds no forbidden character.
    if (caret < 0) return;
    edit->SetWindowText(cleaned);
    // The caret stays where the last character went (counted in characters).
    int chars = 0;
    // Turns the byte caret into a character count by counting the bytes that are not UTF-8
    // continuation bytes. For example, "é:" becomes "é" (two bytes) with caret 2, which gives 1
    // character.
    for (int i = 0; i < caret; ++i)
        if ((static_cast<unsigned char>(cleaned[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) ++chars;
    edit->SetSel(chars, chars);
}

LONG CDlg_Properties::FindCodeByName(const STableBox& box, const std::string& name) {
    // An empty name is never looked up, so it always counts as missing from the table.
    if (name.empty()) return -1;
    return WithTable(m_pTestsDatabase, box.table, [&](auto* set) { return FindByName(set, name); });
}

// The default row is the one with code 0; -1 when the table has no such row.
LONG CDlg_Properties::FindDefaultRow(const STableBox& box, std::string& name) {
    return WithTable(m_pTestsDatabase, box.table, [&](auto* set) { return FindByCode(set, 0, name); });
}

LONG CDlg_Properties::AddName(const STableBox& box, const std::string& name) {
    WithTable(m_pTestsDatabase, box.table, [&](auto* set) {
        Add(set, name);
        return 0;
    });
    // The code is read back by name. If the add left no row with that name, the lookup gives -1.
    return FindCodeByName(box, name);
}

void CDlg_Properties::FillCombo(const STableBox& box) {
    auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
    if (!combo) return;
    combo->ResetContent();
    std::map<LONG, std::string> rows;
    if (m_pTestsDatabase) {
        CKXDbLookupTable* set = nullptr;
        const std::string table = box.table;
        if (table == "TAB_CAMPIONATI") set = m_pTestsDatabase->m_pDbCampionati.get();
        if (table == "TAB_PILOTI") set = m_pTestsDatabase->m_pDbPiloti.get();
        if (table == "TAB_PISTE") set = m_pTestsDatabase->m_pDbPiste.get();
        if (table == "TAB_VEICOLI") set = m_pTestsDatabase->m_pDbVeicoli.get();
        // The map is keyed by code, so rows enter the sort in code order, and names that compare
        // equal stay in that order.
        if (set) set->LoadCodeNameMap(rows);
    }
    std::vector<std::pair<std::string, LONG>> sorted;
    sorted.reserve(rows.size());
    for (const auto& [code, name] : rows)
        sorted.emplace_back(name, code);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(a.first, b.first); });
    int selected = CB_ERR;
    for (const auto& [name, code] : sorted) {
        const int index = combo->AddString(name);
        combo->SetItemData(index, static_cast<DWORD_PTR>(code));
        // Only the first entry whose name matches exactly is selected. With no match,
        // SetCurSel(CB_ERR) clears the selection.
        if (selected == CB_ERR && name == *box.chosenName) selected = index;
    }
    combo->SetCurSel(selected);
}

void CDlg_Properties::OfferPendingName(const STableBox& box, const std::string& name) {
    auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
    if (!combo || name.empty()) return;
    int at = 0;
    // The name goes after every entry it does not sort before, so it follows any equal names. For
    // example, with "Alpha" and "Gamma" listed, "Beta" goes in at index 1.
    while (at < combo->GetCount() && !SortsBefore(name, combo->GetLBText(at)))
        ++at;
    const int keep = combo->GetCurSel();
    combo->InsertString(at, name);
    combo->SetItemData(at, kPendingEntry);
    m_pendingNames[box.comboId] = name;
    // The old selection is kept; an entry at or after the insertion point moves down by one. With
    // "Gamma" selected at 1 and "Beta" inserted at 1, index 2 is selected. With nothing selected,
    // the new entry is selected.
    combo->SetCurSel(keep == CB_ERR ? at : (keep >= at ? keep + 1 : keep));
}

void CDlg_Properties::SelectChosenEntry(const STableBox& box) {
    auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
    if (!combo) return;
    // The entry is found by its item data (the code), not by its text.
    const LONG code = FindCodeByName(box, *box.chosenName);
    if (code < 0) {
        // Not in the table: offered, and added only when OK takes it.
        combo->SetCurSel(CB_ERR);
        OfferPendingName(box, *box.chosenName);
    } else {
        combo->SetCurSel(CB_ERR);
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemData(i) == static_cast<DWORD_PTR>(code)) {
                combo->SetCurSel(i);
                break;
            }
    }
    // An empty name is not offered, so the first entry is selected when there is one.
    if (combo->GetCurSel() == CB_ERR && combo->GetCount() > 0) combo->SetCurSel(0);
}

BOOL CDlg_Properties::OnInitDialog() {
    // The base class runs first so that the controls exist before fonts, byte limits and texts are
    // applied to them.
    CDialog::OnInitDialog();
    CDialogTexts::ApplyJapaneseFont(m_pLanguages, m_font, *this, {IDC_COMMENTS, IDC_TEST_NAME});
    // Typing stops where the run file's fields are full (bytes of its code page).
    CDialogTexts::LimitBytes(*this, IDC_TEST_NAME, kNameLimit, m_codePage);
    CDialogTexts::LimitBytes(*this, IDC_COMMENTS, kCommentsLimit, m_codePage);

    m_strComments = ZozText(m_testInfo.comment, m_codePage);
    m_strTestName = ZozText(m_testInfo.testName, m_codePage);
    m_strNomePilota = WithoutApostrophes(ZozText(m_testInfo.driver, m_codePage));
    m_strNomePista = WithoutApostrophes(ZozText(m_testInfo.track, m_codePage));
    m_strNomeVeicolo = WithoutApostrophes(ZozText(m_testInfo.vehicle, m_codePage));
    // The championship is shown whole: the run file's field limits it in its
    // own code page, and an untouched one goes back as it came.
    m_strNomeCampionato =
        WithoutApostrophes(IsNoChampionship(m_strChampionship) ? std::string() : m_strChampionship);

    CDialogTexts::Translate(m_pLanguages, *this, kSection, kDialogKey, IDD);

    for (const STableBox& box : m_boxes) // championship, driver, track, vehicle
        FillCombo(box);
    for (const char* table : {"TAB_VEICOLI", "TAB_PILOTI", "TAB_PISTE", "TAB_CAMPIONATI"})
        SelectChosenEntry(Box(table));

    // Pushes the loaded name and comments into their edit boxes; the combos were already set
    // above.
    UpdateData(FALSE);
    SetTimer(kOkTimer, kOkTimerMs);
    // TRUE leaves the default focus.
    return TRUE;
}

void CDlg_Properties::OnTimer(UINT_PTR id) {
    if (id != kOkTimer) {
        CDialog::OnTimer(id);
        return;
    }
    // The timer is stopped while the check runs and started again after it. UpdateData(TRUE) reads
    // the name box each tick, so OK is disabled for an empty or blank-only name.
    KillTimer(kOkTimer);
    UpdateData(TRUE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(NamesNoTest(m_strTestName) ? FALSE : TRUE);
    SetTimer(kOkTimer, kOkTimerMs);
}

void CDlg_Properties::OnDatabaseManager(const STableBox& box) {
    if (!m_runDatabaseManager || !m_pTestsDatabase) return;
    int selected = -1;
    // Nothing changes unless the manager closed with OK.
    if (m_runDatabaseManager(box.table, this, selected) != IDOK) return;
    // Refilling removes any pending entry. The manager's index then matches the combo only because
    // both lists sort the table's rows with the same order.
    FillCombo(box);
    auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
    if (!combo) return;
    if (selected >= 0 && selected < combo->GetCount()) combo->SetCurSel(selected);
    if (combo->GetCurSel() == CB_ERR && combo->GetCount() > 0) combo->SetCurSel(0);
    // A name still waiting for its row stays on offer.
    auto pending = m_pendingNames.find(box.comboId);
    // The pending name is offered again only while the table still lacks it. If the manager added
    // that name, it now appears as an ordinary row.
    if (pending != m_pendingNames.end() && FindCodeByName(box, pending->second) < 0)
        OfferPendingName(box, pending->second);
}

void CDlg_Properties::OnOK() {
    UpdateData(TRUE);
    // A name of blanks only would show as none in the Run manager: refused as
    // the timer refuses an empty one, with a word when OK came first.
    if (!m_strTestName.empty() && NamesNoTest(m_strTestName)) {
        CDialogTexts::RefuseBox(
            *this, IDC_TEST_NAME,
            platform::FillPlaceholders(CDialogTexts::Lookup(m_pLanguages,
                                                            "%s: the name is only blanks. Type a name.",
                                                            kSection, "MSG_NAME_ONLY_BLANKS"),
                                       {CDialogTexts::ControlName(*this, IDC_STATIC_NAME)}));
        return;
    }
    // Only what was typed is checked, against the run file's code page: the
    // file's own texts go back as they came.
    if ((m_bNameModified && CDialogTexts::RefuseOutsideCodePage(m_pLanguages, *this, IDC_TEST_NAME,
                                                                m_strTestName, m_codePage)) ||
        (m_bCommentsModified &&
         CDialogTexts::RefuseOutsideCodePage(m_pLanguages, *this, IDC_COMMENTS, m_strComments, m_codePage)))
        return;
    for (const STableBox& box : m_boxes) { // the chosen names go into the run file as well
        auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
        const int index = combo ? combo->GetCurSel() : CB_ERR;
        // A name on offer from the run file itself goes back as it came.
        if (index != CB_ERR && combo->GetItemData(index) != kPendingEntry &&
            CDialogTexts::RefuseOutsideCodePage(m_pLanguages, *this, box.comboId, combo->GetLBText(index),
                                                m_codePage))
            return;
    }
    // Blank-only names were refused above, so only an empty name reaches this replacement.
    if (m_strTestName.empty()) m_strTestName = kEmptyNameReplacement;
    for (const STableBox& box : m_boxes) { // championship, driver, track, vehicle
        auto* combo = GetDlgItemAs<CComboBox>(box.comboId);
        const int index = combo ? combo->GetCurSel() : CB_ERR;
        if (index == CB_ERR) {
            // Nothing to choose from: the table's default row, when there is one.
            std::string name;
            // With no entry selected, the code is the default row's, or -1 with an empty name when
            // that row is missing.
            const LONG code = FindDefaultRow(box, name);
            *box.chosenCode = code;
            *box.chosenName = code >= 0 ? name : std::string();
            continue;
        }
        *box.chosenName = combo->GetLBText(index);
        // Adding to the table happens here, after every check has passed, so a refused OK adds no
        // row.
        if (combo->GetItemData(index) == kPendingEntry) {
            // The name chosen is added now; a row that cannot be added leaves the default code.
            const LONG code = AddName(box, *box.chosenName);
            *box.chosenCode = code >= 0 ? code : 0;
        } else {
            *box.chosenCode = static_cast<LONG>(combo->GetItemData(index));
        }
    }
    // Rewrites the edit boxes from the members, including the replacement for an empty name,
    // before the dialog closes.
    UpdateData(FALSE);
    EndDialog(IDOK);
}

void CDlg_Properties::OnCancel() {
    // Only typed name or comment changes prompt; a combo choice alone closes without asking. Any
    // answer other than Yes keeps the dialog open.
    if (m_bNameModified || m_bCommentsModified) {
        const std::string question =
            CDialogTexts::Lookup(m_pLanguages, "All changes will be lost. Do you confirm the operation?",
                                 kSection, "MSG_CHANGES_LOST");
        if (AfxMessageBox(question, MB_ICONWARNING | MB_YESNO) != IDYES) return;
    }
    EndDialog(IDCANCEL);
}

} // namespace trelvo
