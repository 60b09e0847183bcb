#include "sheet/Print.h"

#include "sheet/Render.h"
#include "ui/Prompter.h"
#include "vb/Error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace sheet {

namespace {

QPageLayout layoutOf(const Page& page) {
    auto [w, h] = paperPoints(page.sheet->pageSetup.paperSize);
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point),
                       page.sheet->pageSetup.orientation == xlLandscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Draws the pages on a printer whose painter is not begun yet; false when the printer refused.
bool paintPages(QPrinter& printer, const std::vector<Page>& pages) {
    printer.setFullPage(true);
    if (pages.empty()) return true;
    printer.setPageLayout(layoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            printer.setPageLayout(layoutOf(pages[i]));
            if (!printer.newPage()) return false;
        }
        painter.save();
        scaleToPoints(painter, printer.resolution());
        renderPage(painter, pages[i]);
        painter.restore();
    }
    return painter.end();
}

}  // namespace

std::vector<std::pair<std::string, std::string>> QtOutputService::printers() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        out.emplace_back(info.printerName().toStdString(), info.printerName().toStdString());
    return out;
}

void QtOutputService::print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName) {
    QPrinterInfo info = deviceName.empty() ? QPrinterInfo::defaultPrinter()
                                           : QPrinterInfo::printerInfo(QString::fromStdString(deviceName));
    if (info.isNull())
        throw vb::Error(kAppError, "印刷できません。プリンター '" + deviceName + "' が見つかりません。", "sheet");
    QPrinter printer(info, QPrinter::HighResolution);
    if (!printer.isValid() || !paintPages(printer, paginate(sheets)))
        throw vb::Error(kAppError, "印刷できません。プリンター '" + info.printerName().toStdString() + "' に送れませんでした。",
                        "sheet");
}

void QtOutputService::preview(const std::vector<const Worksheet*>& sheets) {
    std::vector<Page> pages = paginate(sheets);
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { paintPages(*p, pages); });
    ui::prompter().showModal(&dialog, [&] { dialog.exec(); });
}

void installQtOutput() {
    static QtOutputService service;
    setOutputService(&service);
    setPdfFileQuestion([](const std::string& suggested) -> std::optional<std::string> {
        ui::FileDialogRequest r;
        r.save = true;
        r.title = "PDF ファイルの保存";
        r.filter = "PDF ファイル (*.pdf)|*.pdf";
        r.fileName = suggested;
        r.defaultExt = "pdf";
        r.flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist;
        return ui::prompter().fileDialog(r);
    });
}

}  // namespace sheet
