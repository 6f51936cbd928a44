// The memory data set and its file format.
#include "MemDS.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "SysUtils.h"

namespace vcl {

namespace {

// File layout (little-endian):
//   "CVMEMDS1"                 magic
//   u32 field count            1..4096
//   per field: u8 type, i32 size, i32 precision, u8 required, u32 name length (1..1024), name bytes
//   u64 record count
//   per record and field: u8 tag (0 NULL, 1 Boolean, 2 integer, 3 float, 4 bytes), then
//     1: u8 (0/1)  2: i64  3: f64  4: u32 length, bytes
constexpr char kMagic[8] = {'C', 'V', 'M', 'E', 'M', 'D', 'S', '1'};
// Limits on the field count and on each name's length; the reader rejects files beyond them.
constexpr uint32_t kMaxFields = 4096;
constexpr uint32_t kMaxName = 1024;

// A read cursor over a byte buffer. Every read checks the remaining length first, and any failure
// throws EDatabaseError naming the offset reached.
class TImageReader {
public:
    TImageReader(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}

    [[noreturn]] void Fail(const std::string& What) const {
        throw EDatabaseError("Invalid data file: " + What + " at offset " + std::to_string(FPos));
    }
    // FPos never passes FSize, because every advance follows a successful Need.
    size_t Left() const { return FSize - FPos; }
    void Need(size_t N) const {
        if (N > Left()) Fail("unexpected end");
    }
    template <class T>
    T Get() {
        Need(sizeof(T));
        T v;
        // memcpy copies the value, so values at unaligned offsets can be read.
        std::memcpy(&v, FData + FPos, sizeof(T));
        FPos += sizeof(T);
        return v;
    }
    std::string Bytes(size_t N) {
        Need(N);
        std::string s(reinterpret_cast<const char*>(FData + FPos), N);
        FPos += N;
        return s;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Put appends the raw bytes of V; it is the writing counterpart of TImageReader::Get.
template <class T>
void Put(std::string& Out, T V) {
    char b[sizeof(T)];
    std::memcpy(b, &V, sizeof(T));
    Out.append(b, sizeof(T));
}

// The tag a value of a column type must carry (besides NULL).
int TagFor(TFieldType T) {
    // Example: ftWord maps to 2 and ftDate to 3. String, blob and every other type not listed fall
    // to 4.
    switch (T) {
        case ftBoolean: return 1;
        case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: return 2;
        case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime: return 3;
        default: return 4;
    }
}

}  // namespace

// Parsing goes into locals, and Defs and Rows are assigned only after the whole image has been
// checked, so a failure leaves both outputs untouched.
void ReadMemDataSetImage(const uint8_t* Data, size_t Size, TFieldDefs& Defs,
                         std::vector<std::vector<TDBValue>>& Rows) {
    TImageReader r(Data, Size);
    if (r.Bytes(sizeof kMagic) != std::string(kMagic, sizeof kMagic)) r.Fail("not a data file");
    TFieldDefs defs;
    const uint32_t n = r.Get<uint32_t>();
    // Zero fields is rejected, and the record count check below divides by n.
    if (n == 0 || n > kMaxFields) r.Fail("bad field count " + std::to_string(n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t type = r.Get<uint8_t>();
        const int32_t size = r.Get<int32_t>();
        const int32_t precision = r.Get<int32_t>();
        const uint8_t required = r.Get<uint8_t>();
        const uint32_t len = r.Get<uint32_t>();
        // Accepted types are those after ftUnknown up to ftLargeint in enum order.
        if (type == ftUnknown || type > ftLargeint) r.Fail("bad field type " + std::to_string(type));
        // Sizes run 0..1048576 and precisions 0..1000.
        if (size < 0 || size > 1 << 20 || precision < 0 || precision > 1000) r.Fail("bad field size");
        if (required > 1) r.Fail("bad required flag");
        if (len == 0 || len > kMaxName) r.Fail("bad field name length");
        const std::string name = r.Bytes(len);
        // A repeated field name rejects the whole file.
        if (defs.IndexOf(name) >= 0) r.Fail("duplicate field name");
        TFieldDef& d = defs.Add(name, static_cast<TFieldType>(type), size, required != 0);
        d.Precision = precision;
    }
    // Example: with 100 bytes left and 4 fields, at most 25 records can follow. This bounds the
    // reserve below.
    const uint64_t count = r.Get<uint64_t>();
    // Every record takes at least one tag byte per field.
    if (count > r.Left() / n) r.Fail("bad record count");
    std::vector<std::vector<TDBValue>> rows;
    rows.reserve(static_cast<size_t>(count));
    for (uint64_t k = 0; k < count; ++k) {
        std::vector<TDBValue> row(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t tag = r.Get<uint8_t>();
            // Tag 0 leaves the value as the row's default-constructed TDBValue.
            if (tag == 0) continue;
            // A value's tag must match its column's type, so for example an integer cannot arrive
            // in a float column.
            if (tag != TagFor(defs.Items(static_cast<int>(i)).DataType)) r.Fail("value of the wrong type");
            switch (tag) {
                case 1: {
                    const uint8_t b = r.Get<uint8_t>();
                    if (b > 1) r.Fail("bad Boolean");
                    row[i] = b != 0;
                    break;
                }
                case 2: row[i] = r.Get<int64_t>(); break;
                case 3: row[i] = r.Get<double>(); break;
                default: {
                    // Byte values carry a 32-bit length, which Bytes checks against what remains.
                    const uint32_t len = r.Get<uint32_t>();
                    row[i] = r.Bytes(len);
                }
            }
        }
        rows.push_back(std::move(row));
    }
    // Any byte after the last record makes the file invalid.
    if (r.Left() != 0) r.Fail("trailing bytes");
    Defs = std::move(defs);
    Rows = std::move(rows);
}

VCL_PUBLISHED(TMemDataSet, TDataSet) {
    B.Property("ReadOnly", &TMemDataSet::ReadOnly, &TMemDataSet::SetReadOnly).Default(0);
}

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TMemDataSet::~TMemDataSet() {
    Destroying();
    Close();
}

// A pending edit is settled before the switch. deUpdateState then lets sources and links recompute
// their editing state.
void TMemDataSet::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    if (Active()) CheckBrowseMode();
    FReadOnly = Value;
    DataEvent(deUpdateState, 0);
}

// The rows are dropped and the data set reopens with definitions taken from its fields.
void TMemDataSet::CreateDataSet() {
    Close();
    FRows.clear();
    Open();
}

void TMemDataSet::EmptyDataSet() {
    if (Active()) CheckBrowseMode();
    FRows.clear();
    // An open data set re-reads its record window so the empty state shows at once.
    if (Active()) ReopenWindow();
}

// Definitions come from the persistent fields; with none, the open fails.
void TMemDataSet::InternalOpen() {
    FieldDefsFromFields();
    if (FieldDefs().Count() == 0) DatabaseError(DBConsts::SNoFieldDefs, this);
    // Rows made for other definitions (a file loaded before) must fit.
    for (auto& row : FRows) row.Values.resize(static_cast<size_t>(FieldDefs().Count()));
    FOpen = true;
    // FPos -1 stands before the first row, so the first gmNext reaches row 0.
    FPos = -1;
}

void TMemDataSet::InternalClose() { FOpen = false; }

// A bookmark is the eight raw bytes of a row's Id, and it stays valid while that row exists,
// whatever its position.
std::string TMemDataSet::BookmarkOf(uint64_t Id) { return std::string(reinterpret_cast<const char*>(&Id), sizeof Id); }

uint64_t TMemDataSet::IdOf(const std::string& Bookmark) {
    uint64_t id = 0;
    // A bookmark of any other size gives Id 0.
    if (Bookmark.size() == sizeof id) std::memcpy(&id, Bookmark.data(), sizeof id);
    return id;
}

int64_t TMemDataSet::IndexOf(uint64_t Id) const {
    // The cursor's neighbourhood first: that is where the data set asks.
    const int64_t n = static_cast<int64_t>(FRows.size());
    // FPos, FPos plus or minus 1 and FPos plus or minus 2 are tried before the full scan; d = 0
    // tests FPos twice. An Id that is found nowhere gives -1.
    for (int64_t d = 0; d <= 2; ++d)
        for (int64_t i : {FPos - d, FPos + d})
            if (i >= 0 && i < n && FRows[static_cast<size_t>(i)].Id == Id) return i;
    for (int64_t i = 0; i < n; ++i)
        if (FRows[static_cast<size_t>(i)].Id == Id) return i;
    return -1;
}

// FPos ranges from -1 to n. gmNext past the end parks it at n and gmPrior before the start at -1,
// so the next read in the other direction reaches the last or first row. Other modes read FPos as
// it is.
TGetResult TMemDataSet::GetRecord(TRecordBuffer& Buffer, TGetMode GetMode, bool) {
    const int64_t n = static_cast<int64_t>(FRows.size());
    switch (GetMode) {
        case gmNext:
            if (FPos + 1 >= n) {
                FPos = n;
                return grEOF;
            }
            ++FPos;
            break;
        case gmPrior:
            if (FPos - 1 < 0) {
                FPos = -1;
                return grBOF;
            }
            --FPos;
            break;
        default:
            if (FPos < 0 || FPos >= n) return grError;
    }
    const TRow& row = FRows[static_cast<size_t>(FPos)];
    // Only stored values are copied into the front of the buffer; any later slots are left to the
    // caller.
    for (size_t i = 0; i < row.Values.size(); ++i) Buffer.Values[i] = row.Values[i];
    Buffer.Bookmark = BookmarkOf(row.Id);
    return grOK;
}

void TMemDataSet::InternalSetToRecord(const TRecordBuffer& Buffer) {
    const int64_t i = IndexOf(IdOf(Buffer.Bookmark));
    // An unknown bookmark leaves the cursor where it was.
    if (i >= 0) FPos = i;
}

void TMemDataSet::InternalGotoBookmark(const std::string& Bookmark) {
    const int64_t i = IndexOf(IdOf(Bookmark));
    if (i < 0) DatabaseError(DBConsts::SRecordNotFound, this);
    FPos = i;
}

bool TMemDataSet::InternalBookmarkValid(const std::string& Bookmark) const {
    return IndexOf(IdOf(Bookmark)) >= 0;
}

int TMemDataSet::InternalCompareBookmarks(const std::string& A, const std::string& B) const {
    const int64_t a = IndexOf(IdOf(A)), b = IndexOf(IdOf(B));
    // A missing bookmark gives -1 and so sorts before every existing one.
    return a < b ? -1 : a > b ? 1 : 0;
}

void TMemDataSet::InternalPost(TRecordBuffer& Buffer) {
    const size_t n = static_cast<size_t>(FieldDefs().Count());
    // Only the first n buffer values are stored; the rest of the buffer is not kept.
    TRow row{0, std::vector<TDBValue>(Buffer.Values.begin(), Buffer.Values.begin() + static_cast<std::ptrdiff_t>(n))};
    // bfInserted and bfEOF both add a new row.
    if (Buffer.Flag == bfInserted || Buffer.Flag == bfEOF) {
        // Auto-increment columns get the next number.
        for (int i = 0; i < FieldDefs().Count(); ++i)
            if (FieldDefs().Items(i).DataType == ftAutoInc && IsNullValue(row.Values[static_cast<size_t>(i)])) {
                // A null auto-increment value gets one more than the largest integer in its
                // column. Existing 3 and 7 give 8, and an empty table gives 1.
                int64_t top = 0;
                for (const TRow& r : FRows)
                    if (r.Values[static_cast<size_t>(i)].index() == 2)
                        top = std::max(top, std::get<int64_t>(r.Values[static_cast<size_t>(i)]));
                row.Values[static_cast<size_t>(i)] = top + 1;
            }
        row.Id = FNextId++;
        int64_t at = static_cast<int64_t>(FRows.size());
        // An insert goes before the cursor's row; otherwise the row is appended, and the cursor
        // moves to it either way.
        if (Buffer.Flag == bfInserted && FPos >= 0 && FPos < at) at = FPos;
        FRows.insert(FRows.begin() + at, row);
        FPos = at;
        // Generated values are copied back so the buffer shows them after the post.
        for (size_t i = 0; i < n; ++i) Buffer.Values[i] = row.Values[i];
    } else {
        const int64_t i = IndexOf(IdOf(Buffer.Bookmark));
        if (i < 0) DatabaseError(DBConsts::SRecordNotFound, this);
        // An edited row keeps its Id, so bookmarks to it stay valid.
        row.Id = FRows[static_cast<size_t>(i)].Id;
        FRows[static_cast<size_t>(i)] = std::move(row);
        FPos = i;
    }
    Buffer.Bookmark = BookmarkOf(FRows[static_cast<size_t>(FPos)].Id);
}

void TMemDataSet::InternalDelete() {
    if (FPos < 0 || FPos >= static_cast<int64_t>(FRows.size())) DatabaseError(DBConsts::SRecordNotFound, this);
    // FPos is left as it is and now names the following row, or n after the last row was deleted.
    FRows.erase(FRows.begin() + FPos);
}

// The result is 1-based. Insert mode or an unknown bookmark gives -1, and no active buffer gives
// 0. With a filter, rows 0..i are recalculated and tested, so the cost grows with the position.
int32_t TMemDataSet::RecNo() const {
    if (!Active() || State() == dsInsert) return -1;
    const TRecordBuffer* b = ActiveBuffer();
    if (!b) return 0;
    const int64_t i = IndexOf(IdOf(b->Bookmark));
    if (i < 0) return -1;
    if (!FilterActive()) return static_cast<int32_t>(i + 1);
    // With a filter, count the records that pass before this one.
    TMemDataSet* self = const_cast<TMemDataSet*>(this);
    TRecordBuffer tmp;
    tmp.Values.resize(b->Values.size());
    int32_t n = 0;
    for (int64_t k = 0; k <= i; ++k) {
        const TRow& row = FRows[static_cast<size_t>(k)];
        for (size_t j = 0; j < row.Values.size(); ++j) tmp.Values[j] = row.Values[j];
        self->CalculateFields(tmp);
        if (self->RecordPassesFilter(tmp)) ++n;
    }
    return n;
}

void TMemDataSet::SetRecNo(int32_t Value) {
    CheckBrowseMode();
    // A number outside 1..RecordCount is ignored without an error.
    if (Value < 1 || Value > RecordCount()) return;
    DoBeforeScroll();
    if (!FilterActive()) {
        FPos = Value - 1;
    } else {
        TRecordBuffer tmp;
        // The buffer has room for both stored and calculated values, so CalculateFields can fill
        // the fields after the stored ones.
        tmp.Values.resize(static_cast<size_t>(FieldDefs().Count() + FieldCount()));
        int32_t n = 0;
        for (size_t k = 0; k < FRows.size(); ++k) {
            const TRow& row = FRows[k];
            for (size_t j = 0; j < row.Values.size(); ++j) tmp.Values[j] = row.Values[j];
            CalculateFields(tmp);
            if (RecordPassesFilter(tmp) && ++n == Value) {
                FPos = static_cast<int64_t>(k);
                break;
            }
        }
    }
    Resync(true, true);
    DoAfterScroll();
}

int32_t TMemDataSet::RecordCount() const {
    // With a filter, every row is recalculated and tested on each call.
    if (!FilterActive()) return static_cast<int32_t>(FRows.size());
    TMemDataSet* self = const_cast<TMemDataSet*>(this);
    TRecordBuffer tmp;
    tmp.Values.resize(static_cast<size_t>(FieldDefs().Count() + FieldCount()));
    int32_t n = 0;
    for (const TRow& row : FRows) {
        for (size_t j = 0; j < row.Values.size(); ++j) tmp.Values[j] = row.Values[j];
        self->CalculateFields(tmp);
        if (self->RecordPassesFilter(tmp)) ++n;
    }
    return n;
}

// The whole image is built in memory and written with one WriteBuffer. Values with tag 4 are
// stored as their DBValueToText text.
void TMemDataSet::SaveToStream(TStream& Stream) const {
    std::string out(kMagic, sizeof kMagic);
    const TFieldDefs& defs = FieldDefs();
    Put<uint32_t>(out, static_cast<uint32_t>(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& d = defs.Items(i);
        Put<uint8_t>(out, static_cast<uint8_t>(d.DataType));
        Put<int32_t>(out, d.Size);
        Put<int32_t>(out, d.Precision);
        Put<uint8_t>(out, d.Required ? 1 : 0);
        Put<uint32_t>(out, static_cast<uint32_t>(d.Name.size()));
        out += d.Name;
    }
    // The record count is written as 64 bits, matching what ReadMemDataSetImage reads.
    Put<uint64_t>(out, FRows.size());
    for (const TRow& row : FRows)
        for (int i = 0; i < defs.Count(); ++i) {
            const TDBValue& v = row.Values[static_cast<size_t>(i)];
            if (IsNullValue(v)) {
                Put<uint8_t>(out, 0);
                continue;
            }
            const int tag = TagFor(defs.Items(i).DataType);
            Put<uint8_t>(out, static_cast<uint8_t>(tag));
            switch (tag) {
                case 1: Put<uint8_t>(out, std::get<bool>(v) ? 1 : 0); break;
                case 2: Put<int64_t>(out, std::get<int64_t>(v)); break;
                case 3: Put<double>(out, std::get<double>(v)); break;
                default: {
                    const std::string s = DBValueToText(v);
                    Put<uint32_t>(out, static_cast<uint32_t>(s.size()));
                    out += s;
                }
            }
        }
    Stream.WriteBuffer(out.data(), static_cast<Int64>(out.size()));
}

void TMemDataSet::SaveToFile(const std::string& FileName) const {
    // Written beside the target and renamed over it, so a failure never
    // leaves half a file where the old one was.
    const std::string tmp = FileName + ".tmp";
    {
        // The inner scope closes the temporary file before it is renamed.
        TFileStream f(tmp, fmCreate);
        SaveToStream(f);
    }
    // If the rename fails, the temporary file is removed and EFCreateError is raised.
    if (std::rename(tmp.c_str(), FileName.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw EFCreateError("Cannot create file \"" + FileName + "\"");
    }
}

// The image is parsed in full before Close, so malformed input throws while the data set is still
// open and unchanged. Loaded rows get fresh Ids from FNextId, and Open runs InternalOpen again.
void TMemDataSet::LoadFromStream(TStream& Stream) {
    const std::string bytes = Stream.ReadAll();
    TFieldDefs defs;
    std::vector<std::vector<TDBValue>> rows;
    ReadMemDataSetImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), defs, rows);
    Close();
    FieldDefs() = std::move(defs);
    FRows.clear();
    FRows.reserve(rows.size());
    for (auto& r : rows) FRows.push_back(TRow{FNextId++, std::move(r)});
    Open();
}

void TMemDataSet::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead);
    LoadFromStream(f);
}

}  // namespace vcl
