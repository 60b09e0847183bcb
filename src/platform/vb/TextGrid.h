#pragma once
// A grid of text cells as the programs' grid controls hold them, row 0 the heading.
// No widget: the computations fill it and the forms copy it into their controls.
#include <string>
#include <vector>

namespace vb {

class TextGrid {
public:
    TextGrid() = default;
    // rowLimit > 0: moving to a row beyond it raises 6 (grids whose rows are counted in 16 bits).
    explicit TextGrid(int cols, int rowLimit = 0) : cols_(cols), rowLimit_(rowLimit) {}
    int Rows() const { return static_cast<int>(cells_.size()); }
    int Cols() const { return cols_; }
    void setRows(int n);
    // Room for n rows: a grid filled row by row to a known size then grows in place.
    void reserveRows(int n);
    void setCols(int n);
    // Cells outside the grid read as ""; writing one raises 381.
    const std::string& at(int r, int c) const;
    void set(int r, int c, std::string text);
    // The row becomes the current row, growing the grid to r + 1 rows when it has no row r.
    void moveRow(int r);
    // Inserts a row (at the end when index is -1).
    void addItem(std::vector<std::string> cells, int index = -1);
    void removeItem(int index);
    bool rowEmpty(int r) const;
    const std::vector<std::vector<std::string>>& cells() const { return cells_; }

private:
    int cols_ = 0;
    int rowLimit_ = 0;
    std::vector<std::vector<std::string>> cells_;
};

}  // namespace vb
