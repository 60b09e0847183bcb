#pragma once
// The calls through which printing asks the system's print service (CUPS): the destinations,
// one named destination with its state, and the hand-over of a job file. The base class makes
// the library's own calls (a build without the library answers as a service that is not
// there); a test puts a layer of its own in between (UsePrintCalls) to give each answer the
// service can give, since no real queue can be made to give them all.
//
// LibraryPrintSystem reads those answers: which queues there are, whether one takes jobs,
// whether a job was taken.

#include "sheet/Print.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sheet {

// One destination as the print service lists it.
struct PrintDestination {
    std::string name;
    std::string instance;  // empty for the queue itself
    bool isDefault = false;
    // The queue's attributes as the library gives them as options: "printer-is-accepting-jobs"
    // ("true"/"false"), "printer-state" ("3" idle, "4" printing, "5" stopped),
    // "printer-state-reasons", "printer-state-message".
    std::map<std::string, std::string> options;

    // An option's value; nothing when the destination does not carry it.
    std::optional<std::string> option(const std::string& key) const;
};

// IPP status codes the answers are read by.
constexpr int kIppOk = 0x0000;
constexpr int kIppBadRequest = 0x0400;  // the first error status
constexpr int kIppNotFound = 0x0406;
constexpr int kIppNotAcceptingJobs = 0x0506;
constexpr int kIppServiceUnavailable = 0x0503;

class PrintCalls {
public:
    virtual ~PrintCalls() = default;
    // The destinations (cupsGetDests2), in the service's order.
    virtual std::vector<PrintDestination> destinations();
    // One destination by its name, with its state (cupsGetNamedDest); nothing when there is none.
    virtual std::optional<PrintDestination> namedDestination(const std::string& name);
    // Hands a file over as one job titled `title` (cupsPrintFile2): the job's number, 0 when
    // the service did not take it.
    virtual int printFile(const std::string& printer, const std::string& file, const std::string& title);
    // The status and text of the last call's answer (cupsLastError, cupsLastErrorString).
    virtual int lastError();
    virtual std::string lastErrorText();
};

// The layer in use: the library's own unless a UsePrintCalls is alive.
PrintCalls& printCalls();

// Puts `calls` in use for its lifetime, then the layer that was in use before.
class UsePrintCalls {
public:
    explicit UsePrintCalls(PrintCalls& calls);
    ~UsePrintCalls();
    UsePrintCalls(const UsePrintCalls&) = delete;
    UsePrintCalls& operator=(const UsePrintCalls&) = delete;

private:
    PrintCalls* previous_;
};

// The print service read from the library's answers. A job is the suite's own PDF of the
// pages (the document the built-in PDF printer writes), handed over with its title, so that
// the service's answer (a job number or an error) is known.
class LibraryPrintSystem : public PrintSystem {
public:
    // False only when the service could not be asked at all (an error status with no
    // destination); a service without queues answers.
    bool available() override;
    // The queues, each once (instances of a queue are not queues of their own).
    std::vector<std::string> printers() override;
    std::string defaultPrinter() override;
    // A queue takes jobs unless it says it does not ("printer-is-accepting-jobs" false) or
    // cannot be found. A stopped (paused) queue that accepts jobs takes them and holds them
    // until it is resumed. `why` gets the state message, else the state reasons, else the
    // service's error text.
    bool acceptsJobs(const std::string& printer, std::string& why) override;
    // The job was taken only when the service gave it a number; otherwise the service's error
    // text (never empty).
    std::string submit(const std::string& printer, const std::vector<Page>& pages, const std::string& title) override;
};

}  // namespace sheet
