// vb::Format over 100,000 values through the patterns reports and grids use per cell
// ("0.0000", "#,##0.0", "0.0" for numbers, "yyyy/mm/dd" for dates), beside the most
// direct way of making the same texts: the value's 15-digit decimal form by
// std::to_chars, rounded half away from zero on those digits, a leading "-" for a
// negative value, thousands grouped by hand; the date's calendar parts by the civil
// calendar from the day number, written digit by digit. Both ways check once, before
// timing, that they give the same texts.
//   BM_Format        the four patterns through vb::Format
//   BM_FormatDirect  the same texts the direct way

#include "vb/Format.h"
#include "vb/Variant.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kValues = 100000;

struct Values {
    std::vector<double> numbers;  // heights and differences, both signs
    std::vector<double> dates;    // day serials of survey dates
};

const Values& values() {
    static const Values v = [] {
        Values out;
        out.numbers.reserve(kValues);
        out.dates.reserve(kValues);
        std::uint64_t s = 88172645463325252ull;
        for (int i = 0; i < kValues; ++i) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            const double height = static_cast<double>(s % 400000000) / 100000.0 - 500.0;  // five decimals
            out.numbers.push_back(i % 10 == 0 ? -height / 1000 : height);
            out.dates.push_back(static_cast<double>(40000 + s % 8000));
        }
        return out;
    }();
    return v;
}

// x rounded half away from zero to `decimals` places on its 15-digit decimal form,
// written as "[-]int.frac" (int "0" when empty), thousands grouped when asked.
void fixed(std::string& out, double v, int decimals, bool thousands) {
    out.clear();
    const double x = std::fabs(v);
    char digits[15] = {};
    int pointPos = 0;
    if (x != 0) {
        char buf[40];
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
        digits[0] = buf[0];
        std::memcpy(digits + 1, buf + 2, 14);
        int e = 0;
        for (const char* q = buf + 18; q < r.ptr; ++q) e = e * 10 + (*q - '0');
        pointPos = (buf[17] == '-' ? -e : e) + 1;
    } else {
        std::memset(digits, '0', sizeof digits);
        pointPos = 1;
    }
    auto at = [&](int k) { return k < 0 || k >= 15 ? '0' : digits[k]; };
    char all[400];
    int n = 0;
    for (int k = 0; k < pointPos; ++k) all[n++] = at(k);
    for (int j = 0; j < decimals; ++j) all[n++] = at(pointPos + j);
    int start = 0;
    if (at(pointPos + decimals) >= '5') {
        int k = n - 1;
        while (k >= 0 && all[k] == '9') all[k--] = '0';
        if (k >= 0) {
            all[k]++;
        } else {
            std::memmove(all + 1, all, static_cast<size_t>(n));
            all[0] = '1';
            ++n;
        }
    }
    int intLen = n - decimals;
    while (start < intLen - 1 && all[start] == '0') ++start;  // one integer digit at least
    if (v < 0) out += '-';
    if (intLen <= 0) {
        out += '0';
    } else {
        for (int i = start; i < intLen; ++i) {
            if (thousands && i > start && (intLen - i) % 3 == 0) out += ',';
            out += all[i];
        }
    }
    out += '.';
    out.append(all + intLen, static_cast<size_t>(decimals));
}

// "yyyy/mm/dd" of a day serial (day 0 is 1899/12/30), by the civil calendar.
void isoDate(std::string& out, double serial) {
    long z = static_cast<long>(serial) - 25569 + 719468;  // days since 0000-03-01
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    char b[10] = {static_cast<char>('0' + y / 1000), static_cast<char>('0' + y / 100 % 10),
                  static_cast<char>('0' + y / 10 % 10), static_cast<char>('0' + y % 10), '/',
                  static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '/',
                  static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
    out.assign(b, sizeof b);
}

template <class Each>
void throughPatterns(Each each) {
    const Values& v = values();
    for (int i = 0; i < kValues; ++i) {
        const double x = v.numbers[static_cast<size_t>(i)];
        each(0, x);
        each(1, x);
        each(2, x);
        each(3, v.dates[static_cast<size_t>(i)]);
    }
}

std::string programText(int which, double x) {
    switch (which) {
    case 0: return vb::Format(vb::Variant(x), "0.0000");
    case 1: return vb::Format(vb::Variant(x), "#,##0.0");
    case 2: return vb::Format(vb::Variant(x), "0.0");
    default: return vb::Format(vb::Variant::date(x), "yyyy/mm/dd");
    }
}

void directText(std::string& out, int which, double x) {
    switch (which) {
    case 0: fixed(out, x, 4, false); break;
    case 1: fixed(out, x, 1, true); break;
    case 2: fixed(out, x, 1, false); break;
    default: isoDate(out, x); break;
    }
}

// Both ways give the same texts for every value.
void checkSameTexts() {
    static const bool checked = [] {
        std::string d;
        throughPatterns([&](int which, double x) {
            directText(d, which, x);
            if (programText(which, x) != d)
                throw std::runtime_error("texts differ: " + programText(which, x) + " / " + d);
        });
        return true;
    }();
    (void)checked;
}

void BM_Format(benchmark::State& state) {
    checkSameTexts();
    for (auto _ : state) {
        throughPatterns([](int which, double x) {
            std::string s = programText(which, x);
            benchmark::DoNotOptimize(s.data());
            benchmark::ClobberMemory();
        });
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond);

void BM_FormatDirect(benchmark::State& state) {
    checkSameTexts();
    for (auto _ : state) {
        throughPatterns([](int which, double x) {
            // A text of its own per value, as the program's way returns one.
            std::string s;
            directText(s, which, x);
            benchmark::DoNotOptimize(s.data());
            benchmark::ClobberMemory();
        });
    }
    state.SetItemsProcessed(state.iterations() * kValues * 4);
}
BENCHMARK(BM_FormatDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
