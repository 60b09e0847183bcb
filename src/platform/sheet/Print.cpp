/*
 * Turns worksheets into pages and sends them to a printer or a preview. Printing asks the
 * PrintSystem a chain of questions first and lays out the pages only once a queue is found to take
 * jobs; each refusal is thrown as a vb::Error with its own message. The preview skips the
 * PrintSystem and draws with the same paintPages that the Qt print system uses, while the
 * installer at the end registers the service and the PDF save dialog.
 */
#include "sheet/Print.h"

#include "sheet/PrintCalls.h"

#include "ui/Prompter.h"
#include "vb/Error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>


namespace sheet {

namespace {

// The paper size goes in unturned, since QPageLayout swaps the sides itself: 595 by 842 points in
// landscape gives a page 842 wide and 595 high.
QPageLayout layoutOf(const Page& page) {
    auto [w, h] = paperPoints(page.sheet->pageSetup.paperSize);
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point),
                       page.sheet->pageSetup.orientation == xlLandscape ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

// Draws the pages on a printer whose painter is not begun yet; false when the printer refused.
bool paintPages(QPrinter& printer, const std::vector<Page>& pages) {
    // Puts the origin at the corner of the paper instead of the printable area.
    printer.setFullPage(true);
    if (pages.empty()) return true;
    // The first layout has to be set before the painter begins, as begin opens the first page with
    // it.
    printer.setPageLayout(layoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        // A later page sets its layout before newPage, which applies it; three pages make two
        // newPage calls.
        if (i > 0) {
            printer.setPageLayout(layoutOf(pages[i]));
            if (!printer.newPage()) return false;
        }
        // Saved and restored around each page, so that the scale of one page is not multiplied
        // into the next.
        painter.save();
        scaleToPoints(painter, printer.resolution());
        renderPage(painter, pages[i]);
        painter.restore();
    }
    // Ending can fail too, so its result is the answer for the whole job.
    return painter.end();
}


// Qt's printer list, for platforms without CUPS: a job is drawn on a QPrinter whose document
// name is the title.
class QtPrintSystem : public PrintSystem {
public:
    // With this system an empty printer list is therefore reported as no printer installed, not as
    // a service that cannot be reached.
    bool available() override { return true; }
    std::vector<std::string> printers() override {
        std::vector<std::string> out;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
        return out;
    }
    std::string defaultPrinter() override { return QPrinterInfo::defaultPrinterName().toStdString(); }
    bool acceptsJobs(const std::string& printer, std::string& why) override {
        QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        if (info.isNull()) return false;
        if (info.state() == QPrinter::Error || info.state() == QPrinter::Aborted) {
            // An empty reason makes notAcceptingMessage drop its parentheses.
            why.clear();
            return false;
        }
        return true;
    }
    std::string submit(const std::string& printer, const std::vector<Page>& pages, const std::string& title) override {
        QPrinter qp(QPrinterInfo::printerInfo(QString::fromStdString(printer)), QPrinter::HighResolution);
        qp.setDocName(QString::fromStdString(title));
        // The fixed text stands in for a reason, because an empty return would mean the job was
        // taken.
        if (!qp.isValid() || !paintPages(qp, pages)) return "QPrinter";
        return {};
    }
};

}  // namespace

PrintSystem& platformPrintSystem() {
#ifdef RAVO_HAVE_CUPS
    static LibraryPrintSystem system;
#else
    static QtPrintSystem system;
#endif
    return system;
}

std::string noPrinterMessage() { return "印刷できません。プリンターがインストールされていません。"; }
std::string noPrintServiceMessage() {
    return "印刷できません。印刷サービスに接続できません。印刷サービスが起動しているか確認してください。";
}
std::string printerNotFoundMessage(const std::string& printer) {
    return "印刷できません。プリンター '" + printer + "' が見つかりません。";
}
std::string notAcceptingMessage(const std::string& printer, const std::string& why) {
    return "印刷できません。プリンター '" + printer + "' は印刷ジョブを受け付けていません。" +
           (why.empty() ? std::string() : "(" + why + ")");
}
std::string notHandedOverMessage(const std::string& printer, const std::string& why) {
    return "印刷できません。プリンター '" + printer + "' に送れませんでした。" +
           (why.empty() ? std::string() : "(" + why + ")");
}

// The name fills both halves of each pair. A service that does not answer gives an empty list
// here, where print raises an error.
std::vector<std::pair<std::string, std::string>> QtOutputService::printers() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!system_.available()) return out;
    for (const std::string& name : system_.printers()) out.emplace_back(name, name);
    return out;
}

void QtOutputService::print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName,
                            const std::string& title) {
    // Always throws, so each check below ends the call without a return of its own.
    auto fail = [](const std::string& message) { throw vb::Error(kAppError, message, "sheet"); };
    // A print service that does not answer is told apart from one without a single queue
    // (no printer installed).
    if (!system_.available()) fail(noPrintServiceMessage());
    const std::vector<std::string> queues = system_.printers();
    if (queues.empty()) fail(noPrinterMessage());
    const std::string name = deviceName.empty() ? system_.defaultPrinter() : deviceName;
    if (name.empty()) fail("印刷できません。既定のプリンターが設定されていません。");
    // The default queue goes through this check as well, and the match is exact, including case.
    if (std::find(queues.begin(), queues.end(), name) == queues.end()) fail(printerNotFoundMessage(name));
    std::string why;
    if (!system_.acceptsJobs(name, why)) {
        // A queue that went away since the list was read is not found, not refusing.
        const std::vector<std::string> now = system_.printers();
        if (std::find(now.begin(), now.end(), name) == now.end()) fail(printerNotFoundMessage(name));
        fail(notAcceptingMessage(name, why));
    }
    const std::vector<Page> pages = paginate(sheets);
    if (pages.empty()) fail("印刷する内容がありません。");
    // Only a returned text is wrapped in the hand-over message; an exception thrown inside submit
    // reaches the caller unchanged.
    const std::string error = system_.submit(name, pages, title);
    if (!error.empty()) fail(notHandedOverMessage(name, error));
}

void QtOutputService::preview(const std::vector<const Worksheet*>& sheets) {
    std::vector<Page> pages = paginate(sheets);
    // Declared before the dialog, which keeps a pointer to it and so must be destroyed first.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー"));
    // The dialog may ask for painting more than once, for instance after a change of page setup.
    // The pages are laid out once and captured by reference, which holds because exec returns
    // before they go out of scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* p) { paintPages(*p, pages); });
    ui::prompter().showModal(&dialog, [&] { dialog.exec(); });
}

void installQtOutput() {
    // Static because setOutputService is given its address and uses it after this function has
    // returned.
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
