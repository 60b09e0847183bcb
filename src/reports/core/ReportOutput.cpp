#include "reports/core/ReportOutput.h"
#include "schema/PrintedLengths.h"
#include "sheet/NumberFormat.h"

#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/StoredDay.h"
#include "vb/Strings.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace reports::core {

const char* const kNoDataMessage = "該当データは存在しません。";

vb::Variant fnc_NullToSpace(const vb::Variant& value) { return value.isNull() ? vb::Variant(" ") : value; }

const char* const kShortenedMark = "…";

std::string printedText(const std::string& text, int length) {
    if (length < 1 || vb::Len(text) <= length) return text;
    return vb::Left(text, length - 1) + kShortenedMark;
}

vb::Variant printedText(const vb::Variant& value, int length) {
    if (!value.isString()) return value;
    const std::string text = vb::CStr(value);
    return vb::Len(text) <= length ? value : vb::Variant(printedText(text, length));
}

std::string printedBytes(const std::string& text, int bytes) {
    if (bytes < 1 || static_cast<int>(vb::sjisLength(text)) <= bytes) return text;
    const int room = bytes - static_cast<int>(vb::sjisLength(kShortenedMark));
    long n = std::min<long>(vb::Len(text), std::max(room, 0));
    while (n > 0 && static_cast<int>(vb::sjisLength(vb::Left(text, n))) > room) --n;
    return vb::Left(text, n) + kShortenedMark;
}

vb::Variant printedBytes(const vb::Variant& value, int bytes) {
    if (!value.isString()) return value;
    const std::string text = vb::CStr(value);
    return static_cast<int>(vb::sjisLength(text)) <= bytes ? value : vb::Variant(printedBytes(text, bytes));
}

bool numberTakesTwoRows(const vb::Variant& number) {
    return number.isString() && static_cast<int>(vb::sjisLength(vb::CStr(number))) > schema::kBenchmarkNumberLineBytes;
}

vb::Variant reportDateText(const vb::Variant& value) {
    if (value.isNull()) return vb::Null;
    const vb::DateParts d = vb::partsFromSerial(vb::toDateSerial(value));
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", d.year, d.month, d.day);
    return vb::Variant(std::string(text));
}

std::optional<vb::CalendarDate> storedDay(const std::string& stored) { return vb::storedDay(stored); }

namespace {

using vb::halfWidthSigns;

}  // namespace

vb::Variant referenceDateText(const vb::Variant& value, bool asStored) {
    if (value.isNull()) return vb::Null;
    if (value.isDate()) return reportDateText(value);
    const std::string text = vb::Trim(value.isEmpty() ? std::string() : vb::CStr(value));
    if (const std::optional<vb::CalendarDate> d = vb::readDateAt(vb::DatePlace::VariationReference, text))
        return vb::Variant(vb::slashedDate(*d));
    if (asStored) {
        // A date cell shows the date: a stored form that names a day (full-width, an era, kanji
        // numerals, a time after the day) prints as that day, followed by the mark where more
        // was stored after it; any other prints as stored, in half-width digits and signs, so
        // that it fits the date column whole.
        if (const std::optional<std::string> day = vb::printedDay(text)) return vb::Variant(*day);
        return vb::Variant(halfWidthSigns(text));
    }
    vb::raise(13, "基準観測日 \"" + text + "\" は日付として読めません。");
}

vb::Variant dayOrAsStored(const vb::Variant& value) {
    if (!value.isString()) return value;
    if (const std::optional<std::string> day = vb::printedDay(vb::Trim(value.str()))) return vb::Variant(*day);
    return value;
}

std::optional<std::string> storedDayText(const vb::Variant& value, const char* pattern, bool twoDigitYear) {
    if (value.isNull()) return std::nullopt;
    const std::optional<vb::StoredDayRead> r = vb::readStoredDay(vb::Trim(vb::CStr(value)));
    if (!r) return std::nullopt;
    char text[48];
    std::snprintf(text, sizeof text, pattern, twoDigitYear ? r->day.year % 100 : r->day.year, r->day.month, r->day.day);
    return std::string(text) + (r->more ? kShortenedMark : "");
}

void putReferenceDate(sheet::Range cell, const vb::Variant& value) {
    const vb::Variant text = referenceDateText(value, true);
    if (text.isNull()) return;
    cell.setNumberFormat("@");
    cell.setValue(text);
}

