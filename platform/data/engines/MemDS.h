// MemDS.h - a data set held in memory.
//
//     auto* people = new TMemDataSet(Form);
//     people->FieldDefs().Add("Name", ftString, 30);
//     people->FieldDefs().Add("Born", ftDate);
//     people->CreateDataSet();                  // open and empty
//     people->AppendRecord({std::string("Ada"), EncodeDate(1815, 12, 10)});
//     people->SaveToFile("people.cvds");
//
// The records stay in the order they were inserted or appended.  Field
// definitions come from FieldDefs, else from the persistent fields.  The
// file format (SaveToFile / LoadFromFile) is the data set's own: the field
// definitions, then every record; loading checks the whole file before it
// replaces anything, so a damaged file leaves the data set as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DB.h"

namespace vcl {

class TMemDataSet : public TDataSet {
    VCL_DECLARE_CLASS(TMemDataSet)
public:
    explicit TMemDataSet(TComponent* AOwner);
    ~TMemDataSet() override;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    // Opens the data set with its field definitions and no records.
    void CreateDataSet();
    // Removes every record (open or closed).
    void EmptyDataSet();
    // Every record, filter or not.
    int32_t TotalRecordCount() const { return static_cast<int32_t>(FRows.size()); }

    // Writes the field definitions and all records (atomically for files).
    void SaveToStream(TStream& Stream) const;
    void SaveToFile(const std::string& FileName) const;
    // Replaces definitions and records with those of the file and opens the
    // data set; EDatabaseError "Invalid data file: <what> at offset N" for a
    // file that is not one, and nothing changes then.
    void LoadFromStream(TStream& Stream);
    void LoadFromFile(const std::string& FileName);

    int32_t RecNo() const override;
    void SetRecNo(int32_t Value) override;
    int32_t RecordCount() const override;
    bool IsSequenced() const override { return !FilterActive(); }
    bool CanModify() const override { return TDataSet::CanModify() && !FReadOnly; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() const override { return FOpen; }
    TGetResult GetRecord(TRecordBuffer& Buffer, TGetMode GetMode, bool DoCheck) override;
    void InternalFirst() override { FPos = -1; }
    void InternalLast() override { FPos = static_cast<int64_t>(FRows.size()); }
    void InternalSetToRecord(const TRecordBuffer& Buffer) override;
    void InternalGotoBookmark(const std::string& Bookmark) override;
    bool InternalBookmarkValid(const std::string& Bookmark) const override;
    int InternalCompareBookmarks(const std::string& A, const std::string& B) const override;
    void InternalPost(TRecordBuffer& Buffer) override;
    void InternalDelete() override;

private:
    struct TRow {
        uint64_t Id;
        std::vector<TDBValue> Values;
    };
    int64_t IndexOf(uint64_t Id) const;
    static std::string BookmarkOf(uint64_t Id);
    static uint64_t IdOf(const std::string& Bookmark);

    std::vector<TRow> FRows;
    uint64_t FNextId = 1;
    int64_t FPos = -1;  // -1 before the first record, FRows.size() after the last
    bool FOpen = false;
    bool FReadOnly = false;
};

// Reads the memory data set's file format (for the loader and the fuzzer):
// fills Defs and Rows or raises EDatabaseError; never allocates from a count
// the input states without checking it against the bytes left.
void ReadMemDataSetImage(const uint8_t* Data, size_t Size, TFieldDefs& Defs,
                         std::vector<std::vector<TDBValue>>& Rows);

}  // namespace vcl
