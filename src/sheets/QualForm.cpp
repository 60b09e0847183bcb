// RAVOQUAL: the accuracy-control header form.

#include "sheets/QualForm.h"

#include "sheets/SheetForms.h"

#include "schema/Rows.h"
#include "shared/Common.h"
#include "sheets/core/SheetData.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"
#include "ui/Application.h"

#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace ravoqual {

namespace sc = sheets::core;

namespace forms {
ui::FormRef<ravoqual::frmMain> frmMain;
}

namespace {

constexpr const char* kDateMask = "####/##/##";
constexpr const char* kEmptyDate = "____/__/__";  // the date box empty, with its prompt character
constexpr int vbIMEDisable = 3;
constexpr int vbIMEHiragana = 4;
constexpr int vbIMEAlphaFull = 7;

void tell(const std::string& text) { ui::MsgBox(text); }

// Empties a date box: its mask is taken off, the text emptied and the mask set again, so
// that it shows "____/__/__". A box that shows that already, its cursor at the start and
// nothing to undo, is left as it is: emptying it again would change nothing but paint it again.
void emptyDateBox(ui::MaskEdBox& box) {
    if (box.Mask() == kDateMask && box.PromptChar() == "_" && box.Text() == kEmptyDate && box.SelStart() == 0 &&
        !box.hasSelectedText() && !box.isUndoAvailable() && !box.isRedoAvailable() && !box.isModified())
        return;
    box.setMask("");
    box.setText("");
    box.setMask(kDateMask);
    box.setSelStart(0);
}

constexpr int kEdge = 6;  // the frame picture's edges, kept as they are when it is stretched

// The Fusion style's frame picture, read by the PNG reader alone (no other format is tried).
// Where each row of its top edge, each column of its left edge and its middle is one colour
// along the part that is stretched (as in Fusion's picture), those colours are kept too: these
// parts of the frame are then filled, which gives the pixels that stretching the picture gives
// for a fraction of the work.
struct FramePicture {
    QImage image;  // premultiplied
    bool banded = false;
    std::array<QColor, kEdge> top, left;
    QColor middle;
};

FramePicture readFramePicture() {
    FramePicture p;
    QImageReader reader(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"), "png");
    reader.setAutoDetectImageFormat(false);
    p.image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = p.image.width();
    const int h = p.image.height();
    if (w <= 2 * kEdge || h <= 2 * kEdge) return p;
    auto at = [&](int x, int y) { return reinterpret_cast<const QRgb*>(p.image.constScanLine(y))[x]; };
    // The one colour of the picture's pixels from (x0, y0), stepping by (dx, dy) n times.
    auto oneColour = [&](int x0, int y0, int dx, int dy, int n, QRgb& colour) {
        colour = at(x0, y0);
        for (int i = 1; i < n; ++i)
            if (at(x0 + i * dx, y0 + i * dy) != colour) return false;
        return true;
    };
    std::array<QRgb, 2 * kEdge + 1> wanted{};
    bool banded = true;
    for (int i = 0; i < kEdge; ++i) {
        banded = banded && oneColour(kEdge, i, 1, 0, w - 2 * kEdge, wanted[i]) &&
                 oneColour(i, kEdge, 0, 1, h - 2 * kEdge, wanted[kEdge + i]);
    }
    for (int y = kEdge; banded && y < h - kEdge; ++y)
        banded = oneColour(kEdge, y, 1, 0, w - 2 * kEdge, wanted[2 * kEdge]) && wanted[2 * kEdge] == at(kEdge, kEdge);
    if (!banded) return p;
    // Each colour as a painter fills with it must give back the picture's pixel exactly.
    const std::vector<QColor> colours = ui::exactFillColours({wanted.begin(), wanted.end()});
    if (colours.empty()) return p;
    for (std::size_t i = 0; i < kEdge; ++i) {
        p.top[i] = colours[i];
        p.left[i] = colours[kEdge + i];
    }
    p.middle = colours[2 * kEdge];
    p.banded = true;
    return p;
}

const FramePicture& fusionFramePicture() {
    static const FramePicture picture = readFramePicture();
    return picture;
}

// The frame picture stretched over `frame` with its edges kept, as qDrawBorderPixmap draws it.
// Qt stretches it with smooth sampling, which shades the bands along the right and bottom
// edges a little from their neighbours: those bands are drawn as qDrawBorderPixmap draws them
// (the same pieces of the picture onto the same places, in one call), and only them. The top
// left corner is copied and the rest filled, a run of alike rows or columns in one fill, and
// top rows of the middle's colour with the middle.
// `middleOnForm`, when valid, is the opaque colour that the middle's fill leaves on the ground
// beneath the frame: the middle is then filled with it at once instead of blended.
void drawFramePicture(QPainter& painter, const QRect& frame, const FramePicture& picture, const QColor& middleOnForm) {
    const QPixmap pixmap = QPixmap::fromImage(picture.image);
    const QMargins edges(kEdge, kEdge, kEdge, kEdge);
    if (!picture.banded || frame.width() <= 2 * kEdge || frame.height() <= 2 * kEdge) {
        qDrawBorderPixmap(&painter, frame, edges, pixmap);
        return;
    }
    const int farX = frame.right() - kEdge + 1;
    const int farY = frame.bottom() - kEdge + 1;
    const int pw = picture.image.width(), ph = picture.image.height();
    // A piece of the picture from (sx, sy), w by h, onto the target from (x0, y0) to (x1, y1).
    auto piece = [](qreal x0, qreal y0, qreal x1, qreal y1, int sx, int sy, int w, int h) {
        QPainter::PixmapFragment f;
        f.x = 0.5 * (x1 + x0);
        f.y = 0.5 * (y1 + y0);
        f.sourceLeft = sx;
        f.sourceTop = sy;
        f.width = w;
        f.height = h;
        f.scaleX = (x1 - x0) / w;
        f.scaleY = (y1 - y0) / h;
        f.rotation = 0;
        f.opacity = 1;
        return f;
    };
    const qreal left = frame.left(), top = frame.top();
    const qreal right = frame.left() + frame.width(), bottom = frame.top() + frame.height();
    const QPainter::PixmapFragment pieces[] = {
        piece(farX, top, right, top + kEdge, pw - kEdge, 0, kEdge, kEdge),                  // top right
        piece(left, farY, left + kEdge, bottom, 0, ph - kEdge, kEdge, kEdge),              // bottom left
        piece(farX, farY, right, bottom, pw - kEdge, ph - kEdge, kEdge, kEdge),            // bottom right
        piece(left + kEdge, farY, farX, bottom, kEdge, ph - kEdge, pw - 2 * kEdge, kEdge),  // bottom
        piece(farX, top + kEdge, right, farY, pw - kEdge, kEdge, kEdge, ph - 2 * kEdge),    // right
    };
    painter.drawPixmapFragments(pieces, int(std::size(pieces)), pixmap);
    painter.drawImage(QRect(frame.topLeft(), QSize(kEdge, kEdge)), picture.image, QRect(0, 0, kEdge, kEdge));
    auto fill = [&](const QRect& band, const QColor& colour) {
        if (colour.alpha() != 0) painter.fillRect(band, colour);
    };
    const int across = frame.width() - 2 * kEdge;
    const int down = frame.height() - 2 * kEdge;
    // Top rows down to those of the middle's colour, which the middle's fill takes.
    int middleTop = kEdge;
    while (middleTop > 0 && picture.top[middleTop - 1] == picture.middle) --middleTop;
    for (int i = 0; i < middleTop;) {
        int end = i + 1;
        while (end < middleTop && picture.top[end] == picture.top[i]) ++end;
        fill(QRect(frame.left() + kEdge, frame.top() + i, across, end - i), picture.top[i]);
        i = end;
    }
    for (int i = 0; i < kEdge;) {
        int end = i + 1;
        while (end < kEdge && picture.left[end] == picture.left[i]) ++end;
        fill(QRect(frame.left() + i, frame.top() + kEdge, end - i, down), picture.left[i]);
        i = end;
    }
    fill(QRect(frame.left() + kEdge, frame.top() + middleTop, across, frame.height() - kEdge - middleTop),
         middleOnForm.isValid() ? middleOnForm : picture.middle);
}

// The colour that filling `over` onto the opaque colour `under` leaves, as the painter blends
// it: the same at every pixel of a run and in both formats a window is painted in. Invalid
// where it is not.
QColor blendedOnto(const QColor& under, const QColor& over) {
    std::optional<QRgb> result;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage check(64, 2, format);
        check.fill(under);
        QPainter filler(&check);
        filler.fillRect(check.rect(), over);
        filler.end();
        const QRgb first = check.pixel(0, 0);
        for (int y = 0; y < check.height(); ++y)
            for (int x = 0; x < check.width(); ++x)
                if (check.pixel(x, y) != first) return {};
        if (qAlpha(first) != 255 || (result && *result != first)) return {};
        result = first;
    }
    return QColor::fromRgb(*result);
}

bool isFusion(const QStyle* style) {
    const auto* proxy = qobject_cast<const QProxyStyle*>(style);
    const QStyle* base = proxy ? proxy->baseStyle() : style;
    return base && base->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The ground the frame is drawn on, where it lies straight on the form: the form draws
// nothing of its own and is filled with one opaque colour, and no other control reaches
// under the frame. Invalid otherwise.
QColor Frame::formColourBeneath() const {
    const QWidget* form = parentWidget();
    if (!form || !form->isWindow() || !dynamic_cast<const frmMain*>(form) || form->autoFillBackground() ||
        form->testAttribute(Qt::WA_NoSystemBackground) || form->testAttribute(Qt::WA_TranslucentBackground))
        return {};
    const QBrush& ground = form->palette().brush(QPalette::Window);
    if (ground.style() != Qt::SolidPattern || !ground.isOpaque()) return {};
    for (const QObject* o : form->children()) {
        if (!o->isWidgetType() || o == this) continue;
        const auto* w = static_cast<const QWidget*>(o);
        if (!w->isWindow() && !w->isHidden() && w->geometry().intersects(geometry())) return {};
    }
    return ground.color();
}

void Frame::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const FramePicture* picture = isFusion(style()) && !option.text.isEmpty() ? &fusionFramePicture() : nullptr;
    if (!picture || picture->image.isNull() || !(option.subControls & QStyle::SC_GroupBoxFrame)) {
        ui::Frame::paintEvent(event);
        return;
    }
    // Fusion's frame: its picture stretched over the frame rectangle below the caption line,
    // 6 pixels of each edge kept; then the caption as the style draws it.
    QStylePainter painter(this);
    QRect frame = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
    const int captionLine = std::max(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight), option.fontMetrics.height());
    frame.adjust(0, captionLine + 3, 0, 0);
    // The middle, most of the frame, is a faint shade laid over the ground: where the ground is
    // the form's one colour, the colour that leaves is filled at once.
    QColor middleOnForm;
    const QColor ground = formColourBeneath();
    if (ground.isValid() && picture->banded && painter.paintEngine() &&
        painter.paintEngine()->type() == QPaintEngine::Raster && painter.opacity() == 1.0 &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
        painter.worldTransform().type() <= QTransform::TxTranslate) {
        static QRgb keptGround = 0, keptMiddle = 0;
        static QColor kept;
        if (!kept.isValid() || keptGround != ground.rgba() || keptMiddle != picture->middle.rgba()) {
            keptGround = ground.rgba();
            keptMiddle = picture->middle.rgba();
            kept = blendedOnto(ground, picture->middle);
        }
        middleOnForm = kept;
    }
    drawFramePicture(painter, frame, *picture, middleOnForm);
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

void Main() { forms::frmMain->Show(); }

void readAhead() {
    (void)fusionFramePicture();
    Common::ReadCurrentJobAhead();
}

frmMain::frmMain() : ui::Form("frmMain") {
    setCaption("精度管理表作成");
    layout();

    struct Limit {
        ui::TextBox* box;
        int length;
        int ime;
    } limits[] = {{&txtSagyoumei, sc::kWorkNameLength, vbIMEHiragana},
                  {&txtSagyouKikan, sc::kWorkNameLength, vbIMEHiragana},
                  {&txtSyunin, sc::kPersonLength, vbIMEHiragana},
                  {&txtHantyou, sc::kPersonLength, vbIMEHiragana},
                  {&txtTenken, sc::kPersonLength, vbIMEHiragana},
                  {&txtTekiyou, sc::kRemarksLength, vbIMEHiragana},
                  {&txtHeigousa, sc::kFigureLength, vbIMEDisable},
                  {&txtKyoyou, sc::kFigureLength, vbIMEDisable},
                  {&txtSoukyori, sc::kFigureLength, vbIMEDisable},
                  {&txtMaihyouten, sc::kFigureLength, vbIMEDisable},
                  {&txtHyouseki, sc::kFigureLength, vbIMEDisable},
                  {&txtKinzoku, sc::kFigureLength, vbIMEDisable},
                  {&txtSaisoku, sc::kFigureLength, vbIMEDisable},
                  {&txtSousoku, sc::kFigureLength, vbIMEDisable},
                  {&txtHeikin, sc::kFigureLength, vbIMEDisable},
                  {&txtKouten, sc::kFigureLength, vbIMEDisable}};
    for (const Limit& l : limits) {
        l.box->setMaxLength(l.length);
        l.box->setIMEMode(l.ime);
    }
    for (int i = 0; i < 3; ++i) {
        txtKeiken[i].Index = i + 1;
        txtKeiken[i].setMaxLength(sc::kExperienceLength);
        txtKeiken[i].setIMEMode(vbIMEAlphaFull);
        txtKeiken[i].KeyPress = [this, i](int& k) { txtKeiken_KeyPress(i + 1, k); };
    }
    // The date boxes start empty and closed, as the load leaves them until a project number is
    // chosen: the load then changes nothing of them that the first paint drew.
    for (ui::MaskEdBox* m : {&medSokuken[0], &medSokuken[1], &medHyouken[0], &medHyouken[1]}) {
        m->setPromptChar("_");
        m->setMask(kDateMask);
        m->setSelStart(0);
        m->setEnabled(false);
    }
    medSokuken[0].Index = medHyouken[0].Index = 1;
    medSokuken[1].Index = medHyouken[1].Index = 2;

    // Numeric boxes: with a decimal point, or whole numbers.
    for (ui::TextBox* t : {&txtHeigousa, &txtHeikin, &txtHyouseki, &txtKinzoku, &txtKouten, &txtKyoyou, &txtSoukyori})
        t->KeyPress = [this, t](int& k) { numericKeyPress(*t, k, true); };
    for (ui::TextBox* t : {&txtMaihyouten, &txtSaisoku, &txtSousoku})
        t->KeyPress = [this, t](int& k) { numericKeyPress(*t, k, false); };
    for (ui::TextBox* t : {&txtHeigousa, &txtHeikin, &txtHyouseki, &txtKinzoku, &txtKouten, &txtKyoyou, &txtSoukyori,
                           &txtMaihyouten, &txtSaisoku, &txtSousoku})
        t->setNumberEntry(true);

    cmbJigyoNo.Click = [this] { cmbJigyoNo_Click(); };
    cmdProc.Click = [this] { cmdProc_Click(); };
    cmdMap.Click = [this] { cmdMap_Click(); };
    mItem1.Click = [this] { mItem1_Click(); };

    int tab = 0;
    cmbJigyoNo.setTabIndex(tab++);
    for (ui::TextBox* t : {&txtSagyoumei, &txtSagyouKikan, &txtSyunin, &txtHantyou, &txtTenken, &txtHeigousa,
                           &txtKyoyou, &txtSoukyori, &txtTekiyou, &txtKeiken[0], &txtKeiken[1], &txtKeiken[2]})
        t->setTabIndex(tab++);
    for (ui::MaskEdBox* m : {&medSokuken[0], &medSokuken[1], &medHyouken[0], &medHyouken[1]}) m->setTabIndex(tab++);
    for (ui::TextBox* t :
         {&txtMaihyouten, &txtHyouseki, &txtKinzoku, &txtSaisoku, &txtSousoku, &txtHeikin, &txtKouten})
        t->setTabIndex(tab++);
    cmdProc.setTabIndex(tab++);
    cmdMap.setTabIndex(tab);
}

void frmMain::layout() {
    setWidth(12500);
    setHeight(7800);
    const int labelW = 1700;
    auto place = [](ui::Label& l, ui::Control<QLineEdit>& box, int left, int top, int lw, int bw) {
        l.Move(left, top + 40, lw, 300);
        box.Move(left + lw, top, bw, 330);
    };
    lblJigyoNo.Move(240, 280, 1200, 300);
    cmbJigyoNo.Move(1500, 240, 2400, 330);

    // Left column.
    int top = 780;
    place(lblSagyoumei, txtSagyoumei, 240, top, labelW, 3400);
    top += 420;
    place(lblSagyouKikan, txtSagyouKikan, 240, top, labelW, 3400);
    top += 480;
    fraSekininsya.Move(240, top, 5100, 1500);
    place(lblSyunin, txtSyunin, 120, 300, labelW - 120, 2000);
    place(lblHantyou, txtHantyou, 120, 700, labelW - 120, 2000);
    place(lblTenken, txtTenken, 120, 1100, labelW - 120, 2000);
    top += 1620;
    place(lblHeigousa, txtHeigousa, 240, top, labelW, 1600);
    top += 420;
    place(lblKyoyou, txtKyoyou, 240, top, labelW, 1600);
    top += 420;
    place(lblSoukyori, txtSoukyori, 240, top, labelW, 1600);
    top += 420;
    place(lblTekiyou, txtTekiyou, 240, top, labelW, 3400);

    // Right column: the frames' rows hold the row number, the name (an instrument's 18
    // characters whole), the caption and the box.
    const int right = 5600;
    const int frameW = 6600, nameX = 480, nameW = 3300, captionX = 3840, captionW = 1000, boxX = 4900;
    fraKansoku.Move(right, 700, frameW, 1420);
    for (int i = 0; i < 3; ++i) {
        lblKansokuNo[i].Move(120, 300 + i * 370, 300, 300);
        lblKansoku[i].Move(nameX, 300 + i * 370, nameW, 300);
        lblKeiken[i].Move(captionX, 300 + i * 370, captionW, 300);
        txtKeiken[i].Move(boxX, 270 + i * 370, 600, 330);
    }
    fraSokuki.Move(right, 2180, frameW, 1040);
    fraHyousyaku.Move(right, 3280, frameW, 1040);
    for (int i = 0; i < 2; ++i) {
        lblSokukiNo[i].Move(120, 300 + i * 370, 300, 300);
        lblSokuki[i].Move(nameX, 300 + i * 370, nameW, 300);
        lblSokuken[i].Move(captionX, 300 + i * 370, captionW, 300);
        medSokuken[i].Move(boxX, 270 + i * 370, 1500, 330);
        lblHyousyakuNo[i].Move(120, 300 + i * 370, 300, 300);
        lblHyousyaku[i].Move(nameX, 300 + i * 370, nameW, 300);
        lblHyouken[i].Move(captionX, 300 + i * 370, captionW, 300);
        medHyouken[i].Move(boxX, 270 + i * 370, 1500, 330);
    }
    top = 4420;
    place(lblMaihyouten, txtMaihyouten, right, top, 1200, 1200);
    top += 420;
    place(lblHyouseki, txtHyouseki, right, top, 800, 1200);
    place(lblKinzoku, txtKinzoku, right + 2400, top, 900, 1200);
    top += 420;
    place(lblSaisoku, txtSaisoku, right, top, 800, 1200);
    place(lblSousoku, txtSousoku, right + 2400, top, 900, 1200);
    top += 420;
    place(lblHeikin, txtHeikin, right, top, 3600, 1200);
    top += 420;
    place(lblKouten, txtKouten, right, top, 3600, 1200);

    cmdProc.Move(2400, 6700, 1800, 450);
    cmdMap.Move(4500, 6700, 1800, 450);
    lblScale.Move(6400, 6780, 900, 300);
}

void frmMain::Form_Load() {
    try {
        // The current job read ahead is taken once.
        if (!Common::TakeCurrentJobReadAhead()) {
            Common::DbPath = Common::GetCommandLine();
            Common::ReadCurrentJob();
        }
        Common::JobDb = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        if (const auto dir = schema::readExeDir(Common::JobDb); dir && !dir->empty()) Common::ExeDir = *dir;
        cmbJigyoNo.Clear();
        // A blank first, then the job's project numbers, the list filled in one go.
        std::vector<std::string> numbers{""};
        for (std::string& no : sc::projectNumbers(Common::JobDb, Common::CurJobId)) numbers.push_back(std::move(no));
        cmbJigyoNo.AddItems(numbers);
        FcClearForm();
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
        Common::EndProgram();
    }
}

void frmMain::Form_Unload(int& /*Cancel*/) {
    // The only form: the program ends with it.
    Common::EndProgram();
}

void frmMain::mItem1_Click() { Unload(); }

void frmMain::FcClearForm() {
    for (ui::TextBox* t : {&txtSagyoumei, &txtSagyouKikan, &txtSyunin, &txtHantyou, &txtTenken, &txtHeigousa,
                           &txtSoukyori, &txtKyoyou, &txtTekiyou})
        t->setText("");
    for (ui::TextBox& t : txtKeiken) {
        t.setText("");
        t.setEnabled(false);
    }
    for (ui::MaskEdBox* m : {&medSokuken[0], &medSokuken[1], &medHyouken[0], &medHyouken[1]}) {
        emptyDateBox(*m);
        m->setEnabled(false);
    }
    for (ui::TextBox* t : {&txtMaihyouten, &txtHyouseki, &txtKinzoku, &txtSaisoku, &txtSousoku, &txtHeikin, &txtKouten})
        t->setText("");
    for (ui::Label& l : lblKansoku) l.setCaption("");
    for (ui::Label& l : lblSokuki) l.setCaption("");
    for (ui::Label& l : lblHyousyaku) l.setCaption("");
    KansokuBunruiNo.fill("");
    SokukiBunruiNo.fill("");
    HyousyakuBunruiNo.fill("");
}

void frmMain::cmbJigyoNo_Click() {
    try {
        const std::string no = cmbJigyoNo.Text();
        if (no.empty()) {
            FcClearForm();
            return;
        }
        const auto row = sc::readRow(Common::JobDb, sc::wSeidoKanri(), Common::CurJobId, no);
        FcClearForm();
        if (row) {
            using Q = schema::wSeidoKanriRow;
            const std::pair<ui::TextBox*, Q::Col> boxes[] = {
                {&txtSagyoumei, Q::作業名},   {&txtSagyouKikan, Q::作業計画機関名},
                {&txtSyunin, Q::主任技術者},  {&txtHantyou, Q::作業班長},
                {&txtTenken, Q::点検者},      {&txtHeigousa, Q::閉合差},
                {&txtKyoyou, Q::許容範囲},    {&txtSoukyori, Q::総距離},
                {&txtTekiyou, Q::摘要},       {&txtMaihyouten, Q::埋標点数},
                {&txtHyouseki, Q::標石},      {&txtKinzoku, Q::金属標},
                {&txtSaisoku, Q::再測量},     {&txtSousoku, Q::総測点数},
                {&txtHeikin, Q::標準偏差_１ｋｍ当り}, {&txtKouten, Q::交点の標準偏差}};
            for (const auto& [box, column] : boxes)
                box->setText(sc::trimOrEmpty(row->at(schema::nameOf<Q>(column))));
        }

        // The offered observers, instruments and rods are the first ones of the job's
        // masters; a stored experience year or calibration date is shown beside the entry
        // whose classification number it was stored with.
        const auto observers = sc::offeredObservers(Common::JobDb, Common::CurJobId);
        const auto instruments = sc::offeredInstruments(Common::JobDb, Common::CurJobId);
        const auto rods = sc::offeredRods(Common::JobDb, Common::CurJobId);
        const std::map<std::string, vb::Variant> none;
        const auto& stored = row ? *row : none;
        const auto experience = sc::placeStoredValues(observers, stored, sc::observerColumns());
        for (std::size_t i = 0; i < observers.size(); ++i) {
            KansokuBunruiNo[i] = observers[i].code;
            lblKansoku[i].setCaption(observers[i].name);
            txtKeiken[i].setEnabled(true);
            txtKeiken[i].setText(experience[i]);
        }
        auto dated = [&stored](const std::vector<sc::MasterEntry>& entries, const auto& columns,
                               std::array<std::string, 2>& codes, ui::Label* labels, ui::MaskEdBox* boxes) {
            const auto dates = sc::placeStoredValues(entries, stored, columns);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                codes[i] = entries[i].code;
                labels[i].setCaption(entries[i].name);
                boxes[i].setEnabled(true);
                if (!dates[i].empty()) boxes[i].setText(dates[i]);
            }
        };
        dated(instruments, sc::instrumentColumns(), SokukiBunruiNo, lblSokuki, medSokuken);
        dated(rods, sc::rodColumns(), HyousyakuBunruiNo, lblHyousyaku, medHyouken);
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
    }
}