void putStoredDate(sheet::Range cell, const vb::Variant& value) {
    if (value.isNull()) return;
    if (!value.isString()) {
        cell.setValue(value);
        return;
    }
    // The day as "yyyy/mm/dd", which the cell reads as that date and shows in its own format.
    // A text that names no day goes in as text, never read as a number or another date.
    const vb::Variant text = referenceDateText(value, true);
    const std::string shown = vb::CStr(text);
    cell.setValue(storedDay(shown) || vb::readDateAt(vb::DatePlace::VariationReference, shown)
                      ? text
                      : vb::Variant(sheet::textEntry(shown)));
}

sheet::Application& Spreadsheet::fnc_GetExcelApp(bool normalWindow) {
    // Only an application of this program is taken over: the one a preview left open.
    if (!app_ || app_->quitted()) {
        app_ = std::make_unique<sheet::Application>();
        app_->Visible = false;
    }
    app_->WindowState = normalWindow ? sheet::xlNormal : sheet::xlMinimized;
    return *app_;
}

void Spreadsheet::quit() {
    if (app_) app_->Quit();
    app_.reset();
}

std::string choosePdfPrinter(const std::string& needle) {
    for (const auto& [device, port] : sheet::installedPrinters()) {
        bool builtIn = device == sheet::kPdfPrinterName;
        if (builtIn || device.find(needle) != std::string::npos) return device + " on " + port;
    }
    return {};
}

sheet::Worksheet& ReportOutput::openTemplate() {
    app_ = &spreadsheet_.fnc_GetExcelApp(false);
    app_->Visible = false;
    std::string folder = rq_.programFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    app_->open(folder + rq_.templateFile);
    app_->activateWindow(rq_.templateFile);
    app_->ActiveWorkbook().sheet(rq_.sheetName).Activate();
    // The copy is the active workbook, its report sheet the active sheet.
    if (rq_.allSheets) {
        book_ = &app_->ActiveWorkbook().CopyWorksheets();
        sheet_ = &book_->sheet(rq_.sheetName);
    } else {
        sheet_ = &app_->ActiveSheet().Copy();
        book_ = &app_->ActiveWorkbook();
    }
    const std::string newBook = book_->Name();
    app_->DisplayAlerts = false;
    sheet_->pageSetup.orientation = rq_.orientation;
    sheet_->pageSetup.paperSize = rq_.paperSize;
    app_->closeWindow(rq_.templateFile);
    app_->activateWindow(newBook);
    return *sheet_;
}

void ReportOutput::finish() {
    sheet_->Select();
    showOrPrint(spreadsheet_, rq_.mode, rq_.printerText, rq_.title, rq_.beforePreview);
}

OutputResult ReportOutput::run(const std::function<void(sheet::Worksheet&)>& fill) {
    try {
        fill(openTemplate());
        finish();
        return {};
    } catch (const std::exception& e) {
        return failedOutput(spreadsheet_, e);
    }
}

OutputResult runSheetOutput(Spreadsheet& spreadsheet, const SheetOutputRequest& rq,
                            const std::function<void(sheet::Worksheet&)>& fill) {
    return ReportOutput(spreadsheet, rq).run(fill);
}

void showOrPrint(Spreadsheet& spreadsheet, int mode, const std::string& printerText, const std::string& title,
                 const std::function<void()>& beforePreview) {
    sheet::Application& app = spreadsheet.app();
    switch (mode) {
    case ModePreview:
        if (beforePreview) beforePreview();
        app.Visible = true;
        app.WindowState = sheet::xlNormal;
        app.PrintPreview();
        break;
    case ModePrint:
    case ModePdf:
        if (mode == ModePdf) app.setActivePrinter(printerText);
        app.PrintOut(title);
        app.ActiveWorkbook().Close(false);
        spreadsheet.quit();
        break;
    default: break;
    }
}

OutputResult failedOutput(Spreadsheet& spreadsheet, const std::exception& e) {
    spreadsheet.quit();
    return {OutputResult::Failed, vb::errorDescription(e)};
}

namespace {

// The key a number is found under: ASCII letters upper-cased, as the table's text columns
// compare without regard to case.
std::string numberKey(const vb::Variant& number) {
    std::string key = vb::CStr(number);
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return key;
}

}  // namespace

