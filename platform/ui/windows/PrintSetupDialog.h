#pragma once
// The print setup: the printer, the paper size and the orientation, with OK and
// Cancel. It starts from a printer's settings and, after OK, gives the choice
// back to a printer (ApplyTo); it prints nothing. The common dialogs show it
// for File -> Printer setup. Its labels are the toolkit's own translations of
// its print dialogs' labels (English where the installed catalogue has none).
#include <QDialog>
#include <QPageSize>
#include <QString>
#include <vector>

class QButtonGroup;
class QComboBox;
class QPrinter;

namespace platform::ui {

class PrintSetupDialog : public QDialog {
public:
    // The entry for output to a PDF file (the file is asked for when printing),
    // in English; SelectPrinter knows it by this name in every language.
    static constexpr const char* kPdfEntry = "PDF file";

    explicit PrintSetupDialog(const QPrinter& printer, QWidget* parent = nullptr);

    // The printers offered: the system's, then the PDF file.
    QStringList PrinterNames() const;
    // The paper sizes offered for the selected printer.
    std::vector<QPageSize> PaperSizes() const;

    void SelectPrinter(const QString& name);
    void SelectPaper(QPageSize::PageSizeId id);
    void SelectLandscape(bool landscape);

    // Printer, paper and orientation as chosen, written to printer.
    void ApplyTo(QPrinter& printer) const;

private:
    void FillPapers(QPageSize::PageSizeId keep);
    bool IsPdfSelected() const;

    QComboBox* m_printer = nullptr;
    QComboBox* m_paper = nullptr;
    QButtonGroup* m_orientation = nullptr;
};

} // namespace platform::ui
