#pragma once
// CToolBar: a row of command buttons in a frame. Each button carries a
// command id (0 is a separator) and a text; pressing one sends the command
// to the frame; the frame's update-UI pass enables and checks them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/windows/Wnd.h"

class QImage;

constexpr UINT ID_SEPARATOR = 0;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
// Docking sides of a control bar.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

class CToolBar;

namespace platform::ui {
// The window toolbars are made in keeps a list of them (CFrameWnd is one).
class IToolBarHost {
public:
    virtual void AddToolBar(CToolBar* bar) = 0;

protected:
    ~IToolBarHost() = default;
};
} // namespace platform::ui

class CToolBar : public CWnd {
public:
    DECLARE_DYNAMIC(CToolBar)
    // Adds an (empty, hidden when visible is FALSE) toolbar to the frame (a
    // main window that hosts toolbars; FALSE for any other window).
    BOOL Create(CWnd* frame, BOOL visible = TRUE, UINT id = 0xE800);
    BOOL SetButtons(const UINT* ids, int count);
    BOOL SetButtonText(int index, std::string_view text);
    std::string GetButtonText(int index) const;
    UINT GetItemID(int index) const;   // ID_SEPARATOR for separators and bad indexes
    int CommandToIndex(UINT id) const; // -1 when missing
    int GetCount() const;
    // Button images from one strip picture of equal-width images (index per button, -1 none).
    BOOL LoadImageStrip(const std::string& picturePath, int imageWidth, int imageHeight);
    BOOL LoadImageStrip(const std::vector<std::uint8_t>& pictureBytes, int imageWidth, int imageHeight);
    // The button and image sizes (the images are shown at the image size).
    void SetSizes(CSize button, CSize image);
    CSize GetImageSize() const { return CSize(m_imageWidth, m_imageHeight); }
    // A button's rectangle in the toolbar's client coordinates.
    BOOL GetItemRect(int index, CRect* rect) const;
    // The sides the bar may dock at (CBRS_ALIGN_...).
    void EnableDocking(DWORD style) { m_dwDockStyle = style; }
    DWORD GetDockingStyle() const { return m_dwDockStyle; }
    BOOL SetButtonImage(int index, int image);
    // The bar's rectangle on the screen, as far as its buttons reach (the toolkit
    // stretches the last bar of a row over the rest of the row; that space is not the bar's).
    void GetWindowRect(CRect* rect) const;
    // Shown (not hidden), whether or not its frame is on the screen yet.
    BOOL IsVisible() const;
    BOOL IsButtonEnabled(int index) const;
    BOOL IsButtonChecked(int index) const;
    // Presses a button as a user would (the command goes to the frame).
    void PressButton(int index);
    void SetWindowText(std::string_view text) override;
    std::string GetWindowText() const override;

private:
    std::vector<UINT> m_ids;
    CWnd* m_pFrame = nullptr;
    std::string m_stripPath;
    std::vector<std::uint8_t> m_stripBytes;
    std::shared_ptr<QImage> m_strip; // the strip decoded once, for every button
    DWORD m_dwDockStyle = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