DisplayNumbers::DisplayNumbers(dao::Database& db, const std::string& jobId) {
    // A job can hold a display number for each of 100,000 benchmarks and more. They are read a
    // block of rows at a time (so the rows read are never all in memory at once, beside the
    // look-up) into one sorted array (a tree takes half as much again for its links).
    constexpr int kRowsAtATime = 4096;
    {
        dao::Recordset count =
            db.OpenRecordset("SELECT COUNT(*) FROM HyousekiNo WHERE JobId = ?", dao::dbOpenSnapshot, jobId);
        if (!count.IsEOF()) byNumber_.reserve(static_cast<std::size_t>(vb::CDbl(count.Fields(0).Value())));
        count.Close();
    }
    vb::Variant after(-1.0);  // the rowid of the last row read
    for (bool more = true; more;) {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT rowid, 標石番号, 標石番号Dum FROM HyousekiNo WHERE JobId = ? AND rowid > ? ORDER BY rowid LIMIT " +
                std::to_string(kRowsAtATime),
            dao::dbOpenSnapshot, jobId, after);
        int rows = 0;
        for (; !rs.IsEOF(); rs.MoveNext(), ++rows) {
            after = rs.Fields(0).Value();
            const vb::Variant number = rs.Fields(1).Value();
            if (number.isNull()) continue;
            byNumber_.push_back(Entry{numberKey(number), rs.Fields(2).Value()});
        }
        rs.Close();
        more = rows == kRowsAtATime;
    }
    // By key; of the rows stored for a number, the first (in the order stored) is the one a
    // look-up finds.
    std::stable_sort(byNumber_.begin(), byNumber_.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    byNumber_.erase(std::unique(byNumber_.begin(), byNumber_.end(),
                                [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                    byNumber_.end());
    byNumber_.shrink_to_fit();
}

const vb::Variant* DisplayNumbers::find(const vb::Variant& number) const {
    const std::string key = numberKey(number);
    const auto it = std::lower_bound(byNumber_.begin(), byNumber_.end(), key,
                                     [](const Entry& e, const std::string& k) { return e.key < k; });
    return it != byNumber_.end() && it->key == key ? &it->dum : nullptr;
}

vb::Variant DisplayNumbers::of(const vb::Variant& number) const {
    if (number.isNull()) return vb::Null;  // no benchmark: the column is left unset
    std::string shown;
    if (const vb::Variant* dum = find(number))
        shown = dum->isNull() ? std::string() : vb::CStr(*dum);
    else
        shown = vb::CStr(number);
    return shown.empty() ? vb::Null : vb::Variant(shown);
}

vb::Variant DisplayNumbers::stored(const vb::Variant& number) const {
    if (number.isNull()) return vb::Null;
    const vb::Variant* dum = find(number);
    return dum ? *dum : vb::Null;
}

vb::Variant benchmarkDisplayNumber(dao::Database& db, const std::string& jobId, const vb::Variant& number) {
    return DisplayNumbers(db, jobId).of(number);
}

std::string printJobTitle(const std::string& report, const std::string& detail) {
    std::string d = vb::Trim(detail);
    return d.empty() ? report : report + " " + d;
}

SheetOutputRequest a4PortraitRequest(const std::string& programFolder, const std::string& templateFile,
                                     const std::string& sheetName, int mode, const std::string& printerText) {
    SheetOutputRequest rq;
    rq.programFolder = programFolder;
    rq.templateFile = templateFile;
    rq.sheetName = sheetName;
    rq.orientation = sheet::xlPortrait;
    rq.paperSize = sheet::xlPaperA4;
    rq.mode = mode;
    rq.printerText = printerText;
    return rq;
}

void repeatFirstPage(sheet::Worksheet& ws, int pageRows, long pages) {
    if (pages < 2) return;
    ws.range("1:" + std::to_string(pageRows)).Copy();
    for (long p = 2; p <= pages; ++p) {
        ws.rows(static_cast<int>(pageRows * (p - 1) + 1), static_cast<int>(pageRows * p)).Select();
        ws.Paste();
    }
}

void buildWorkTables(const WorkTableSteps& steps) {
    dao::Transaction tx;
    for (const auto& [name, step] : steps) {
        try {
            step();
        } catch (const std::exception& e) {
            throw WorkTableError(name, vb::errorDescription(e));
        }
    }
    tx.commit();
}

}  // namespace reports::core
