#include "vb/Sjis.h"

#include "vb/Unicode.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vb {
namespace {

constexpr char32_t kDefaultChar = 0x30FB;

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

char32_t singleByteChar(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);  // half-width katakana
    switch (b) {
    case 0x80: return 0x0080;
    case 0xA0: return 0xF8F0;
    case 0xFD: return 0xF8F1;
    case 0xFE: return 0xF8F2;
    case 0xFF: return 0xF8F3;
    default: return 0;
    }
}

// The double-byte table, decoded through the system's converter one lead byte's row at a
// time, when a code of that row is first asked for: a program that reads a line or two of
// Japanese text at its start decodes a few rows, not all sixty.
struct Decoding {
    std::vector<char16_t> dbcs = std::vector<char16_t>(0x10000, 0);
    std::array<std::once_flag, 256> rows;

    char16_t at(int code) {
        const int lead = code >> 8;
        if (!isLead(static_cast<unsigned char>(lead))) return 0;
        std::call_once(rows[static_cast<std::size_t>(lead)], [&] { fillRow(lead); });
        return dbcs[static_cast<std::size_t>(code)];
    }

    void fillRow(int lead) {
        QStringDecoder dec("windows-31j", QStringConverter::Flag::Stateless);
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(static_cast<unsigned char>(trail))) continue;
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            QString s = dec.decode(QByteArrayView(pair, 2));
            if (dec.hasError()) {  // the error state sticks: start afresh
                dec = QStringDecoder("windows-31j", QStringConverter::Flag::Stateless);
                continue;
            }
            if (s.size() != 1 || s[0].unicode() == 0xFFFD || s[0].unicode() == 0x1A) continue;
            dbcs[static_cast<std::size_t>(lead << 8 | trail)] = s[0].unicode();
        }
    }
};

Decoding& decoding() {
    static Decoding d;
    return d;
}

// The reverse map, built when a character is first encoded, by encoding each character of
// the whole double-byte table back (so the converter's choice among duplicate codes of the
// extensions is the one kept).
struct Encoding {
    std::unordered_map<char32_t, std::uint16_t> encode;

    Encoding() {
        Decoding& d = decoding();
        for (int lead = 0x81; lead <= 0xFC; ++lead) (void)d.at(lead << 8);  // every row read
        const std::vector<char16_t>& dbcs = d.dbcs;
        QStringEncoder enc("windows-31j", QStringConverter::Flag::Stateless);
        for (std::size_t code = 0; code < dbcs.size(); ++code) {
            char32_t cp = dbcs[code];
            if (cp == 0 || encode.count(cp)) continue;
            QByteArray b = enc.encode(QString(QChar(static_cast<char16_t>(cp))));
            if (enc.hasError()) enc = QStringEncoder("windows-31j", QStringConverter::Flag::Stateless);
            if (b.size() == 2) {
                int back = static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1]);
                if (dbcs[static_cast<std::size_t>(back)] == cp) {
                    encode[cp] = static_cast<std::uint16_t>(back);
                    continue;
                }
            }
            encode[cp] = static_cast<std::uint16_t>(code);
        }
    }
};

const Encoding& encoding() {
    static const Encoding e;
    return e;
}

}  // namespace

int sjisCode(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0xFF61 && cp <= 0xFF9F) return static_cast<int>(0xA1 + (cp - 0xFF61));
    switch (cp) {
    case 0x0080: return 0x80;
    case 0xF8F0: return 0xA0;
    case 0xF8F1: return 0xFD;
    case 0xF8F2: return 0xFE;
    case 0xF8F3: return 0xFF;
    // Best-fit: the JIS forms of characters that the code page holds under another
    // code point (input methods here type the JIS forms) map as the system's conversion
    // maps them, so they keep their two bytes instead of becoming "?".
    case 0x00A2: return 0x8191;  // cent sign
    case 0x00A3: return 0x8192;  // pound sign
    case 0x00A5: return 0x5C;    // yen sign
    case 0x00AC: return 0x81CA;  // not sign
    case 0x2014: return 0x815C;  // em dash
    case 0x2016: return 0x8161;  // double vertical line
    case 0x203E: return 0x7E;    // overline
    case 0x2212: return 0x817C;  // minus sign
    case 0x301C: return 0x8160;  // wave dash
    default: break;
    }
    const auto& m = encoding().encode;
    auto it = m.find(cp);
    return it == m.end() ? -1 : it->second;
}

char32_t sjisChar(int code) {
    if (code < 0 || code > 0xFFFF) return 0;
    if (code < 0x100) return singleByteChar(static_cast<unsigned char>(code));
    return decoding().at(code);
}

std::string toSjis(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t cp : toCodePoints(utf8)) {
        int code = sjisCode(cp);
        if (code < 0) out.push_back('?');
        else if (code < 0x100) out.push_back(static_cast<char>(code));
        else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

std::string fromSjis(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (isLead(b)) {
            if (i + 1 < bytes.size() && isTrail(static_cast<unsigned char>(bytes[i + 1]))) {
                char32_t cp = sjisChar(b << 8 | static_cast<unsigned char>(bytes[i + 1]));
                appendUtf8(out, cp ? cp : kDefaultChar);
                i += 2;
            } else {
                appendUtf8(out, kDefaultChar);
                i += 1;
            }
            continue;
        }
        appendUtf8(out, singleByteChar(b));
        ++i;
    }
    return out;
}

std::size_t sjisLength(std::string_view utf8) {
    std::size_t n = 0;
    for (char32_t cp : toCodePoints(utf8)) {
        int code = sjisCode(cp);
        n += code > 0xFF ? 2 : 1;
    }
    return n;
}

}  // namespace vb
