#pragma once
// CToolBar: a row of command buttons in a frame. Each button carries a
// command id (0 is a separator) and a text; pressing one sends the command
// to the frame; the frame's update-UI pass enables and checks them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Wnd.h"

constexpr UINT ID_SEPARATOR = 0;

class CToolBar : public CWnd {
public:
    DECLARE_DYNAMIC(CToolBar)
    // Adds an (empty, hidden when visible is FALSE) toolbar to the frame.
    BOOL Create(CFrameWnd* frame, BOOL visible = TRUE, UINT id = 0xE800);
    BOOL SetButtons(const UINT* ids, int count);
    BOOL SetButtonText(int index, std::string_view text);
    std::string GetButtonText(int index) const;
    UINT GetItemID(int index) const;   // ID_SEPARATOR for separators and bad indexes
    int CommandToIndex(UINT id) const; // -1 when missing
    int GetCount() const;
    // Button images from one strip picture of equal-width images (index per button, -1 none).
    BOOL LoadImageStrip(const std::string& picturePath, int imageWidth, int imageHeight);
    BOOL SetButtonImage(int index, int image);
    BOOL IsButtonEnabled(int index) const;
    BOOL IsButtonChecked(int index) const;
    // Presses a button as a user would (the command goes to the frame).
    void PressButton(int index);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

private:
    std::vector<UINT> m_ids;
    CFrameWnd* m_pFrame = nullptr;
    std::string m_stripPath;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
