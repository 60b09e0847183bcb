/*
 * Builds the dialog that asks how the field book arrives and closes it with the answer. The three
 * mode buttons all end in chooseMode, which first lets the startKestrum callback start the display
 * program and only then stores the mode and accepts; the USB memory button asks for a file before
 * that. Cancelling, choosing no file or a failed start closes the dialog as rejected. The caller
 * therefore sets startKestrum before running the dialog and reads sourceMode() and dataFilePath()
 * after acceptance.
 */
#include "RavorecvDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "receiver/core/Transfer.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

namespace ravorecv {

namespace {

// Dialog units of the layout in pixels (the dialog is 350 × 260 pixels).
constexpr int DuX = 2;
constexpr int DuY = 2;

// Scales a layout rectangle to pixels: du(120, 25, 50, 14) gives x 240, y 50, width 100 and height
// 28.
QRect du(int x, int y, int w, int h) { return QRect(x * DuX, y * DuY, w * DuX, h * DuY); }

}  // namespace

// The folder the file dialog first opens in: the root of drive C: on Windows; elsewhere the
// folder the receiver was started in (the root of the file system holds nothing of the
// operator's).
static std::string firstFileFolder() {
#ifdef Q_OS_WIN
    return QDir::rootPath().toStdString();
#else
    return QDir::currentPath().toStdString();
#endif
}

std::string& CRavorecvDlg::initialFolder() {
    static std::string folder = firstFileFolder();
    return folder;
}

CRavorecvDlg::CRavorecvDlg(QWidget* parent, char comCharacter)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      comCharacter_(comCharacter) {
    setObjectName(QStringLiteral("CRavorecvDlg"));
    setWindowTitle(QStringLiteral("Ｖａｎｄｒｅｌデータ処理プログラム"));
    setFont(ui::makeFont("ＭＳ Ｐゴシック", 11));

    lblPrepare = new QLabel(QStringLiteral("先にケーブル又はメモリの準備をしてください"), this);
    lblPrepare->setGeometry(du(7, 6, 150, 15));
    lblModes = new QLabel(QStringLiteral("シリアルデータ転送の場合　⇒\n\n\n"
                                         "ＵＳＢデータ転送の場合　⇒\n\n\n"
                                         "ＵＳＢメモリ転送の場合　⇒"),
                          this);
    lblModes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblModes->setGeometry(du(7, 28, 101, 75));

    btnCom = new QPushButton(QStringLiteral("COM通信"), this);
    btnCom->setGeometry(du(120, 25, 50, 14));
    btnCom->setDefault(true);
    btnUsb = new QPushButton(QStringLiteral("USB通信"), this);
    btnUsb->setGeometry(du(120, 50, 50, 14));
    btnUsbMemory = new QPushButton(QStringLiteral("USBメモリ"), this);
    btnUsbMemory->setGeometry(du(120, 74, 50, 14));
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    btnCancel->setGeometry(du(120, 100, 50, 14));

    connect(btnCom, &QPushButton::clicked, this, &CRavorecvDlg::OnOK);
    connect(btnUsb, &QPushButton::clicked, this, &CRavorecvDlg::OnUsbClicked);
    connect(btnUsbMemory, &QPushButton::clicked, this, &CRavorecvDlg::OnUsbMemoryClicked);
    connect(btnCancel, &QPushButton::clicked, this, &CRavorecvDlg::OnCancel);

    // Comes last because it sets the text and the focus of btnCom, which must exist by then.
    OnInitDialog();
}

void CRavorecvDlg::OnInitDialog() {
    startDirectory_ = QDir::currentPath().toStdString();
    initialFolder() = firstFileFolder();
    const char com = comCharacter_ ? comCharacter_ : comButtonCharacter(QDir::currentPath().toStdString());
    btnCom->setText(QStringLiteral("COM ") + QChar::fromLatin1(com));
    setFixedSize(350, 260);
    btnCom->setFocus();
}

void CRavorecvDlg::chooseMode(int mode) {
    // An unset callback counts as a successful start, so the mode is then accepted without
    // starting anything.
    const std::string why = startKestrum ? startKestrum() : std::string();
    if (!why.empty()) {
        // Without the display program nobody follows the transfer or answers its end:
        // say why and end without receiving, the slot left at "ready".
        ui::MsgBox(KestrumFailedText + std::string("\r") + why, ui::vbCritical, windowTitle().toStdString());
        OnCancel();
        return;
    }
    // Reached only after a successful start; a failed one leaves the earlier value, which is 0 in
    // a new dialog.
    sourceMode_ = mode;
    done(QDialog::Accepted);
}

void CRavorecvDlg::OnOK() { chooseMode(ModeSerial); }

void CRavorecvDlg::OnUsbClicked() { chooseMode(ModeBridge); }

void CRavorecvDlg::OnUsbMemoryClicked() {
    ui::FileDialogRequest request;
    request.title = "手簿データを選択してください";
    request.filter = "DAT(*.dat)|*.dat";
    request.defaultExt = "dat";
    request.initDir = initialFolder();
    const auto chosen = ui::prompter().fileDialog(request);
    // An empty path is treated like no choice: the whole dialog closes instead of going back to
    // the mode buttons.
    if (!chosen || chosen->empty()) {
        OnCancel();
        return;
    }
    const QFileInfo file(QString::fromStdString(*chosen));
    initialFolder() = file.absolutePath().toStdString();
    // A file dialog can move the current folder of the process. It is put back before chooseMode
    // runs, because later lookups such as findProgram search the current folder.
    QDir::setCurrent(QString::fromStdString(startDirectory_));
    dataFilePath_ = file.absoluteFilePath().toStdString();
    chooseMode(ModeDataFile);
}

void CRavorecvDlg::OnCancel() { done(QDialog::Rejected); }

// OnCancel ends the dialog through done() and not through QDialog::reject(), so the two do not
// call each other without end.
void CRavorecvDlg::reject() { OnCancel(); }

}  // namespace ravorecv
