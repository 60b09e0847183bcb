// What reaches a cell or a box from the keyboard, the clipboard and the input method: a paste
// takes its first field, a number cell or box turns full-width digits and signs half-width,
// and chords that carry a printable character type nothing. One table over every kind of
// control the forms type into.

#include "support/GridKeys.h"
#include "ui/Ui.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// The controls of a shown form, each with what it holds and how to empty it. The grid puts a
// typed key into its current cell as the forms' key handlers do; column 1 is its number column.
struct UiEntry : ::testing::Test {
    Form form{"frmEntry"};
    TextBox text{&form};
    TextBox number{&form};   // a number box under a form's own key rule
    TextBox decimal{&form};  // a box with the platform's decimal key rule
    MaskEdBox plain{&form};  // no mask
    MaskEdBox plainNumber{&form};
    MaskEdBox date{&form};
    ComboBox combo{&form, ComboBox::vbComboDropdown};
    FlexGrid grid{&form};
    int presses = 0;

    struct Target {
        std::string name;
        QWidget* widget;
        bool number;
        std::function<void()> reset;
        std::function<std::string()> held;
    };
    std::vector<Target> targets;

    void SetUp() override {
        int top = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{&text, &number, &decimal, &plain, &plainNumber, &date, &combo}) {
            w->setGeometry(0, top, 200, 24);
            top += 30;
        }
        grid.setGeometry(0, top, 300, 120);
        number.setNumberEntry(true);
        decimal.setKeyRule(TextBox::KeyRule::Decimal);
        plainNumber.setNumberEntry(true);
        date.setPromptChar("_");
        date.setMask("####/##/##");
        grid.setCols(2);
        grid.setRows(2);
        grid.setFixedCols(0);
        grid.setNumberCols({1});
        grid.KeyPress = [this](int& k) {
            if (k == 8) {
                const std::string t = grid.Text();
                if (!t.empty()) grid.setText(t.substr(0, t.size() - 1));
            } else if (k != 13) {
                grid.setText(grid.Text() + textOfKeyAscii(k));
            }
            k = 0;
        };
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto count = [this](int&) { ++presses; };
        for (auto* c : {&text, &number, &decimal}) c->KeyPress = count;
        for (auto* c : {&plain, &plainNumber, &date}) c->KeyPress = count;
        combo.KeyPress = count;
        auto box = [](TextBox& b) {
            return std::pair{std::function<void()>([&b] { b.setText(""); }),
                             std::function<std::string()>([&b] { return b.Text(); })};
        };
        auto masked = [](MaskEdBox& b) {
            return std::pair{std::function<void()>([&b] {
                                 b.setText("");
                                 b.setSelStart(0);
                             }),
                             std::function<std::string()>([&b] { return b.Text(); })};
        };
        const auto [tr, th] = box(text);
        const auto [nr, nh] = box(number);
        const auto [pr, ph] = masked(plain);
        const auto [qr, qh] = masked(plainNumber);
        targets = {
            {"text box", &text, false, tr, th},
            {"number box", &number, true, nr, nh},
            {"unmasked box", &plain, false, pr, ph},
            {"unmasked number box", &plainNumber, true, qr, qh},
            {"combo", &combo, false, [this] { combo.setText(""); }, [this] { return combo.Text(); }},
            {"grid text column", &grid, false, [this] { cell(0); }, [this] { return grid.TextMatrix(1, 0); }},
            {"grid number column", &grid, true, [this] { cell(1); }, [this] { return grid.TextMatrix(1, 1); }},
        };
    }
    void cell(int c) {
        grid.setTextMatrix(1, c, "");
        grid.setRow(1);
        grid.setCol(c);
    }
    // Each character as the keyboard sends it (a full-width one as the key's text).
    static void typeKeys(QWidget* w, const QString& s) {
        for (QChar c : s) {
            const int key = c.unicode() < 128 ? static_cast<int>(c.toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
            ravo::test::pressKey(w, key, Qt::NoModifier, QString(c));
        }
    }
    static void paste(QWidget* w, const QString& s) {
        QApplication::clipboard()->setText(s);
        ravo::test::pressKey(w, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    }
    static void commit(QWidget* w, const QString& s) {
        QInputMethodEvent im;
        im.setCommitString(s);
        QApplication::sendEvent(w, &im);
    }
};

// Pasted texts and the first field of their first line, the one a paste keeps.
const struct PastedCase {
    const char* pasted;
    const char* kept;
} kPastedCases[] = {
    {"25.4321\t9", "25.4321"},
    {"観測\tメモ", "観測"},
    {"5\r\n6", "5"},
    {"8\r9", "8"},
    {"-12\r\n34", "-12"},
    {"\x10" "3\t4", "3"},
    {"\t9", ""},
    {"\n9", ""},
    {"-12", "-12"},
};

}  // namespace