bool frmMain::FcInputCheck() {
    if (vb::Trim(cmbJigyoNo.Text()).empty()) {
        tell("事業番号を選択してください");
        cmbJigyoNo.SetFocus();
        return false;
    }
    ui::MaskEdBox* boxes[] = {&medSokuken[0], &medSokuken[1], &medHyouken[0], &medHyouken[1]};
    const std::array<std::string, 4> texts = {boxes[0]->Text(), boxes[1]->Text(), boxes[2]->Text(),
                                              boxes[3]->Text()};
    if (const auto fault = sc::firstFaultyDate(texts)) {
        tell(sc::dateMessages()[static_cast<std::size_t>(*fault)]);
        ui::MaskEdBox* box = boxes[*fault];
        if (box->isEnabled()) box->SetFocus();
        return false;
    }
    return true;
}

void frmMain::cmdProc_Click() {
    try {
        sc::QualityEntry e;
        e.jobId = Common::CurJobId;
        e.jigyoNo = vb::Trim(cmbJigyoNo.Text());
        if (!FcInputCheck()) return;
        if (ui::MsgBox("登録します。よろしいですか？", ui::vbOKCancel) != ui::vbOK) return;
        e.sagyoumei = txtSagyoumei.Text();
        e.sagyouKikan = txtSagyouKikan.Text();
        e.syunin = txtSyunin.Text();
        e.hantyou = txtHantyou.Text();
        e.tenken = txtTenken.Text();
        e.heigousa = txtHeigousa.Text();
        e.kyoyou = txtKyoyou.Text();
        e.soukyori = txtSoukyori.Text();
        e.tekiyou = txtTekiyou.Text();
        for (std::size_t i = 0; i < 3; ++i) {
            e.observerCodes[i] = KansokuBunruiNo[i];
            e.experience[i] = txtKeiken[i].Text();
        }
        for (std::size_t i = 0; i < 2; ++i) {
            e.instrumentCodes[i] = SokukiBunruiNo[i];
            e.instrumentDates[i] = medSokuken[i].Text();
            e.rodCodes[i] = HyousyakuBunruiNo[i];
            e.rodDates[i] = medHyouken[i].Text();
        }
        e.maihyouten = txtMaihyouten.Text();
        e.hyouseki = txtHyouseki.Text();
        e.kinzoku = txtKinzoku.Text();
        e.saisoku = txtSaisoku.Text();
        e.sousoku = txtSousoku.Text();
        e.heikin = txtHeikin.Text();
        e.kouten = txtKouten.Text();
        // The whole row, the rate included, is made before anything stored is touched.
        sc::replaceRow(Common::JobDb, sc::wSeidoKanri(), sc::qualityRowValues(e));
        tell("登録しました");
        FcClearForm();
        cmbJigyoNo.setListIndex(0);
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
    }
}

void frmMain::cmdMap_Click() {
    try {
        ravosheet::pasteMapPicture(this, "精度管理表.bmp");
    } catch (const std::exception& e) {
        tell(vb::errorDescription(e));
    }
}

void frmMain::numericKeyPress(ui::TextBox& box, int& KeyAscii, bool periodflg) {
    if (!sc::numKeyAccepted(KeyAscii, periodflg, box.Text(), box.SelStart())) {
        KeyAscii = 0;
        ui::Beep();
    }
}

void frmMain::txtKeiken_KeyPress(int /*Index*/, int& KeyAscii) {
    if (!sc::experienceKeyAccepted(KeyAscii)) {
        KeyAscii = 0;
        ui::Beep();
    }
}

}  // namespace ravoqual
