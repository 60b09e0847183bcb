#pragma once
// The window layer of the spreadsheet stand-in: the system's printers, printing, the modal
// print preview (QPrintPreviewDialog) and the file question of the built-in PDF printer (a
// save dialog through the Prompter). A program installs it once.

#include "sheet/Render.h"
#include "sheet/Sheet.h"

#include <string>
#include <vector>

namespace sheet {

// The system's print service as printing needs it. The real one asks CUPS where the
// platform has it (else Qt's printer list); tests install a fake one.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // False when no print service answers at all.
    virtual bool available() = 0;
    // The installed queues, in the system's order.
    virtual std::vector<std::string> printers() = 0;
    // The default queue; empty when none is set.
    virtual std::string defaultPrinter() = 0;
    // Whether the queue takes jobs now; when it does not, `why` gets the system's reason
    // (may stay empty).
    virtual bool acceptsJobs(const std::string& printer, std::string& why) = 0;
    // Hands the pages over as one job carrying `title`. Returns the system's error text,
    // empty when the job was taken.
    virtual std::string submit(const std::string& printer, const std::vector<Page>& pages, const std::string& title) = 0;
};

// The platform's print service: the CUPS library through PrintCalls when built with it, else
// Qt's printer list.
PrintSystem& platformPrintSystem();

class QtOutputService : public OutputService {
public:
    explicit QtOutputService(PrintSystem& system = platformPrintSystem()) : system_(system) {}
    std::vector<std::pair<std::string, std::string>> printers() override;
    // Prints on the named queue (the default one for an empty name) as one job titled
    // `title`. Raises vb::Error 1004 with a message naming the printer when there is no
    // printer, the queue is unknown or refuses jobs, or the job could not be handed over.
    void print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName,
               const std::string& title) override;
    void print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName) override {
        print(sheets, deviceName, std::string());
    }
    void preview(const std::vector<const Worksheet*>& sheets) override;

private:
    PrintSystem& system_;
};

// The messages of a failed print.
std::string noPrinterMessage();
// The message of a print service that cannot be reached (stopped, or not answering).
std::string noPrintServiceMessage();
std::string printerNotFoundMessage(const std::string& printer);
std::string notAcceptingMessage(const std::string& printer, const std::string& why);
std::string notHandedOverMessage(const std::string& printer, const std::string& why);

// Installs the Qt output service and the PDF file question (a save dialog).
void installQtOutput();

}  // namespace sheet
