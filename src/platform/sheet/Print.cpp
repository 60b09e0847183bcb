#include "sheet/Print.h"

#include "ui/Prompter.h"
#include "vb/Error.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>

#ifdef RAVO_HAVE_CUPS
#include <cups/cups.h>
#endif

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

#ifdef RAVO_HAVE_CUPS

// CUPS: the queues and their state from the scheduler; a job is the suite's own PDF of the
// pages (the same document the built-in PDF printer writes), handed over with its title, so
// the scheduler's answer (a job number or an error) is known.
class CupsPrintSystem : public PrintSystem {
public:
    bool available() override {
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const bool unreachable = n == 0 && cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST &&
                                 cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND;
        cupsFreeDests(n, dests);
        return !unreachable;
    }
    std::vector<std::string> printers() override {
        std::vector<std::string> out;
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < n; ++i)
            if (!dests[i].instance) out.emplace_back(dests[i].name);
        cupsFreeDests(n, dests);
        return out;
    }
    std::string defaultPrinter() override {
        std::string out;
        cups_dest_t* dests = nullptr;
        int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests)) out = d->name;
        cupsFreeDests(n, dests);
        return out;
    }
    bool acceptsJobs(const std::string& printer, std::string& why) override {
        cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
        if (!d) {
            why = cupsLastErrorString();
            return false;
        }
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
        const bool ok = !accepting || std::string(accepting) == "true" || std::string(accepting) == "1";
        if (!ok) {
            const char* message = cupsGetOption("printer-state-message", d->num_options, d->options);
            const char* reasons = cupsGetOption("printer-state-reasons", d->num_options, d->options);
            why = message && *message ? message : reasons && std::string(reasons) != "none" ? reasons : "";
        }
        cupsFreeDests(1, d);
        return ok;
    }
    std::string submit(const std::string& printer, const std::vector<Page>& pages, const std::string& title) override {
        QTemporaryDir dir;
        if (!dir.isValid()) return dir.errorString().toStdString();
        const std::string path = QDir(dir.path()).filePath(QStringLiteral("job.pdf")).toStdString();
        try {
            writePdf(pages, path, title);
        } catch (const std::exception& e) {
            return vb::errorDescription(e);
        }
        int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), path.c_str(), title.c_str(), 0, nullptr);
        if (job <= 0) {
            const char* why = cupsLastErrorString();
            return why && *why ? why : "no job";
        }
        return {};
    }
};

#endif

// Qt's printer list, for platforms without CUPS: a job is drawn on a QPrinter whose document
// name is the title.
class QtPrintSystem : public PrintSystem {
public:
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
            why.clear();
            return false;
        }
        return true;
    }
    std::string submit(const std::string& printer, const std::vector<Page>& pages, const std::string& title) override {
        QPrinter qp(QPrinterInfo::printerInfo(QString::fromStdString(printer)), QPrinter::HighResolution);
        qp.setDocName(QString::fromStdString(title));
        if (!qp.isValid() || !paintPages(qp, pages)) return "QPrinter";
        return {};
    }
};

}  // namespace

PrintSystem& platformPrintSystem() {
#ifdef RAVO_HAVE_CUPS
    static CupsPrintSystem system;
#else
    static QtPrintSystem system;
#endif
    return system;
}

std::string noPrinterMessage() { return "印刷できません。プリンターがインストールされていません。"; }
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

std::vector<std::pair<std::string, std::string>> QtOutputService::printers() {
    std::vector<std::pair<std::string, std::string>> out;
    if (!system_.available()) return out;
    for (const std::string& name : system_.printers()) out.emplace_back(name, name);
    return out;
}

void QtOutputService::print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName,
                            const std::string& title) {
    auto fail = [](const std::string& message) { throw vb::Error(kAppError, message, "sheet"); };
    // No print service, or one without a single queue: the printer is not installed.
    if (!system_.available()) fail(noPrinterMessage());
    const std::vector<std::string> queues = system_.printers();
    if (queues.empty()) fail(noPrinterMessage());
    const std::string name = deviceName.empty() ? system_.defaultPrinter() : deviceName;
    if (name.empty()) fail("印刷できません。既定のプリンターが設定されていません。");
    if (std::find(queues.begin(), queues.end(), name) == queues.end()) fail(printerNotFoundMessage(name));
    std::string why;
    if (!system_.acceptsJobs(name, why)) fail(notAcceptingMessage(name, why));
    const std::vector<Page> pages = paginate(sheets);
    if (pages.empty()) fail("印刷する内容がありません。");
    const std::string error = system_.submit(name, pages, title);
    if (!error.empty()) fail(notHandedOverMessage(name, error));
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