TEST(UiPastedField, FirstFieldOfTheFirstLine) {
    for (const PastedCase& c : kPastedCases)
        EXPECT_EQ(firstPastedField(QString::fromUtf8(c.pasted)).toStdString(), c.kept) << c.pasted;
}

TEST(UiHalfWidthNumber, FullWidthDigitsSignsAndPoints) {
    EXPECT_EQ(halfWidthNumberText(QStringLiteral("０１２３４５６７８９")).toStdString(), "0123456789");
    EXPECT_EQ(halfWidthNumberText(QStringLiteral("－１２．５")).toStdString(), "-12.5");
    EXPECT_EQ(halfWidthNumberText(QStringLiteral("＋．５")).toStdString(), "+.5");
    // The minus and point keys as the input method gives them.
    for (const char* minus : {"−", "‐", "ー", "ｰ", "﹣"})
        EXPECT_EQ(halfWidthNumberText(QString::fromUtf8(minus)).toStdString(), "-") << minus;
    for (const char* point : {"。", "｡"}) EXPECT_EQ(halfWidthNumberText(QString::fromUtf8(point)).toStdString(), ".");
    // Anything else stays.
    EXPECT_EQ(halfWidthNumberText(QStringLiteral("観測Ａ１a")).toStdString(), "観測Ａ1a");
}

// A paste takes the first field of the first line, in every control, never joined pieces.
TEST_F(UiEntry, APasteTakesTheFirstFieldOfTheFirstLine) {
    for (const Target& t : targets) {
        for (const PastedCase& c : kPastedCases) {
            SCOPED_TRACE(t.name + ": " + c.pasted);
            t.reset();
            paste(t.widget, QString::fromUtf8(c.pasted));
            EXPECT_EQ(t.held(), c.kept);
        }
    }
    // The menu's paste and a drop of a line edit pass the same hold.
    for (QLineEdit* e : {static_cast<QLineEdit*>(&text), static_cast<QLineEdit*>(&plain), combo.lineEdit()}) {
        e->setText("");
        QApplication::clipboard()->setText(QStringLiteral("25.4321\t9\r\n1\t2"));
        e->paste();
        EXPECT_EQ(e->text().toStdString(), "25.4321");
    }
    // A box with the decimal key rule keeps the first field as well.
    decimal.setText("");
    paste(&decimal, QStringLiteral("25.4321\t9"));
    EXPECT_EQ(decimal.Text(), "25.4321");
}

