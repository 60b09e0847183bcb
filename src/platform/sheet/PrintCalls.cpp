/*
 * Answers the PrintSystem questions through the CUPS library, which is opened at run time, and
 * hands a job over as a temporary PDF. LibraryPrintSystem reaches the library only through
 * printCalls(), a process-wide pointer that UsePrintCalls can redirect for a while. A failed call
 * leaves its reason in the library's last error, so that has to be read before another call is
 * made.
 */
#include "sheet/PrintCalls.h"

#include "vb/Error.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <type_traits>

#ifdef RAVO_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#endif

namespace sheet {

// Keeps an absent option apart from one with an empty value; acceptsJobs treats the two
// differently.
std::optional<std::string> PrintDestination::option(const std::string& key) const {
    const auto it = options.find(key);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

#ifdef RAVO_HAVE_CUPS

namespace {

// The print-system library is opened on the first call, not with the program: it brings a
// score of libraries (encryption, Kerberos, service discovery) that a program's start does not
// need. Without it every call answers as a system with no print service.
struct Cups {
    // The types come from the CUPS header through decltype, which does not evaluate the functions
    // and so needs no link to the library.
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsPrintFile2) printFile2 = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    bool loaded = false;

    Cups() {
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call. The
        // handle is not closed, since the bound pointers are used until the program ends.
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        const auto bind = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // One missing function leaves loaded false, so a partly filled table is never handed out
        // by cups().
        loaded = bind(getDests2, "cupsGetDests2") && bind(freeDests, "cupsFreeDests") &&
                 bind(getNamedDest, "cupsGetNamedDest") && bind(printFile2, "cupsPrintFile2") &&
                 bind(lastError, "cupsLastError") && bind(lastErrorString, "cupsLastErrorString");
    }
};

const Cups* cups() {
    // Opened once per process, in a thread-safe way; a failed attempt is not repeated.
    static const Cups library;
    return library.loaded ? &library : nullptr;
}

// Copies everything into owned strings, so the result outlives the freeDests call that follows.
// Null strings become empty ones.
PrintDestination destinationOf(const cups_dest_t& d) {
    PrintDestination out;
    out.name = d.name ? d.name : "";
    out.instance = d.instance ? d.instance : "";
    out.isDefault = d.is_default != 0;
    for (int i = 0; i < d.num_options; ++i)
        if (d.options[i].name) out.options[d.options[i].name] = d.options[i].value ? d.options[i].value : "";
    return out;
}

}  // namespace

std::vector<PrintDestination> PrintCalls::destinations() {
    std::vector<PrintDestination> out;
    const Cups* c = cups();
    if (!c) return out;
    cups_dest_t* dests = nullptr;
    const int n = c->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) out.push_back(destinationOf(dests[i]));
    c->freeDests(n, dests);
    return out;
}

std::optional<PrintDestination> PrintCalls::namedDestination(const std::string& name) {
    const Cups* c = cups();
    if (!c) return std::nullopt;
    // The null instance asks for the queue itself. The result is a single destination, hence the
    // count of 1 when it is freed.
    cups_dest_t* d = c->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!d) return std::nullopt;
    PrintDestination out = destinationOf(*d);
    c->freeDests(1, d);
    return out;
}

// Returns the job's number, or 0 when no job was made.
int PrintCalls::printFile(const std::string& printer, const std::string& file, const std::string& title) {
    const Cups* c = cups();
    return c ? c->printFile2(CUPS_HTTP_DEFAULT, printer.c_str(), file.c_str(), title.c_str(), 0, nullptr) : 0;
}

int PrintCalls::lastError() {
    const Cups* c = cups();
    // Together with the empty destination list, this code makes available() answer false when the
    // library could not be loaded.
    return c ? static_cast<int>(c->lastError()) : kIppServiceUnavailable;
}

std::string PrintCalls::lastErrorText() {
    const Cups* c = cups();
    if (!c) return "no print service";
    const char* text = c->lastErrorString();
    return text ? text : "";
}

