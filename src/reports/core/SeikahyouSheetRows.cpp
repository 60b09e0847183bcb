// The work data rows of a results-table selection with their printed benchmark numbers, one at
// a time or packed.

#include "reports/core/SeikahyouSheetRows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>

namespace reports::core {

namespace {

// The recordset of a selection and its fields in column order.
struct SheetRowsQuery {
    dao::Recordset rs;
    std::vector<dao::Field> fields;
    SheetRowsQuery(dao::Database& db, const SeikahyouRequest& rq, const std::string& whereAndOrder,
                   const dao::Params& params)
        : rs(db.OpenRecordset(std::string("SELECT d.* FROM ") + seikahyouDataTable(rq.kind) + " AS d " + whereAndOrder,
                              dao::dbOpenSnapshot, params)) {
        for (int c = 0; c < kSeikahyouColumns; ++c) fields.push_back(rs[kSeikahyouColumnNames[static_cast<size_t>(c)]]);
    }
    void readInto(SeikahyouSheetRow& r, const DisplayNumbers& numbers) const {
        for (int c = 0; c < kSeikahyouColumns; ++c) r.row.cell[static_cast<size_t>(c)] = fields[static_cast<size_t>(c)].Value();
        r.printedNumber = numbers.stored(r.row[wCol100]);
    }
};

}  // namespace

void forEachSeikahyouSheetRow(dao::Database& db, const SeikahyouRequest& rq, const std::string& whereAndOrder,
                              const dao::Params& params, const std::function<void(const SeikahyouSheetRow&)>& each) {
    // The printed numbers come from one read of HyousekiNo: the first row stored for a
    // benchmark, so that one listed twice cannot print its row twice.
    const DisplayNumbers numbers(db, rq.jobId);
    SheetRowsQuery q(db, rq, whereAndOrder, params);
    SeikahyouSheetRow r;
    for (; !q.rs.IsEOF(); q.rs.MoveNext()) {
        q.readInto(r, numbers);
        each(r);
    }
    q.rs.Close();
}

// ---- The packed rows ----

namespace {

constexpr size_t kRowBlockBytes = size_t{1} << 20;

// A cell: the index of the value's kind, then its bytes (a text: its length, 7 bits a byte,
// and its characters).
void pack(std::string& out, const vb::Variant& v) {
    const vb::Variant::Storage& s = v.storage();
    out.push_back(static_cast<char>(s.index()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) {
                for (size_t n = x.size();; n >>= 7) {
                    out.push_back(static_cast<char>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
                    if (n <= 0x7f) break;
                }
                out.append(x);
            } else if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, vb::NullTag>) {
                char bytes[sizeof(T)];
                std::memcpy(bytes, &x, sizeof(T));
                out.append(bytes, sizeof(T));
            }
        },
        s);
}

template <class T>
T take(const char*& at) {
    T x;
    std::memcpy(&x, at, sizeof(T));
    at += sizeof(T);
    return x;
}

// A text's length at `at` (seven bits a byte, the lowest first), which then stands after it.
size_t takeLength(const char*& at) {
    size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<unsigned char>(*at++);
        n |= static_cast<size_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    return n;
}

// The cell at `at`, which then stands after it.
vb::Variant unpack(const char*& at) {
    const auto kind = static_cast<size_t>(static_cast<unsigned char>(*at++));
    switch (kind) {
    case 0: return vb::Variant();
    case 1: return vb::Null;
    case 2: return vb::Variant(take<bool>(at));
    case 3: return vb::Variant(take<std::uint8_t>(at));
    case 4: return vb::Variant(take<std::int16_t>(at));
    case 5: return vb::Variant(static_cast<int>(take<std::int32_t>(at)));
    case 6: return vb::Variant(take<float>(at));
    case 7: return vb::Variant(take<double>(at));
    case 8: return vb::Variant(take<vb::DateValue>(at));
    default: {
        const size_t n = takeLength(at);
        vb::Variant text(std::string_view(at, n));
        at += n;
        return text;
    }
    }
}

// Moves `at` past the cell there.
void skip(const char*& at) {
    const auto kind = static_cast<size_t>(static_cast<unsigned char>(*at++));
    switch (kind) {
    case 0:
    case 1: return;
    case 2: at += sizeof(bool); return;
    case 3: at += sizeof(std::uint8_t); return;
    case 4: at += sizeof(std::int16_t); return;
    case 5: at += sizeof(std::int32_t); return;
    case 6: at += sizeof(float); return;
    case 7: at += sizeof(double); return;
    case 8: at += sizeof(vb::DateValue); return;
    default: {
        const size_t n = takeLength(at);
        at += n;
    }
    }
}

static_assert(std::variant_size_v<vb::Variant::Storage> == 10 &&
                  std::is_same_v<std::variant_alternative_t<8, vb::Variant::Storage>, vb::DateValue> &&
                  std::is_same_v<std::variant_alternative_t<9, vb::Variant::Storage>, std::string>,
              "the packed cells follow the kinds of a value in their order");

}  // namespace

