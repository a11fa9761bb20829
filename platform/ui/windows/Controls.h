#pragma once
// The standard controls over their widgets. Each tells its parent window what
// the user did through WM_COMMAND (the control id and a notification code):
// edits EN_UPDATE then EN_CHANGE on typing and EN_KILLFOCUS/EN_SETFOCUS; combo boxes
// CBN_SELCHANGE, CBN_EDITCHANGE, CBN_KILLFOCUS; list boxes LBN_SELCHANGE and
// LBN_DBLCLK; buttons and check boxes BN_CLICKED; spin boxes UDN_DELTAPOS.
// Changes made by the program itself (SetWindowText, SetCurSel, SetCheck ...)
// send no notification.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Text.h"
#include "platform/ui/windows/Wnd.h"

class CEdit : public CWnd {
public:
    DECLARE_DYNAMIC(CEdit)
    void SetWindowText(std::string_view text) override;
    void SetLimitText(UINT maxChars);
    // A box for a text field of a file: a user's typing, pasting, dropping or
    // input method stops where the text, as GetWindowText hands it over (a
    // multi-line box's line break as "\r\n", two bytes), would take more than
    // maxBytes bytes in codePage (that of the file the text belongs to;
    // without one, the file code page of the moment). The characters of an
    // insertion that fit are kept, the rest never reaches the box, so its
    // undo and redo work as ever. The program's own texts are shown whole,
    // and shortening one that is already longer stays possible.
    void SetLimitBytes(std::size_t maxBytes, std::optional<platform::CodePage> codePage = std::nullopt);
    // The same for a text a settings file keeps (platform::WriteProfileText):
    // bytes count as UTF-8, a line break as the two its escaped form takes,
    // so that the box never takes more than the file gives back through a
    // buffer of maxBytes + 1. A backslash counts two in a multi-line box (as
    // in a text of several lines; in one of one line the box may stop a
    // little early) and one in a one-line box, whose caller refuses the line
    // breaks it would show as blanks.
    void SetLimitProfileText(std::size_t maxBytes);
    std::size_t GetLimitBytes() const { return m_limitBytes; }
    // A limited box whose insertions go in whole or not at all (a number cut
    // short is another number): a paste, drop or commit that does not fit is
    // refused whole, and the user is told with `refusal`, shown as a tip at
    // the box. Typing stops at the limit as ever.
    void SetLimitWhole(std::string_view refusal);
    void SetReadOnly(BOOL readOnly = TRUE);
    void SetSel(int start, int end);
    void ReplaceSel(std::string_view text);
    // Multi-line boxes: scrolls down (up for negative counts) by lines, within
    // the text; the first line shown and the number of lines.
    BOOL LineScroll(int lines, int chars = 0);
    int GetFirstVisibleLine() const;
    int GetLineCount() const;
    // Types text as a user would over the whole text of the box (EN_UPDATE
    // and EN_CHANGE follow); for tests and scripted dialogs. A limited box
    // keeps what fits of it.
    void TypeText(std::string_view text);
    // Gives the focus away as a user would (EN_KILLFOCUS follows).
    void LeaveFocus();
    void OnFocusChanged(BOOL gained) override;
    void OnAttached() override;

private:
    void ApplyLimit();

    std::size_t m_limitBytes = 0; // 0: no byte limit
    std::optional<platform::CodePage> m_limitCodePage;
    bool m_limitProfileText = false;
    bool m_limitWhole = false;
    std::string m_limitRefusal;
};

class CComboBox : public CWnd {
public:
    DECLARE_DYNAMIC(CComboBox)
    int AddString(std::string_view text);               // index of the new item
    int InsertString(int index, std::string_view text); // -1 appends
    int DeleteString(UINT index);                       // items left, CB_ERR for a bad index
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;    // CB_ERR when none
    int SetCurSel(int index); // CB_ERR for -1 or a bad index (the selection is cleared)
    int GetLBText(int index, std::string& text) const; // length, or CB_ERR
    std::string GetLBText(int index) const;
    int GetLBTextLen(int index) const;
    int FindStringExact(int startAfter, std::string_view text) const; // case-insensitive
    int SelectString(int startAfter, std::string_view prefix);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Picks an item as a user would (CBN_SELCHANGE follows).
    void UserSelect(int index);
    void OnFocusChanged(BOOL gained) override;
    void OnAttached() override;
};

class CListBox : public CWnd {
public:
    DECLARE_DYNAMIC(CListBox)
    int AddString(std::string_view text);
    int InsertString(int index, std::string_view text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, std::string& text) const;
    std::string GetText(int index) const;
    int FindStringExact(int startAfter, std::string_view text) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int GetSelCount() const;                   // multiple-selection lists
    int SetSel(int index, BOOL select = TRUE); // -1 all
    int GetSel(int index) const;
    void UserSelect(int index);
    void OnAttached() override;
};

// Push buttons, check boxes and radio buttons (and group boxes).
class CButton : public CWnd {
public:
    DECLARE_DYNAMIC(CButton)
    int GetCheck() const; // BST_ values
    void SetCheck(int check);
    // Clicks as a user would (BN_CLICKED follows); a disabled button does nothing.
    void Click();
    void OnAttached() override;
};

class CStatic : public CWnd {
public:
    DECLARE_DYNAMIC(CStatic)
};

class CProgressCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CProgressCtrl)
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos); // previous position
    int GetPos() const;
    int OffsetPos(int delta);
    int SetStep(int step);
    int StepIt();

private:
    int m_nStep = 10;
};

// An up-down value (a spin box with its own text).
class CSpinButtonCtrl : public CWnd {
public:
    DECLARE_DYNAMIC(CSpinButtonCtrl)
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int pos); // previous position
    int GetPos() const;
    // Steps as a user would (UDN_DELTAPOS follows).
    void UserStep(int steps);
    void OnAttached() override;
};