#else

// Without the library there is no service to ask.
std::vector<PrintDestination> PrintCalls::destinations() { return {}; }
std::optional<PrintDestination> PrintCalls::namedDestination(const std::string&) { return std::nullopt; }
int PrintCalls::printFile(const std::string&, const std::string&, const std::string&) { return 0; }
int PrintCalls::lastError() { return kIppServiceUnavailable; }
std::string PrintCalls::lastErrorText() { return "no print service"; }

#endif

namespace {
PrintCalls g_library;
std::atomic<PrintCalls*> g_inUse{&g_library};
}  // namespace

PrintCalls& printCalls() { return *g_inUse.load(); }

// Swaps the pointer and remembers the former one in a single step. Nested uses must end in reverse
// order, and the calls object must outlive this one.
UsePrintCalls::UsePrintCalls(PrintCalls& calls) : previous_(g_inUse.exchange(&calls)) {}
UsePrintCalls::~UsePrintCalls() { g_inUse.store(previous_); }

bool LibraryPrintSystem::available() {
    PrintCalls& calls = printCalls();
    // The list is asked for first because the status read next belongs to the latest call. An
    // empty list with a success status still counts as available, and print then reports that no
    // printer is installed.
    const bool none = calls.destinations().empty();
    const int status = calls.lastError();
    // "Not found" is the answer of a service without queues; any other error with nothing
    // listed means the service did not answer.
    return !(none && status >= kIppBadRequest && status != kIppNotFound);
}

std::vector<std::string> LibraryPrintSystem::printers() {
    std::vector<std::string> out;
    // Instances are saved option sets of a queue under the same name: Office, Office/draft and
    // Lobby give Office and Lobby, in the system's order.
    for (const PrintDestination& d : printCalls().destinations())
        if (d.instance.empty() && std::find(out.begin(), out.end(), d.name) == out.end()) out.push_back(d.name);
    return out;
}

std::string LibraryPrintSystem::defaultPrinter() {
    for (const PrintDestination& d : printCalls().destinations())
        if (d.isDefault) return d.name;
    return {};
}

bool LibraryPrintSystem::acceptsJobs(const std::string& printer, std::string& why) {
    PrintCalls& calls = printCalls();
    const std::optional<PrintDestination> d = calls.namedDestination(printer);
    if (!d) {
        why = calls.lastErrorText();
        return false;
    }
    const std::optional<std::string> accepting = d->option("printer-is-accepting-jobs");
    // A queue that does not state the option is taken as accepting; any value other than these two
    // refuses.
    if (!accepting || *accepting == "true" || *accepting == "1") return true;
    const std::string message = d->option("printer-state-message").value_or("");
    const std::string reasons = d->option("printer-state-reasons").value_or("");
    // The message wins over the reasons, and the keyword "none" counts as no reason: an empty
    // message with "media-empty" gives "media-empty", with "none" an empty text.
    why = !message.empty() ? message : reasons != "none" ? reasons : std::string();
    return false;
}

std::string LibraryPrintSystem::submit(const std::string& printer, const std::vector<Page>& pages,
                                       const std::string& title) {
    // The folder and the PDF in it are deleted on every way out, which is possible because
    // printFile sends the file's contents before it returns.
    QTemporaryDir dir;
    if (!dir.isValid()) return dir.errorString().toStdString();
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("job.pdf")).toStdString();
    // A page that cannot be written stops the job with its own error (the cell and value that
    // failed), before anything reaches the printer: only the hand-over below is the printer's.
    writePdf(pages, path, title);
    PrintCalls& calls = printCalls();
    if (calls.printFile(printer, path, title) > 0) return {};
    const std::string why = calls.lastErrorText();
    if (!why.empty()) return why;
    // Never empty, as that would read as success: a status of 1280 gives "IPP 1280".
    return "IPP " + std::to_string(calls.lastError());
}

}  // namespace sheet
