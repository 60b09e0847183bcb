#pragma once
// The mode dialog: how the field book comes in (serial cable, USB cable or a data file
// on a USB memory stick).

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace ravorecv {

// First line of the message shown when the receive display program cannot be started.
inline constexpr const char* KestrumFailedText = "受信表示プログラムを起動できませんでした。受信を中止します。";

class CRavorecvDlg : public QDialog {
    Q_OBJECT
public:
    // The serial button shows `comCharacter` after "COM ", when given (not 0); else the
    // character that Com_Data.tmp of the current folder holds as it stands.
    explicit CRavorecvDlg(QWidget* parent = nullptr, char comCharacter = 0);

    // Source mode chosen (1 serial, 2 USB bridge, 3 data file), 0 while none.
    int sourceMode() const { return sourceMode_; }
    // Full path of the chosen data file (mode 3).
    const std::string& dataFilePath() const { return dataFilePath_; }
    // Initial folder of the file dialog; kept from one choice to the next.
    static std::string& initialFolder();

    // Starts the receive display program when a mode is chosen: empty when it runs, else
    // why it does not (the dialog then says so and closes as cancelled).
    std::function<std::string()> startKestrum;

    void OnInitDialog();
    void OnOK();
    void OnUsbClicked();
    void OnUsbMemoryClicked();
    void OnCancel();

    QLabel* lblPrepare = nullptr;
    QLabel* lblModes = nullptr;
    QPushButton* btnCom = nullptr;        // button 1, the default
    QPushButton* btnUsb = nullptr;        // button 3
    QPushButton* btnUsbMemory = nullptr;  // button 4
    QPushButton* btnCancel = nullptr;     // button 2

protected:
    void reject() override;  // Esc and the close box

private:
    void chooseMode(int mode);

    int sourceMode_ = 0;
    std::string dataFilePath_;
    std::string startDirectory_;
    char comCharacter_ = 0;
};

}  // namespace ravorecv
