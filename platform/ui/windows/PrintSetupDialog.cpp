/*
 * Builds a modal dialog with a printer list (the system's printers, then one PDF entry marked by
 * item data), a paper list refilled for the selected printer, and portrait and landscape buttons.
 * The constructor copies a printer's output format, name, paper size and orientation into these
 * controls. Changing the printer refills the papers and keeps the current size where the new list
 * offers it. ApplyTo writes the controls back to a printer and leaves its output file name
 * untouched.
 */
#include "platform/ui/windows/PrintSetupDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "platform/ui/drawing/QtText.h"

namespace platform::ui {

namespace {

// Paper sizes offered for the PDF file, and for a printer that names none.
constexpr QPageSize::PageSizeId kCommonPapers[] = {QPageSize::A3,     QPageSize::A4,     QPageSize::A5,
                                                   QPageSize::B5,     QPageSize::Letter, QPageSize::Legal,
                                                   QPageSize::Executive, QPageSize::Tabloid};

// These values are also the button group's ids, so checkedId maps straight back to an orientation.
enum Orientation { kPortrait = 0, kLandscape = 1 };

// The item data that marks the PDF file among the printers.
constexpr int kPdfItem = 1;

// A label in the toolkit's language: the toolkit's own translation of the
// text it shows for the same thing in its own print dialogs, or the English
// label when its catalogue has none.
QString ToolkitText(const char* context, const char* toolkitText, const char* english) {
    // translate hands back the source text itself when the catalogue has no entry, so an unchanged
    // result means untranslated and the English label is used; for example, an untranslated "Page
    // size:" shows as "Si&ze:".
    const QString translated = QCoreApplication::translate(context, toolkitText);
    return translated != QLatin1String(toolkitText) ? translated : QString::fromLatin1(english);
}

} // namespace

PrintSetupDialog::PrintSetupDialog(const QPrinter& printer, QWidget* parent) : QDialog(parent) {
    setWindowTitle(ToolkitText("QPrintPreviewDialog", "Page setup", "Print Setup"));
    setObjectName("PrintSetupDialog");

    auto* printerBox = new QGroupBox(ToolkitText("QPrintWidget", "Printer", "Printer"), this);
    auto* printerForm = new QFormLayout(printerBox);
    m_printer = new QComboBox(printerBox);
    m_printer->setObjectName("printer");
    m_printer->addItems(QPrinterInfo::availablePrinterNames());
    // Only this entry carries item data, and it is always the last item in the list.
    m_printer->addItem(ToolkitText("QPrintDialog", "Print to File (PDF)", kPdfEntry), kPdfItem);
    printerForm->addRow(ToolkitText("QPrintWidget", "&Name:", "&Name:"), m_printer);

    auto* paperBox = new QGroupBox(ToolkitText("QPageSetupWidget", "Paper", "Paper"), this);
    auto* paperForm = new QFormLayout(paperBox);
    m_paper = new QComboBox(paperBox);
    m_paper->setObjectName("paper");
    paperForm->addRow(ToolkitText("QPageSetupWidget", "Page size:", "Si&ze:"), m_paper);

    auto* orientationBox = new QGroupBox(ToolkitText("QPageSetupWidget", "Orientation", "Orientation"), this);
    auto* orientationLayout = new QVBoxLayout(orientationBox);
    auto* portrait =
        new QRadioButton(ToolkitText("QPageSetupWidget", "Portrait", "P&ortrait"), orientationBox);
    auto* landscape =
        new QRadioButton(ToolkitText("QPageSetupWidget", "Landscape", "L&andscape"), orientationBox);
    portrait->setObjectName("portrait");
    landscape->setObjectName("landscape");
    orientationLayout->addWidget(portrait);
    orientationLayout->addWidget(landscape);
    m_orientation = new QButtonGroup(this);
    m_orientation->addButton(portrait, kPortrait);
    m_orientation->addButton(landscape, kLandscape);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button keeps the toolkit's own text when the program has none for it, which shows as an
    // empty text.
    for (auto [which, id] : {std::pair{QDialogButtonBox::Ok, IDOK}, std::pair{QDialogButtonBox::Cancel, IDCANCEL}}) {
        const std::string text = MessageBoxButtonText(id); // the program's language
        if (!text.empty()) buttons->button(which)->setText(ToQ(text));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(paperBox, 2);
    lower->addWidget(orientationBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(lower);
    layout->addWidget(buttons);

    // Start from the printer's settings.
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty();
    // PDF output or an empty printer name selects the last entry, the PDF file; a named printer
    // that is not installed gives -1, and the first entry is chosen instead.
    const int index = pdf ? m_printer->count() - 1 : m_printer->findText(printer.printerName());
    m_printer->setCurrentIndex(index >= 0 ? index : 0);
    // The papers are filled before the change signal is connected, so setting the index above
    // triggers no refill.
    FillPapers(printer.pageLayout().pageSize().id());
    connect(m_printer, &QComboBox::currentIndexChanged, this,
            [this] { FillPapers(static_cast<QPageSize::PageSizeId>(m_paper->currentData().toInt())); });
    SelectLandscape(printer.pageLayout().orientation() == QPageLayout::Landscape);
}

QStringList PrintSetupDialog::PrinterNames() const {
    QStringList names;
    for (int i = 0; i < m_printer->count(); ++i) names.push_back(m_printer->itemText(i));
    return names;
}

std::vector<QPageSize> PrintSetupDialog::PaperSizes() const {
    std::vector<QPageSize> sizes;
    for (int i = 0; i < m_paper->count(); ++i)
        sizes.emplace_back(static_cast<QPageSize::PageSizeId>(m_paper->itemData(i).toInt()));
    return sizes;
}

void PrintSetupDialog::FillPapers(QPageSize::PageSizeId keep) {
    std::vector<QPageSize::PageSizeId> ids;
    if (!IsPdfSelected()) {
        // The PDF entry asks no printer for sizes; Custom is left out because each entry is
        // rebuilt from its id alone.
        for (const QPageSize& size : QPrinterInfo::printerInfo(m_printer->currentText()).supportedPageSizes())
            if (size.id() != QPageSize::Custom) ids.push_back(size.id());
    }
    // The PDF file, or a printer that reports no fixed sizes, gets the common list.
    if (ids.empty()) ids.assign(std::begin(kCommonPapers), std::end(kCommonPapers));
    m_paper->clear();
    for (QPageSize::PageSizeId id : ids) m_paper->addItem(QPageSize::name(id), static_cast<int>(id));
    const int index = m_paper->findData(static_cast<int>(keep));
    const int a4 = m_paper->findData(static_cast<int>(QPageSize::A4));
    // Keep the earlier size if it is offered, else A4, else the first entry; keeping Legal on a
    // printer that offers only A4 and Letter selects A4.
    m_paper->setCurrentIndex(index >= 0 ? index : (a4 >= 0 ? a4 : 0));
}

bool PrintSetupDialog::IsPdfSelected() const {
    // A system printer's entry has no item data, which converts to 0 and so never equals kPdfItem.
    return m_printer->currentData().toInt() == kPdfItem;
}

void PrintSetupDialog::SelectPrinter(const QString& name) {
    // The PDF entry is found by its data, not its translated text, so kPdfEntry works in any
    // language; an unknown name leaves the selection as it is.
    const int index = name == kPdfEntry ? m_printer->findData(kPdfItem) : m_printer->findText(name);
    if (index >= 0) m_printer->setCurrentIndex(index);
}

void PrintSetupDialog::SelectPaper(QPageSize::PageSizeId id) {
    const int index = m_paper->findData(static_cast<int>(id));
    // A size that the current printer does not offer is ignored.
    if (index >= 0) m_paper->setCurrentIndex(index);
}

void PrintSetupDialog::SelectLandscape(bool landscape) {
    m_orientation->button(landscape ? kLandscape : kPortrait)->setChecked(true);
}

void PrintSetupDialog::ApplyTo(QPrinter& printer) const {
    if (IsPdfSelected()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_printer->currentText());
    }
    // With no current paper, the printer's page size stays as it was.
    if (m_paper->currentIndex() >= 0)
        printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(m_paper->currentData().toInt())));
    printer.setPageOrientation(m_orientation->checkedId() == kLandscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}

} // namespace platform::ui
