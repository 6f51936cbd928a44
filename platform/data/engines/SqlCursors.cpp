// Cursors over SQL tables (keyset pages) and query results (read whole).
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "SqlDriver.h"
#include "SysUtils.h"

namespace vcl::sql {

namespace {

// Bookmarks: a tuple of values as bytes.
void PutValue(std::string& Out, const TDBValue& V) {
    // Each value starts with its variant alternative index as a tag byte, so GetTuple can rebuild
    // the same alternative. Index 0 and any index above 4 write the tag alone, with no payload.
    // Integers and doubles are copied in native size and byte order, so a bookmark decodes
    // correctly only where both match.
    Out += static_cast<char>(V.index());
    switch (V.index()) {
        case 1: Out += std::get<bool>(V) ? '\1' : '\0'; break;
        case 2: {
            const int64_t i = std::get<int64_t>(V);
            Out.append(reinterpret_cast<const char*>(&i), sizeof i);
            break;
        }
        case 3: {
            const double d = std::get<double>(V);
            Out.append(reinterpret_cast<const char*>(&d), sizeof d);
            break;
        }
        case 4: {
            const std::string& s = std::get<std::string>(V);
            // A string is written as a 4-byte length followed by its raw bytes. For example, "ab"
            // becomes tag 4, then the length 2 in four bytes, then 'a' and 'b', which is 7 bytes
            // in all.
            const uint32_t n = static_cast<uint32_t>(s.size());
            Out.append(reinterpret_cast<const char*>(&n), sizeof n);
            Out += s;
            break;
        }
        default: break;
    }
}

// Reverses a run of PutValue calls, adding one value per tag until the input is used up. It
// returns false on an unknown tag or on a payload that runs past the end, and by then Out may
// already hold some values. An empty string gives an empty tuple and true.
bool GetTuple(const std::string& In, std::vector<TDBValue>& Out) {
    Out.clear();
    size_t p = 0;
    while (p < In.size()) {
        const int tag = In[p++];
        switch (tag) {
            // Tag 0 rebuilds a default-constructed value, which is the alternative with index 0.
            case 0: Out.emplace_back(); break;
            case 1:
                if (p + 1 > In.size()) return false;
                Out.emplace_back(In[p++] != 0);
                break;
            case 2: {
                if (p + 8 > In.size()) return false;
                int64_t i;
                std::memcpy(&i, In.data() + p, 8);
                p += 8;
                Out.emplace_back(i);
                break;
            }
            case 3: {
                if (p + 8 > In.size()) return false;
                double d;
                std::memcpy(&d, In.data() + p, 8);
                p += 8;
                Out.emplace_back(d);
                break;
            }
            case 4: {
                if (p + 4 > In.size()) return false;
                uint32_t n;
                std::memcpy(&n, In.data() + p, 4);
                p += 4;
                // The length n comes from the bookmark itself, so this check keeps substr inside
                // the buffer.
                if (p + n > In.size()) return false;
                Out.emplace_back(In.substr(p, n));
                p += n;
                break;
            }
            default: return false;
        }
    }
    return true;
}

// Orders values as the tables are ordered: NULL first, numbers by value,
// texts by their bytes.
int CompareValues(const TDBValue& A, const TDBValue& B) {
    // Two NULLs are equal, and a NULL sorts before any non-NULL value.
    if (IsNullValue(A) || IsNullValue(B)) return IsNullValue(A) ? (IsNullValue(B) ? 0 : -1) : 1;
    auto num = [](const TDBValue& V, double& D) {
        switch (V.index()) {
            case 1: D = std::get<bool>(V); return true;
            case 2: D = static_cast<double>(std::get<int64_t>(V)); return true;
            case 3: D = std::get<double>(V); return true;
            default: return false;
        }
    };
    // Two int64 values are compared exactly, because going through double would merge neighbours
    // above 2^53. For example, 2^53 and 2^53+1 would convert to the same double.
    if (A.index() == 2 && B.index() == 2) {
        const int64_t a = std::get<int64_t>(A), b = std::get<int64_t>(B);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    double a, b;
    // Mixed bool, integer and double values are compared as doubles. For example, true against 0.5
    // compares 1.0 with 0.5 and gives 1.
    if (num(A, a) && num(B, b)) return a < b ? -1 : a > b ? 1 : 0;
    // Any other pair, such as a number against a string, is compared by its text from
    // DBValueToText, byte by byte. So "10" sorts before "9".
    const int c = DBValueToText(A).compare(DBValueToText(B));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Compares lexicographically over the common length. When one tuple is a prefix of the other, the
// shorter one sorts first.
int CompareTuples(const std::vector<TDBValue>& A, const std::vector<TDBValue>& B) {
    for (size_t i = 0; i < A.size() && i < B.size(); ++i)
        if (const int c = CompareValues(A[i], B[i])) return c;
    return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

// Returns the index of the first column whose name SameText matches, or -1 when none does.
int FindColumn(const std::vector<TColumn>& Cols, const std::string& Name) {
    for (size_t i = 0; i < Cols.size(); ++i)
        if (SameText(Cols[i].Name, Name)) return static_cast<int>(i);
    return -1;
}

// Raised when a write reaches no row by its key, or when RETURNING yields nothing.
[[noreturn]] void RowChanged() {
    throw EDatabaseError("Record not found or changed by another user");
}

// The INSERT / UPDATE / DELETE statements both cursors write with.
class TWriter {
public:
    // Column positions in FCols define the layout of Row and Original in every call. Out receives
    // the columns named by ReturnList. Prepared statements are kept in FCache, keyed by a shape
    // string that starts with 'I', 'U', 'D' or 'E', so the shapes of different statements never
    // collide.
    TWriter(TDriver& Driver, std::string Table, std::vector<TColumn> Cols, std::string ReturnList)
        : FD(Driver), FTable(std::move(Table)), FCols(std::move(Cols)), FReturn(std::move(ReturnList)) {}

    // Inserts the non-NULL values; Out receives the stored row.
    void Insert(const std::vector<TDBValue>& Row, std::vector<TDBValue>& Out) {
        // The columns given (not NULL) choose the statement; each shape of
        // row is prepared once.
        FPattern.assign(1, 'I');
        // FPattern, FParams and FTypes are members so their buffers are reused across inserts. For
        // example, with three columns where only the second is non-NULL, the pattern is "I010" and
        // there is one parameter.
        FParams.clear();
        FTypes.clear();
        for (size_t i = 0; i < FCols.size(); ++i) {
            const bool set = !IsNullValue(Row[i]);
            FPattern += set ? '1' : '0';
            if (!set) continue;
            FParams.push_back(Row[i]);
            FTypes.push_back(FCols[i].Type);
        }
        // The SQL is built only the first time a pattern is seen; later inserts of the same shape
        // just rebind the values.
        auto& slot = FCache[FPattern];
        if (!slot) {
            std::string names, marks;
            int n = 0;
            for (size_t i = 0; i < FCols.size(); ++i) {
                // The offset is i + 1 because position 0 of FPattern holds the 'I' prefix.
                if (FPattern[i + 1] != '1') continue;
                if (n++) {
                    names += ", ";
                    marks += ", ";
                }
                // The column's OriginColumn is used when it has one, else its display name.
                names += FD.QuoteExact(FCols[i].OriginColumn.empty() ? FCols[i].Name : FCols[i].OriginColumn);
                marks += FD.Placeholder(n);
            }
            // Placeholders are numbered 1..n in the order the names appear, matching FParams. With
            // no column set, the statement falls back to DEFAULT VALUES. RETURNING gives back the
            // stored row, including values the table filled in itself.
            slot = FD.Prepare(n == 0 ? "INSERT INTO " + FD.QuoteUser(FTable) + " DEFAULT VALUES RETURNING " + FReturn
                                     : "INSERT INTO " + FD.QuoteUser(FTable) + " (" + names + ") VALUES (" + marks +
                                           ") RETURNING " + FReturn);
        }
        slot->Execute(FParams, FTypes);
        // Next fills Out with the returned row; getting no row is reported as a changed record.
        if (!slot->Next(Out)) RowChanged();
        // The statement is closed after its single row, so the cached statement can run again on
        // the next call.
        slot->Close();
    }

    // Updates the columns whose values differ from Original in the row that
    // Keys (column name, value) identify.
    bool Update(const std::vector<TDBValue>& Row, const std::vector<TDBValue>& Original,
                const std::vector<std::pair<std::string, TDBValue>>& Keys, std::vector<TDBValue>& Out) {
        std::string sets, pattern;
        std::vector<TDBValue> params;
        std::vector<TFieldType> types;
        for (size_t i = 0; i < FCols.size(); ++i) {
            // A column counts as changed when it differs from Original, or when Original has no
            // value at that position. For example, an Original of two values against three columns
            // always sets the third.
            const bool changed = i >= Original.size() || Row[i] != Original[i];
            pattern += changed ? '1' : '0';
            if (!changed) continue;
            if (!sets.empty()) sets += ", ";
            params.push_back(Row[i]);
            types.push_back(FCols[i].Type);
            sets += FD.QuoteExact(FCols[i].OriginColumn.empty() ? FCols[i].Name : FCols[i].OriginColumn) + " = " +
                    FD.Placeholder(static_cast<int>(params.size()));
        }
        // When nothing changed, no statement runs and false tells the caller to leave the row as
        // it is.
        if (sets.empty()) return false;
        // Key parameters follow the SET parameters, so their placeholder numbers continue. With
        // two changed columns, the first key is placeholder 3.
        std::string where = KeyWhere(Keys, params, types);
        // The cached statement is chosen by the changed-column pattern alone, so the WHERE text
        // built here is used only when that pattern is first prepared.
        TStatement& st =
            Statement("U" + pattern, "UPDATE " + FD.QuoteUser(FTable) + " SET " + sets + " WHERE " + where + " RETURNING " + FReturn);
        st.Execute(params, types);
        if (!st.Next(Out)) RowChanged();
        st.Close();
        return true;
    }

    void Delete(const std::vector<std::pair<std::string, TDBValue>>& Keys) {
        std::vector<TDBValue> params;
        std::vector<TFieldType> types;
        const std::string where = KeyWhere(Keys, params, types);
        // The cached "D" statement keeps the WHERE text of its first use, so later calls must pass
        // keys with the same names in the same order.
        TStatement& st = Statement("D", "DELETE FROM " + FD.QuoteUser(FTable) + " WHERE " + where);
        st.Execute(params, types);
        // A delete that affects no row means no row matched the key values.
        if (st.RowsAffected() == 0) RowChanged();
    }

    bool Exists(const std::vector<std::pair<std::string, TDBValue>>& Keys) {
        std::vector<TDBValue> params;
        std::vector<TFieldType> types;
        const std::string where = KeyWhere(Keys, params, types);
        // LIMIT 1 stops the engine after the first match; only whether a row comes back matters.
        // Like Delete, it reuses the text of its first call.
        TStatement& st = Statement("E", "SELECT 1 FROM " + FD.QuoteUser(FTable) + " WHERE " + where + " LIMIT 1");
        st.Execute(params, types);
        std::vector<TDBValue> row;
        const bool found = st.Next(row);
        st.Close();
        return found;
    }

private:
    // Each key adds its value and type to Params and Types. Its placeholder number is Params' size
    // after the push, so numbering continues from whatever the caller bound earlier. A key name
    // not among FCols, such as a hidden key column, is bound as ftUnknown.
    std::string KeyWhere(const std::vector<std::pair<std::string, TDBValue>>& Keys, std::vector<TDBValue>& Params,
                         std::vector<TFieldType>& Types) {
        std::string where;
        for (const auto& [name, value] : Keys) {
            if (!where.empty()) where += " AND ";
            Params.push_back(value);
            const int c = FindColumn(FCols, name);
            Types.push_back(c >= 0 ? FCols[static_cast<size_t>(c)].Type : ftUnknown);
            where += FD.QuoteExact(name) + " = " + FD.Placeholder(static_cast<int>(Params.size()));
        }
        return where;
    }

    // Prepares Sql on the first use of Key and returns the cached statement afterwards, ignoring
    // Sql from then on.
    TStatement& Statement(const std::string& Key, const std::string& Sql) {
        auto& slot = FCache[Key];
        if (!slot) slot = FD.Prepare(Sql);
        return *slot;
    }

    TDriver& FD;
    std::string FTable;
    std::vector<TColumn> FCols;
    std::string FReturn;
    // The writer owns these prepared statements, and they are released together with it.
    std::map<std::string, std::unique_ptr<TStatement>> FCache;
    std::string FPattern;
    std::vector<TDBValue> FParams;
    std::vector<TFieldType> FTypes;
};

// ---------------------------------------------------------------------------
// Tables

class TTableCursor : public TCursor {
public:
    // Pages through a table by keyset: each fetch asks for the rows just after or just before a
    // boundary row's order tuple, instead of using an offset. Open must run before any other call,
    // because it builds the column lists, the sort order, the SELECT text and the writer.
    TTableCursor(TDriver& Driver, std::string Table, std::vector<std::string> OrderBy)
        : FD(Driver), FTable(std::move(Table)), FOrderBy(std::move(OrderBy)) {}

    const std::vector<TColumn>& Columns() const override { return FCols; }
    const std::string& UpdateTable() const override { return FTable; }
    bool Sequenced() const override { return false; }

    void Open() override {
        FCols = FD.TableColumns(FTable);
        std::vector<std::string> keys = FD.KeyColumns(FTable);
        // Keyset paging needs key columns to make the order total, so a table without them cannot
        // be opened.
        if (keys.empty()) throw EDatabaseError("Table " + FTable + " has no key");
        // Order: the index fields, then the key columns not among them.
        std::vector<std::string> order;
        // Each OrderBy name must be a visible column, and it is stored with that column's own
        // spelling.
        for (const std::string& name : FOrderBy) {
            const int c = FindColumn(FCols, name);
            if (c < 0) throw EDatabaseError("Field '" + name + "' not found in table " + FTable);
            order.push_back(FCols[static_cast<size_t>(c)].Name);
        }
        // Key columns not already in the order are appended, which makes every row's order tuple
        // unique. For example, OrderBy {"Name"} with key "id" gives the order Name, id.
        for (const std::string& k : keys)
            if (std::none_of(order.begin(), order.end(), [&](const std::string& o) { return SameText(o, k); }))
                order.push_back(k);
        FKeys = keys;
        std::string select = "*";
        std::vector<TColumn> all = FCols;
        // SELECT * does not return a key column that is missing from the visible columns. Such a
        // key is added to the select list and appended to FAll as ftLargeint, after all visible
        // columns.
        for (const std::string& k : keys)
            if (FindColumn(FCols, k) < 0) {
                select += ", " + k;  // a hidden row id
                TColumn c;
                c.Name = k;
                c.Type = ftLargeint;
                all.push_back(c);
            }
        FAll = all;
        FOrder.clear();
        FOrderTypes.clear();
        // FOrder holds indexes into FAll. Every name is found, because each one came from FCols or
        // was just added to FAll.
        for (const std::string& o : order) {
            const int c = FindColumn(FAll, o);
            FOrder.push_back(c);
            FOrderTypes.push_back(FAll[static_cast<size_t>(c)].Type);
        }
        FSelect = "SELECT " + select + " FROM " + FD.QuoteUser(FTable);
        std::string asc, desc;
        FIntegerOrder = true;
        for (int c : FOrder) {
            const TColumn& col = FAll[static_cast<size_t>(c)];
            // A column named exactly "rowid" is written unquoted; every other name goes through
            // QuoteExact.
            const std::string q = col.Name == "rowid" ? std::string("rowid") : FD.QuoteExact(col.Name);
            FOrderNames.push_back(q);
            if (!asc.empty()) {
                asc += ", ";
                desc += ", ";
            }
            // Key columns hold no NULLs: their plain order lets the
            // engine walk the key's index; other columns say where NULLs go.
            const bool key = std::any_of(FKeys.begin(), FKeys.end(), [&](const std::string& k) { return SameText(k, col.Name); });
            asc += q + (key ? " ASC" : " ASC NULLS FIRST");
            desc += q + (key ? " DESC" : " DESC NULLS LAST");
            const TFieldType t = col.Type;
            // FIntegerOrder stays true only when every order column has an integer type. Post
            // relies on it for its append shortcut.
            if (t != ftInteger && t != ftSmallint && t != ftLargeint && t != ftWord && t != ftAutoInc) FIntegerOrder = false;
        }
        FAsc = " ORDER BY " + asc;
        FDesc = " ORDER BY " + desc;
        std::string ret = "*";
        // RETURNING lists the hidden columns after *, so a stored row has the same FAll layout as
        // a row read through FSelect.
        for (size_t i = FCols.size(); i < FAll.size(); ++i) ret += ", " + FAll[i].Name;
        FWriter = std::make_unique<TWriter>(FD, FTable, FCols, ret);
        // First only positions before the first row; nothing is read until the first Get.
        First();
    }

    void Close() override {
        // Statements, writer and cached rows are dropped. FPage and FSpare keep their storage.
        FStatements.clear();
        FWriter.reset();
        FCache.clear();
    }

    // FPos runs from -1 (before the first row) to FCache.size() (after the last). gmNext and
    // gmPrior move one row; any other mode re-reads the current row. A page is fetched only when
    // the move would cross a cache edge that is not known to be the table's edge.
    bool Get(TGetMode Mode, std::vector<TDBValue>& Row, std::string& Bookmark) override {
        if (Mode == gmNext) {
            // FetchForward may drop rows at the front and shift FPos, which is why the size is
            // checked again afterwards.
            if (FPos + 1 >= static_cast<int64_t>(FCache.size()) && !FAtEnd) FetchForward();
            if (FPos + 1 >= static_cast<int64_t>(FCache.size())) {
                // Past the end, FPos parks at the cache size, so a later gmPrior returns the last
                // cached row.
                FPos = static_cast<int64_t>(FCache.size());
                return false;
            }
            ++FPos;
        } else if (Mode == gmPrior) {
            // FetchBackward prepends the page and raises FPos by its row count, so the decrement
            // lands on the row just before the old front.
            if (FPos - 1 < 0 && !FAtStart) FetchBackward();
            if (FPos - 1 < 0) {
                FPos = -1;
                return false;
            }
            --FPos;
        } else if (FPos < 0 || FPos >= static_cast<int64_t>(FCache.size())) {
            return false;
        }
        const std::vector<TDBValue>& r = FCache[static_cast<size_t>(FPos)];
        // Only the visible columns are copied out. The bookmark is the encoded order tuple, which
        // includes any hidden key columns.
        for (size_t i = 0; i < FCols.size(); ++i) Row[i] = r[i];
        Bookmark = TupleOf(r);
        return true;
    }

    void First() override {
        // The cache is kept when it already begins at the table's first row; otherwise it is
        // dropped. The next page then starts small again at 32 rows.
        if (!FAtStart) {
            FCache.clear();
            FAtStart = true;
            FAtEnd = false;
        }
        FPos = -1;
        FBatch = kFirstBatch;
    }

    void Last() override {
        // The cache is kept only when it already reaches the table's end. With an empty cache, the
        // next gmPrior reads the "last" page in descending order.
        if (!FAtEnd) {
            FCache.clear();
            FAtEnd = true;
            FAtStart = false;
        }
        FPos = static_cast<int64_t>(FCache.size());
        FBatch = kFirstBatch;
    }

    void SetTo(const std::string& Bookmark) override {
        std::vector<TDBValue> tuple;
        // The bookmark must decode to exactly one value per order column.
        if (!GetTuple(Bookmark, tuple) || tuple.size() != FOrder.size()) throw EDatabaseError("Invalid bookmark");
        // The cache is searched first, so moving to a row that is already loaded costs no query.
        for (size_t i = 0; i < FCache.size(); ++i)
            if (CompareTuples(OrderOf(FCache[i]), tuple) == 0) {
                FPos = static_cast<int64_t>(i);
                return;
            }
        FCache.clear();
        FBatch = kFirstBatch;
        std::vector<std::vector<TDBValue>>& rows = FPage;
        // Otherwise the cache is replaced by a page that starts at the bookmark's row ("ge"). If
        // that row is gone, the page starts at the next row in order.
        Page("ge", &tuple, false, rows);
        for (size_t i = 0; i < FPageCount; ++i) FCache.push_back(std::move(rows[i]));
        FAtStart = false;
        // Nothing is known about the rows before the page. The end is known only when fewer than
        // FBatch rows came back.
        FAtEnd = static_cast<int>(FCache.size()) < FBatch;
        FPos = 0;
    }

    bool Valid(const std::string& Bookmark) override {
        std::vector<TDBValue> tuple;
        if (!GetTuple(Bookmark, tuple) || tuple.size() != FOrder.size()) return false;
        // Checks that the key values still exist in the table, not in the cache.
        return FWriter->Exists(KeysOf(tuple));
    }

    int Compare(const std::string& A, const std::string& B) const override {
        std::vector<TDBValue> a, b;
        GetTuple(A, a);
        GetTuple(B, b);
        // Compares the decoded order tuples, so the result follows the cursor's sort order.
        return CompareTuples(a, b);
    }

    int32_t RecNo(const std::string& Bookmark) override {
        std::vector<TDBValue> tuple;
        if (!GetTuple(Bookmark, tuple) || tuple.size() != FOrder.size()) return -1;
        std::vector<TDBValue> params;
        std::vector<TFieldType> types;
        // Counts the rows that sort before the tuple and adds one. For example, three earlier rows
        // give record number 4. A bad bookmark, or a count that is not an int64, gives -1.
        const std::string cond = Condition(tuple, "lt", &params, &types);
        // This statement is prepared on every call rather than cached.
        auto st = FD.Prepare("SELECT count(*) FROM " + FD.QuoteUser(FTable) + " WHERE " + cond);
        st->Execute(params, types);
        std::vector<TDBValue> row;
        st->Next(row);
        st->Close();
        return static_cast<int32_t>(row[0].index() == 2 ? std::get<int64_t>(row[0]) + 1 : -1);
    }

    bool SetRecNo(int32_t RecNo) override {
        // Reads the RecNo-th row of the ascending order through OFFSET RecNo - 1; record 1 is
        // OFFSET 0.
        auto st = FD.Prepare(FSelect + FAsc + " LIMIT 1 OFFSET " + FD.Placeholder(1));
        st->Execute({int64_t{RecNo - 1}}, {ftLargeint});
        std::vector<TDBValue> row;
        const bool found = st->Next(row);
        st->Close();
        // Moving through SetTo pages the cache around the found row.
        if (found) SetTo(TupleOf(row));
        return found;
    }

    int32_t Count() override {
        auto st = FD.Prepare("SELECT count(*) FROM " + FD.QuoteUser(FTable));
        st->Execute({}, {});
        std::vector<TDBValue> row;
        st->Next(row);
        st->Close();
        // A count that is not an int64 reads as 0.
        return row[0].index() == 2 ? static_cast<int32_t>(std::get<int64_t>(row[0])) : 0;
    }

    void Post(std::vector<TDBValue>& Row, const std::vector<TDBValue>& Original, std::string& Bookmark,
              bool Appended) override {
        std::vector<TDBValue> stored;
        // An empty Original means an insert; otherwise the row is updated by the key values
        // decoded from its bookmark.
        if (Original.empty()) {
            FWriter->Insert(Row, stored);
        } else {
            std::vector<TDBValue> tuple;
            if (!GetTuple(Bookmark, tuple)) throw EDatabaseError("Invalid bookmark");
            if (!FWriter->Update(Row, Original, KeysOf(tuple), stored)) {
                // Nothing changed: the row stays as it is.
                return;
            }
        }
        // Row and Bookmark take the stored values, so defaults and changes made by the table show
        // up.
        for (size_t i = 0; i < FCols.size(); ++i) Row[i] = stored[i];
        Bookmark = TupleOf(stored);
        const std::vector<TDBValue> tuple = OrderOf(stored);
        // An appended row with a growing integer key is the new last row:
        // keep the page, so appending many rows reads nothing back.
        if (Original.empty() && Appended && FAtEnd && FIntegerOrder &&
            (FCache.empty() ? FAtStart : CompareTuples(OrderOf(FCache.back()), tuple) < 0)) {
            FCache.push_back(stored);
            // Appending cannot grow the cache without bound. Once it holds more than 12288 rows,
            // the oldest is dropped and the start becomes unknown.
            if (FCache.size() > kMaxCache) {
                FCache.pop_front();
                FAtStart = false;
            }
            FPos = static_cast<int64_t>(FCache.size()) - 1;
            return;
        }
        // An update that leaves the current row's order tuple unchanged replaces the cached copy
        // in place.
        if (!Original.empty() && FPos >= 0 && FPos < static_cast<int64_t>(FCache.size()) &&
            CompareTuples(OrderOf(FCache[static_cast<size_t>(FPos)]), tuple) == 0) {
            FCache[static_cast<size_t>(FPos)] = stored;
            return;
        }
        // In any other case the cache is reloaded from the stored row, so the row shows up at its
        // place in the order.
        SetTo(Bookmark);
    }

    void Delete() override {
        if (FPos < 0 || FPos >= static_cast<int64_t>(FCache.size())) throw EDatabaseError("No current record");
        // The current row is deleted by its key values. Removing it from the cache leaves FPos on
        // the following row, or at the cache size if it was the last.
        FWriter->Delete(KeysOf(OrderOf(FCache[static_cast<size_t>(FPos)])));
        FCache.erase(FCache.begin() + FPos);
    }

    void Refresh() override {
        if (FPos >= 0 && FPos < static_cast<int64_t>(FCache.size())) {
            // The current row's tuple is kept before clearing, so SetTo can reopen the cache at
            // that row or at the next one in order.
            const std::string bm = TupleOf(FCache[static_cast<size_t>(FPos)]);
            FCache.clear();
            FAtStart = FAtEnd = false;
            SetTo(bm);
        } else {
            // Outside the cache, FPos is either -1 or the cache size, which tells whether the
            // cursor sat before the start or past the end.
            const bool atEnd = FPos >= 0;
            FCache.clear();
            FAtStart = FAtEnd = false;
            if (atEnd)
                Last();
            else
                First();
        }
    }

private:
    // Pages start at 32 rows and double on each fetch up to 4096, which takes seven doublings. The
    // cache is trimmed beyond three full pages, 12288 rows.
    static constexpr int kFirstBatch = 32;
    static constexpr int kMaxBatch = 4096;
    static constexpr size_t kMaxCache = 3 * kMaxBatch;

    // Picks the order columns out of a full row in FAll layout.
    std::vector<TDBValue> OrderOf(const std::vector<TDBValue>& Row) const {
        std::vector<TDBValue> t;
        t.reserve(FOrder.size());
        for (int c : FOrder) t.push_back(Row[static_cast<size_t>(c)]);
        return t;
    }
    // The bookmark is the PutValue encoding of the order columns, in order.
    std::string TupleOf(const std::vector<TDBValue>& Row) const {
        std::string out;
        for (int c : FOrder) PutValue(out, Row[static_cast<size_t>(c)]);
        return out;
    }
    std::vector<std::pair<std::string, TDBValue>> KeysOf(const std::vector<TDBValue>& Tuple) const {
        std::vector<std::pair<std::string, TDBValue>> keys;
        // Takes the last FKeys.size() entries of the tuple and pairs each with the name of the
        // order column at that position.
        const size_t first = FOrder.size() - FKeys.size();
        for (size_t i = 0; i < FKeys.size(); ++i)
            keys.emplace_back(FAll[static_cast<size_t>(FOrder[first + i])].Name, Tuple[first + i]);
        return keys;
    }

    // The WHERE condition "rows after (gt, ge) or before (lt) Tuple" in the
    // table's order (NULL first): column i beyond, or equal and the rest
    // beyond.  The values are bound in the order the text names them.
    std::string Condition(const std::vector<TDBValue>& Tuple, const char* Op, std::vector<TDBValue>* Params,
                          std::vector<TFieldType>* Types) const {
        // Example: with order columns a, b, the tuple (5, NULL) and "gt", the result is "(a > p1
        // OR (a = p2 AND b IS NOT NULL))", and 5 is bound to both p1 and p2.
        const bool less = std::strcmp(Op, "lt") == 0;
        const bool inclusive = std::strcmp(Op, "ge") == 0;
        // Values are bound in the same order as the text is built (the beyond part before the
        // equal part), so placeholder numbers match their positions. A non-NULL value is therefore
        // bound twice.
        auto bind = [&](size_t I) {
            Params->push_back(Tuple[I]);
            Types->push_back(FOrderTypes[I]);
            return FD.Placeholder(static_cast<int>(Params->size()));
        };
        std::function<std::string(size_t)> cond = [&](size_t I) -> std::string {
            const std::string& c = FOrderNames[I];
            const bool null = IsNullValue(Tuple[I]);
            std::string beyond;
            if (null)
                beyond = less ? "1 = 0" : c + " IS NOT NULL";
            else if (less)
                beyond = "(" + c + " < " + bind(I) + " OR " + c + " IS NULL)";
            else
                beyond = c + " > " + bind(I);
            const bool last = I + 1 == Tuple.size();
            // On the last column, "gt" and "lt" exclude the tuple itself, while "ge" also admits
            // it.
            if (last && !inclusive) return beyond;
            const std::string equal = null ? c + " IS NULL" : c + " = " + bind(I);
            if (last) return "(" + beyond + " OR " + equal + ")";
            const std::string rest = cond(I + 1);
            return "(" + beyond + " OR (" + equal + " AND " + rest + "))";
        };
        return cond(0);
    }

    // One page: the rows after / before Tuple (or from either end when
    // Tuple is null), Descending from the end backwards.
    void Page(const char* Op, const std::vector<TDBValue>* Tuple, bool Descending,
              std::vector<std::vector<TDBValue>>& Out) {
        std::vector<TDBValue> params;
        std::vector<TFieldType> types;
        // The statement key combines Op, the direction and a NULL/value mark per tuple column,
        // because NULLs change the SQL text. For example, "gt" ascending over (5, NULL) gives
        // "gtavn".
        std::string key = std::string(Op) + (Descending ? "d" : "a");
        std::string where;
        if (Tuple) {
            for (const TDBValue& v : *Tuple) key += IsNullValue(v) ? 'n' : 'v';
            where = " WHERE " + Condition(*Tuple, Op, &params, &types);
        }
        // The page size is bound as the last parameter rather than written into the text, so
        // doubling FBatch reuses the cached statement.
        params.push_back(int64_t{FBatch});
        types.push_back(ftLargeint);
        TStatement& st = Cached(key, FSelect + where + (Descending ? FDesc : FAsc) + " LIMIT " +
                                         FD.Placeholder(static_cast<int>(params.size())));
        st.Execute(params, types);
        // Out keeps FPageCount rows, read into storage that earlier pages
        // left behind, so steady scrolling allocates nothing per row.
        FPageCount = 0;
        for (;;) {
            // Out only grows. Entries past FPageCount keep storage from earlier pages, including
            // the slot that the final failed Next was given.
            if (FPageCount == Out.size()) Out.emplace_back();
            std::vector<TDBValue>& slot = Out[FPageCount];
            // An empty slot borrows the storage of a row that left the cache.
            if (slot.empty() && !FSpare.empty()) {
                slot = std::move(FSpare.back());
                FSpare.pop_back();
            }
            if (!st.Next(slot)) break;
            ++FPageCount;
        }
        st.Close();
    }

    // Reads the page after the last cached row, or from the start when the cache is empty.
    void FetchForward() {
        std::vector<std::vector<TDBValue>>& rows = FPage;
        if (FCache.empty()) {
            Page("first", nullptr, false, rows);
        } else {
            const std::vector<TDBValue> t = OrderOf(FCache.back());
            Page("gt", &t, false, rows);
        }
        // A short page means the table has no more rows in this direction.
        if (static_cast<int>(FPageCount) < FBatch) FAtEnd = true;
        if (FBatch < kMaxBatch) FBatch *= 2;
        // Moving leaves empty vectors in FPage, which a later Page call refills from FSpare.
        for (size_t i = 0; i < FPageCount; ++i) FCache.push_back(std::move(rows[i]));
        // The front is trimmed to 12288 rows, but never past the current row, which must stay
        // cached.
        while (FCache.size() > kMaxCache && FPos > 0) {
            Recycle(FCache.front());
            FCache.pop_front();
            --FPos;
            FAtStart = false;
        }
    }

    // Rows that left the cache give their storage to the next page.
    void Recycle(std::vector<TDBValue>& Row) {
        // FSpare holds at most 4096 entries, enough storage for one full page.
        if (FSpare.size() < kMaxBatch) FSpare.push_back(std::move(Row));
    }

    // A descending page arrives nearest row first. Pushing each row to the front keeps the cache
    // ascending. For example, with the cache starting at 10, a page of 9, 8, 7 gives 7, 8, 9, 10.
    void FetchBackward() {
        std::vector<std::vector<TDBValue>>& rows = FPage;
        if (FCache.empty()) {
            Page("last", nullptr, true, rows);
        } else {
            const std::vector<TDBValue> t = OrderOf(FCache.front());
            Page("lt", &t, true, rows);
        }
        if (static_cast<int>(FPageCount) < FBatch) FAtStart = true;
        if (FBatch < kMaxBatch) FBatch *= 2;
        for (size_t i = 0; i < FPageCount; ++i) FCache.push_front(std::move(rows[i]));
        // FPos moves by the number of prepended rows, so it still names the same row.
        FPos += static_cast<int64_t>(FPageCount);
        // The back is trimmed only while rows remain beyond the current one, after which the end
        // is unknown.
        while (FCache.size() > kMaxCache && FPos + 1 < static_cast<int64_t>(FCache.size())) {
            Recycle(FCache.back());
            FCache.pop_back();
            FAtEnd = false;
        }
    }

    // FSelect, FAsc and FDesc are fixed once Open has run, so each Page key always stands for the
    // same SQL.
    TStatement& Cached(const std::string& Key, const std::string& Sql) {
        auto& slot = FStatements[Key];
        if (!slot) slot = FD.Prepare(Sql);
        return *slot;
    }

    TDriver& FD;
    std::string FTable;
    std::vector<std::string> FOrderBy;
    std::vector<TColumn> FCols;  // visible
    std::vector<TColumn> FAll;   // visible and hidden key columns
    std::vector<std::string> FKeys;
    std::vector<int> FOrder;
    std::vector<TFieldType> FOrderTypes;
    std::vector<std::string> FOrderNames;
    bool FIntegerOrder = false;
    std::string FSelect, FAsc, FDesc;
    // Consecutive table rows in ascending order and FAll layout; FAtStart and FAtEnd tell whether
    // its ends are the table's ends.
    std::deque<std::vector<TDBValue>> FCache;
    std::vector<std::vector<TDBValue>> FPage;   // the last page read
    size_t FPageCount = 0;
    std::vector<std::vector<TDBValue>> FSpare;  // storage of rows that left the cache
    int64_t FPos = -1;
    bool FAtStart = true, FAtEnd = false;
    int FBatch = kFirstBatch;
    std::map<std::string, std::unique_ptr<TStatement>> FStatements;
    std::unique_ptr<TWriter> FWriter;
};

// ---------------------------------------------------------------------------
// Query results

class TQueryCursor : public TCursor {
public:
    // Runs the whole query on Open and keeps every row in memory. Each row gets a serial Id that
    // serves as its bookmark, so a bookmark follows its row through inserts and deletes.
    TQueryCursor(TDriver& Driver, std::string Sql, std::vector<TDBValue> Params, std::vector<TFieldType> Types)
        : FD(Driver), FSql(std::move(Sql)), FParams(std::move(Params)), FTypes(std::move(Types)) {}

    const std::vector<TColumn>& Columns() const override { return FCols; }
    const std::string& UpdateTable() const override { return FTable; }
    bool Sequenced() const override { return true; }

    void Open() override {
        // FindUpdateTable reads the columns that Load filled, so Load must come first.
        Load();
        FindUpdateTable();
        FPos = -1;
    }

    void Close() override {
        FRows.clear();
        FWriter.reset();
    }

    // Same position rules as the table cursor: FPos runs from -1 to the row count, and the
    // bookmark comes from the row's Id.
    bool Get(TGetMode Mode, std::vector<TDBValue>& Row, std::string& Bookmark) override {
        const int64_t n = static_cast<int64_t>(FRows.size());
        if (Mode == gmNext) {
            if (FPos + 1 >= n) {
                FPos = n;
                return false;
            }
            ++FPos;
        } else if (Mode == gmPrior) {
            if (FPos - 1 < 0) {
                FPos = -1;
                return false;
            }
            --FPos;
        } else if (FPos < 0 || FPos >= n) {
            return false;
        }
        const TRow& r = FRows[static_cast<size_t>(FPos)];
        for (size_t i = 0; i < FCols.size(); ++i) Row[i] = r.Values[i];
        Bookmark = BookmarkOf(r.Id);
        return true;
    }

    void First() override { FPos = -1; }
    void Last() override { FPos = static_cast<int64_t>(FRows.size()); }

    void SetTo(const std::string& Bookmark) override {
        const int64_t i = IndexOf(IdOf(Bookmark));
        // An unknown bookmark leaves the position unchanged.
        if (i >= 0) FPos = i;
    }
    bool Valid(const std::string& Bookmark) override { return IndexOf(IdOf(Bookmark)) >= 0; }
    int Compare(const std::string& A, const std::string& B) const override {
        // Orders bookmarks by their current index. An unknown bookmark gets -1 and so sorts before
        // every known one.
        const int64_t a = IndexOf(IdOf(A)), b = IndexOf(IdOf(B));
        return a < b ? -1 : a > b ? 1 : 0;
    }
    int32_t RecNo(const std::string& Bookmark) override {
        const int64_t i = IndexOf(IdOf(Bookmark));
        return i < 0 ? -1 : static_cast<int32_t>(i + 1);
    }
    bool SetRecNo(int32_t RecNo) override {
        // Record numbers run from 1 to Count.
        if (RecNo < 1 || RecNo > static_cast<int32_t>(FRows.size())) return false;
        FPos = RecNo - 1;
        return true;
    }
    int32_t Count() override { return static_cast<int32_t>(FRows.size()); }

    void Post(std::vector<TDBValue>& Row, const std::vector<TDBValue>& Original, std::string& Bookmark,
              bool Appended) override {
        // The writer exists only when FindUpdateTable found a single table with its key columns
        // among the results.
        if (!FWriter) throw EDatabaseError("Cannot modify a read-only dataset");
        std::vector<TDBValue> stored;
        if (Original.empty()) {
            FWriter->Insert(Row, stored);
            TRow r{FNextId++, stored};
            int64_t at = static_cast<int64_t>(FRows.size());
            // A non-appended insert goes at the current row. For example, with FPos 2 the new row
            // takes index 2 and the old row moves to 3. Appends, or inserts with no current row,
            // go to the end.
            if (!Appended && FPos >= 0 && FPos < at) at = FPos;
            FRows.insert(FRows.begin() + at, std::move(r));
            FPos = at;
        } else {
            const int64_t i = IndexOf(IdOf(Bookmark));
            if (i < 0) throw EDatabaseError("Record not found");
            // The keys come from the row's stored values, not from the edited Row, so a changed
            // key column still finds its row.
            if (!FWriter->Update(Row, Original, KeysOf(FRows[static_cast<size_t>(i)].Values), stored)) return;
            FRows[static_cast<size_t>(i)].Values = stored;
            FPos = i;
        }
        for (size_t k = 0; k < FCols.size(); ++k) Row[k] = stored[k];
        Bookmark = BookmarkOf(FRows[static_cast<size_t>(FPos)].Id);
    }

    void Delete() override {
        if (!FWriter) throw EDatabaseError("Cannot modify a read-only dataset");
        if (FPos < 0 || FPos >= static_cast<int64_t>(FRows.size())) throw EDatabaseError("No current record");
        FWriter->Delete(KeysOf(FRows[static_cast<size_t>(FPos)].Values));
        // After the erase, FPos names the following row.
        FRows.erase(FRows.begin() + FPos);
    }

    void Refresh() override {
        // Keep the row by its key when the rows have one, else by position.
        std::vector<std::pair<std::string, TDBValue>> keys;
        // Load gives every row a new Id, so the position is kept by index and then by key, never
        // by the old bookmark.
        const int64_t pos = FPos;
        if (FWriter && FPos >= 0 && FPos < static_cast<int64_t>(FRows.size()))
            keys = KeysOf(FRows[static_cast<size_t>(FPos)].Values);
        Load();
        // The old index is clamped to the new row count.
        FPos = std::min<int64_t>(pos, static_cast<int64_t>(FRows.size()));
        if (keys.empty()) return;
        for (size_t i = 0; i < FRows.size(); ++i)
            if (KeysOf(FRows[i].Values) == keys) {
                FPos = static_cast<int64_t>(i);
                return;
            }
    }

private:
    struct TRow {
        // Id comes from FNextId, which only grows, so Ids are not reused within a cursor's
        // lifetime.
        uint64_t Id;
        std::vector<TDBValue> Values;
    };

    void Load() {
        auto st = FD.Prepare(FSql);
        st->Execute(FParams, FTypes);
        FRows.clear();
        std::vector<TDBValue> row;
        while (st->Next(row)) FRows.push_back(TRow{FNextId++, row});
        // The columns are taken after reading, so their types can reflect the values seen.
        FCols = st->Columns();
        for (TColumn& c : FCols)
            if (c.Type == ftUnknown) c.Type = ftString;  // only NULLs seen
        st->Close();
    }

    // The rows can be written back when every column reads one table and
    // the key of that table is among them.
    void FindUpdateTable() {
        FTable.clear();
        FWriter.reset();
        FKeyIndex.clear();
        if (FCols.empty()) return;
        const std::string table = FCols[0].OriginTable;
        if (table.empty()) return;
        for (const TColumn& c : FCols)
            if (c.OriginTable.empty() || c.OriginColumn.empty() || !SameText(c.OriginTable, table)) return;
        std::vector<std::string> keys;
        try {
            keys = FD.KeyColumns(table);
        } catch (const EDatabaseError&) {
            return;
        }
        if (keys.empty()) return;
        for (const std::string& k : keys) {
            int found = -1;
            for (size_t i = 0; i < FCols.size(); ++i)
                if (SameText(FCols[i].OriginColumn, k)) found = static_cast<int>(i);
            if (found < 0) return;
            FKeyIndex.emplace_back(FCols[static_cast<size_t>(found)].OriginColumn, found);
        }
        std::string ret;
        // RETURNING lists the origin columns in FCols order, so a stored row lines up with the
        // values in FRows.
        for (const TColumn& c : FCols) ret += (ret.empty() ? "" : ", ") + FD.QuoteExact(c.OriginColumn);
        FTable = table;
        FWriter = std::make_unique<TWriter>(FD, table, FCols, ret);
    }

    std::vector<std::pair<std::string, TDBValue>> KeysOf(const std::vector<TDBValue>& Values) const {
        std::vector<std::pair<std::string, TDBValue>> keys;
        for (const auto& [name, index] : FKeyIndex) keys.emplace_back(name, Values[static_cast<size_t>(index)]);
        return keys;
    }
    // A bookmark is the 8 raw bytes of the Id in native order.
    static std::string BookmarkOf(uint64_t Id) { return std::string(reinterpret_cast<const char*>(&Id), sizeof Id); }
    static uint64_t IdOf(const std::string& B) {
        uint64_t id = 0;
        // A string of the wrong size reads as 0, which matches no row, because Ids start at 1.
        if (B.size() == sizeof id) std::memcpy(&id, B.data(), sizeof id);
        return id;
    }
    int64_t IndexOf(uint64_t Id) const {
        const int64_t n = static_cast<int64_t>(FRows.size());
        // Checks FPos and the two rows on each side of it before scanning everything, since a
        // bookmark is usually near the current row.
        for (int64_t d = 0; d <= 2; ++d)
            for (int64_t i : {FPos - d, FPos + d})
                if (i >= 0 && i < n && FRows[static_cast<size_t>(i)].Id == Id) return i;
        for (int64_t i = 0; i < n; ++i)
            if (FRows[static_cast<size_t>(i)].Id == Id) return i;
        return -1;
    }

    TDriver& FD;
    std::string FSql;
    std::vector<TDBValue> FParams;
    std::vector<TFieldType> FTypes;
    std::vector<TColumn> FCols;
    std::vector<TRow> FRows;
    uint64_t FNextId = 1;
    int64_t FPos = -1;
    std::string FTable;
    std::vector<std::pair<std::string, int>> FKeyIndex;
    std::unique_ptr<TWriter> FWriter;
};

}  // namespace

// Returns an unopened cursor; Open must be called before it is used.
std::unique_ptr<TCursor> MakeTableCursor(TDriver& Driver, const std::string& Table,
                                         const std::vector<std::string>& OrderBy) {
    return std::make_unique<TTableCursor>(Driver, Table, OrderBy);
}

// The query runs only when Open is called, with Params bound according to Types.
std::unique_ptr<TCursor> MakeQueryCursor(TDriver& Driver, const std::string& Sql, const std::vector<TDBValue>& Params,
                                         const std::vector<TFieldType>& Types) {
    return std::make_unique<TQueryCursor>(Driver, Sql, Params, Types);
}

}  // namespace vcl::sql
