// The real prompter's print and printer set-up dialogs. They need Qt's printer support, which
// only the programs that print link (platform_ui_print): a program that never prints does not
// load it at its start.

#include "Prompter.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

namespace ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Qt's Japanese translation leaves a few words of its print dialog in English. A printer
// set-up only chooses the printer, so its accept button reads "OK", not "印刷(&P)".
void finishPrintDialog(QPrintDialog& dlg, bool setUpOnly) {
    static const std::pair<const char*, const char*> words[] = {
        {"Pages", "ページ指定"},          {"Double Sided Printing", "両面印刷"}, {"Off", "なし"},
        {"Long side binding", "長辺とじ"}, {"Short side binding", "短辺とじ"}};
    for (const auto& [english, japanese] : words) {
        for (auto* b : dlg.findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String(english)) b->setText(QString::fromUtf8(japanese));
        for (auto* g : dlg.findChildren<QGroupBox*>())
            if (g->title() == QLatin1String(english)) g->setTitle(QString::fromUtf8(japanese));
    }
    if (!setUpOnly) return;
    if (auto* buttons = dlg.findChild<QDialogButtonBox*>())
        if (auto* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
}

std::optional<PrintDialogAnswer> printDialog(const PrintDialogRequest& r, QWidget* parent) {
    QPrinter printer;
    if (!r.printer.empty()) printer.setPrinterName(q(r.printer));
    printer.setCopyCount(std::max(1, r.copies));
    printer.setFromTo(r.fromPage, r.toPage);
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(r.minPage, r.maxPage);
    dlg.setOptions(QAbstractPrintDialog::PrintPageRange);
    finishPrintDialog(dlg, false);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    PrintDialogAnswer a;
    a.printer = printer.printerName().toStdString();
    a.allPages = printer.printRange() != QPrinter::PageRange;
    a.fromPage = a.allPages ? r.minPage : printer.fromPage();
    a.toPage = a.allPages ? r.maxPage : printer.toPage();
    a.copies = std::max(1, printer.copyCount());
    return a;
}

std::string printerSetup(const std::string& name, QWidget* parent) {
    QPrinter printer;
    if (!name.empty()) printer.setPrinterName(q(name));
    QPrintDialog dlg(&printer, parent);
    dlg.setOptions({});
    finishPrintDialog(dlg, true);
    dlg.exec();
    return printer.printerName().toStdString();
}

}  // namespace

void installPrintDialogs() { detail::setPrintDialogs({&printDialog, &printerSetup}); }

}  // namespace ui