void SeikahyouRowStore::append(const SeikahyouSheetRow& row) {
    scratch_.clear();
    for (const vb::Variant& v : row.row.cell) pack(scratch_, v);
    pack(scratch_, row.printedNumber);
    if (blocks_.empty() || blockUsed_ + scratch_.size() > blockSize_) {
        blockSize_ = std::max(kRowBlockBytes, scratch_.size());
        blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize_]));
        blockUsed_ = 0;
    }
    std::memcpy(blocks_.back().get() + blockUsed_, scratch_.data(), scratch_.size());
    where_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(blockUsed_)});
    blockUsed_ += scratch_.size();
}

void SeikahyouRowStore::read(size_t i, SeikahyouSheetRow& out) const {
    const Place p = where_[i];
    const char* at = blocks_[p.block].get() + p.offset;
    for (vb::Variant& v : out.row.cell) v = unpack(at);
    out.printedNumber = unpack(at);
}

void SeikahyouRowStore::clear() {
    std::vector<std::unique_ptr<char[]>>().swap(blocks_);
    std::vector<Place>().swap(where_);
    std::string().swap(scratch_);
    blockUsed_ = blockSize_ = 0;
}

// ---- The packed work rows of a build ----

SeikahyouRows::Place SeikahyouRows::pack(const SeikahyouRow& row) {
    scratch_.clear();
    for (const vb::Variant& v : row.cell) reports::core::pack(scratch_, v);
    if (blocks_.empty() || blockUsed_ + scratch_.size() > blockSize_) {
        blockSize_ = std::max(kRowBlockBytes, scratch_.size());
        blocks_.push_back(std::unique_ptr<char[]>(new char[blockSize_]));
        blockUsed_ = 0;
    }
    std::memcpy(blocks_.back().get() + blockUsed_, scratch_.data(), scratch_.size());
    const Place p{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(blockUsed_)};
    blockUsed_ += scratch_.size();
    return p;
}

void SeikahyouRows::flush() {
    if (!pending_) return;
    where_.push_back(pack(*pending_));
    pending_.reset();
}

void SeikahyouRows::push_back(SeikahyouRow row) {
    if (pending_) {
        where_.push_back(pack(*pending_));
        *pending_ = std::move(row);
    } else {
        pending_ = std::make_unique<SeikahyouRow>(std::move(row));
    }
}

SeikahyouRow& SeikahyouRows::back() {
    if (!pending_) {
        // The last row was packed (after a change of a row or an insertion): unpacked again.
        auto last = std::make_unique<SeikahyouRow>();
        read(where_.size() - 1, *last);
        where_.pop_back();
        pending_ = std::move(last);
    }
    return *pending_;
}

const char* SeikahyouRows::at(size_t i) const {
    const Place p = where_[i];
    return blocks_[p.block].get() + p.offset;
}

void SeikahyouRows::read(size_t i, SeikahyouRow& out) const {
    readCells(i, out.cell.data());
}

void SeikahyouRows::readCells(size_t i, vb::Variant* out, int count) const {
    if (i == where_.size()) {
        std::copy(pending_->cell.begin(), pending_->cell.begin() + count, out);
        return;
    }
    const char* p = at(i);
    for (int c = 0; c < count; ++c) out[c] = unpack(p);
}

vb::Variant SeikahyouRows::cell(size_t i, SeikahyouCol c) const {
    if (i == where_.size()) return (*pending_)[c];
    const char* p = at(i);
    for (int k = 0; k < c; ++k) skip(p);
    return unpack(p);
}

void SeikahyouRows::write(size_t i, const SeikahyouRow& row) {
    if (i == where_.size()) {
        *pending_ = row;
        return;
    }
    // Packed anew at the end of the blocks; the row's old bytes stay unused (few rows change).
    where_[i] = pack(row);
}

void SeikahyouRows::insertAfter(std::vector<std::pair<size_t, SeikahyouRow>> extra) {
    if (extra.empty()) return;
    flush();
    std::vector<Place> added;
    added.reserve(extra.size());
    for (const auto& e : extra) added.push_back(pack(e.second));
    // Merged in place from the back, so that the places move once.
    const size_t oldSize = where_.size();
    where_.resize(oldSize + extra.size());
    size_t dst = where_.size();
    size_t t = extra.size();
    for (size_t i = oldSize; i-- > 0;) {
        while (t > 0 && extra[t - 1].first == i) where_[--dst] = added[--t];
        --dst;
        if (dst != i) where_[dst] = where_[i];
    }
}

}  // namespace reports::core
