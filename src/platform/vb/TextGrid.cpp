/*
 * Keeps the grid as a vector of rows, each a vector of cols_ strings. New rows are made that wide,
 * setCols resizes the existing ones and addItem fits the row it is given, so at and set need to
 * check a column only against cols_.
 */
#include "vb/TextGrid.h"

#include "vb/Error.h"
#include "vb/Strings.h"

#include <algorithm>

namespace vb {

void TextGrid::setRows(int n) {
    if (n < 0) raise(30009);
    const auto want = static_cast<size_t>(n);
    if (want <= cells_.size()) {
        cells_.resize(want);
        return;
    }
    // One reservation up front, so the loop below doesn't reallocate while adding rows.
    reserveRows(n);
    while (cells_.size() < want) cells_.emplace_back(static_cast<size_t>(cols_));
}

void TextGrid::reserveRows(int n) {
    const auto want = static_cast<size_t>(n > 0 ? n : 0);
    // At least doubling, so that room asked for a few rows at a time still grows the grid
    // in few steps.
    if (want > cells_.capacity()) cells_.reserve(std::max(want, 2 * cells_.capacity()));
}

void TextGrid::setCols(int n) {
    cols_ = n;
    for (auto& row : cells_) row.resize(static_cast<size_t>(n));
}

const std::string& TextGrid::at(int r, int c) const {
    // Static, because the reference returned must outlive the call.
    static const std::string empty;
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) return empty;
    return cells_[static_cast<size_t>(r)][static_cast<size_t>(c)];
}

void TextGrid::set(int r, int c, std::string text) {
    if (r < 0 || r >= Rows() || c < 0 || c >= cols_) raise(381);
    cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = std::move(text);
}

void TextGrid::moveRow(int r) {
    if (r < 1) return;
    // Checked before growing, so a refused move leaves the grid as it was.
    if (rowLimit_ > 0 && r > rowLimit_) raise(6);
    if (r >= Rows()) setRows(r + 1);
}

void TextGrid::addItem(std::vector<std::string> cells, int index) {
    // Extra cells are dropped and missing ones become empty.
    cells.resize(static_cast<size_t>(cols_));
    if (index < 0 || index >= Rows()) cells_.push_back(std::move(cells));
    else cells_.insert(cells_.begin() + index, std::move(cells));
}

void TextGrid::removeItem(int index) {
    if (index < 0 || index >= Rows()) raise(381);
    cells_.erase(cells_.begin() + index);
}

bool TextGrid::rowEmpty(int r) const {
    for (int c = 0; c < cols_; ++c)
        if (!Trim(at(r, c)).empty()) return false;
    return true;
}

}  // namespace vb