// Full-width digits, signs and points typed, committed by the input method or pasted into a
// number cell or box arrive half-width, so the cell holds what it shows; elsewhere they stay.
TEST_F(UiEntry, FullWidthNumbersTurnHalfWidthInNumberCellsAndBoxes) {
    const struct {
        const char* entered;
        const char* asNumber;
    } cases[] = {
        {"２", "2"},
        {"－１２", "-12"},
        {"＋０．５", "+0.5"},
        {"ー１２。５", "-12.5"},  // the input method's kana mode
        {"-12", "-12"},
    };
    for (const Target& t : targets) {
        for (const auto& c : cases) {
            for (const char* how : {"typed", "input method", "pasted"}) {
                SCOPED_TRACE(t.name + ": " + c.entered + " " + how);
                t.reset();
                const QString s = QString::fromUtf8(c.entered);
                if (std::string(how) == "typed")
                    typeKeys(t.widget, s);
                else if (std::string(how) == "input method")
                    commit(t.widget, s);
                else
                    paste(t.widget, s);
                EXPECT_EQ(t.held(), t.number ? c.asNumber : c.entered);
            }
        }
    }
    // The minus sign U+2212, which code page 932 has no code for, still reaches a number cell
    // or box as "-".
    for (const Target& t : targets) {
        if (!t.number) continue;
        for (const char* how : {"typed", "input method", "pasted"}) {
            SCOPED_TRACE(t.name + ": minus sign " + how);
            t.reset();
            const QString s = QStringLiteral("\u2212\uFF11");
            if (std::string(how) == "typed")
                typeKeys(t.widget, s);
            else if (std::string(how) == "input method")
                commit(t.widget, s);
            else
                paste(t.widget, s);
            EXPECT_EQ(t.held(), "-1");
        }
    }
    // KeyPress of a number box sees the half-width key; its key rule then judges it.
    std::vector<int> seen;
    number.setText("");
    number.KeyPress = [&](int& k) { seen.push_back(k); };
    typeKeys(&number, QStringLiteral("－７"));
    EXPECT_EQ(seen, (std::vector<int>{'-', '7'}));
    decimal.setText("");
    typeKeys(&decimal, QStringLiteral("－１２．５．６"));
    EXPECT_EQ(decimal.Text(), "-12.56");
    // A date box (digit places only) takes a full-width date typed or committed.
    for (const char* how : {"typed", "input method"}) {
        SCOPED_TRACE(how);
        date.setText("");
        date.setSelStart(0);
        if (std::string(how) == "typed")
            typeKeys(&date, QStringLiteral("２０２３０４０３"));
        else
            commit(&date, QStringLiteral("２０２３０４０３"));
        EXPECT_EQ(date.Text(), "2023/04/03");
    }
}

// Chords that carry a printable character (Ctrl+1, Ctrl+-, Alt+2, Ctrl with the keypad's
// digits) type nothing and raise no KeyPress in any control.
TEST_F(UiEntry, ChordsWithAPrintableCharacterTypeNothing) {
    const ravo::test::KeyChord chords[] = {
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), nullptr},
        {"Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"), nullptr},
        {"Ctrl+Shift+1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("!"), nullptr},
        {"Ctrl+keypad 3", Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("3"), nullptr},
        {"Alt+2", Qt::Key_2, Qt::AltModifier, QStringLiteral("2"), nullptr},
        {"Alt+-", Qt::Key_Minus, Qt::AltModifier, QStringLiteral("-"), nullptr},
        {"Alt+keypad 5", Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, QStringLiteral("5"), nullptr},
        {"Alt+full-width 2", Qt::Key_unknown, Qt::AltModifier, QStringLiteral("２"), nullptr},
        {"Meta+4", Qt::Key_4, Qt::MetaModifier, QStringLiteral("4"), nullptr},
    };
    std::vector<Target> all = targets;
    all.push_back({"date box", &date, true, [this] {
                       date.setText("2023/04/03");
                       date.setSelStart(0);
                   },
                   [this] { return date.Text(); }});
    all.push_back({"decimal box", &decimal, true, [this] { decimal.setText("1"); }, [this] { return decimal.Text(); }});
    for (const Target& t : all) {
        for (const auto& c : chords) {
            SCOPED_TRACE(t.name + ": " + c.name);
            t.reset();
            const std::string before = t.held();
            presses = 0;
            ravo::test::sendChord(t.widget, c);
            EXPECT_EQ(t.held(), before);
            if (t.widget != &grid) {
                EXPECT_EQ(presses, 0);
            }
        }
    }
    // The grid raised no KeyPress either: its cells are as they were.
    EXPECT_EQ(grid.TextMatrix(1, 0), "");
    EXPECT_EQ(grid.TextMatrix(1, 1), "");
    // Ctrl and Alt together (AltGr) still type what the key gives.
    text.setText("");
    ravo::test::sendChord(&text, {"AltGr+2", Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("2"), nullptr});
    EXPECT_EQ(text.Text(), "2");
    // The chords' commands still work: select all, then paste over it.
    text.setText("ab");
    QApplication::clipboard()->setText(QStringLiteral("7"));
    ravo::test::sendChord(&text, {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QString(QChar(1)), nullptr});
    ravo::test::sendChord(&text, {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), nullptr});
    EXPECT_EQ(text.Text(), "7");
}
