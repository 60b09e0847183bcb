#pragma once
// The window layer of the spreadsheet stand-in: the system's printers, printing through
// QPrinter, the modal print preview (QPrintPreviewDialog) and the file question of the
// built-in PDF printer (a save dialog through the Prompter). A program installs it once.

#include "sheet/Sheet.h"

namespace sheet {

class QtOutputService : public OutputService {
public:
    std::vector<std::pair<std::string, std::string>> printers() override;
    void print(const std::vector<const Worksheet*>& sheets, const std::string& deviceName) override;
    void preview(const std::vector<const Worksheet*>& sheets) override;
};

// Installs the Qt output service and the PDF file question (a save dialog).
void installQtOutput();

}  // namespace sheet
