// DBFilter.h - the filter expressions of data sets (internal).
//
//     Name = 'Smith'              Age >= 30 and not (City = 'Bonn')
//     Name = 'Sm*'                a prefix (unless foNoPartialCompare)
//     [Last Name] <> ''           bracketed names may hold blanks
//     Remark is null              Remark is not null
//
// Operators: = <> < > <= >=, and, or, not, parentheses, is [not] null;
// operands: field names, 'strings' ('' for a quote), numbers, true, false,
// null.  A comparison with NULL on either side is false.  Text compares by
// code points (ignoring case with foCaseInsensitive); numbers, dates and
// Booleans by value.  The text is untrusted: parsing is bounded in depth and
// every error says where it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DB.h"

namespace vcl {

struct TDataSet::TFilterExpr {
    enum TKind { kField, kLiteral, kCompare, kAnd, kOr, kNot, kIsNull };
    enum TOp { opEq, opNe, opLt, opGt, opLe, opGe };
    TKind Kind = kLiteral;
    TOp Op = opEq;
    bool Negate = false;  // is not null
    std::string Name;     // kField
    TDBValue Value;       // kLiteral
    std::vector<std::unique_ptr<TFilterExpr>> Args;

    // EDatabaseError "Filter expression ...: <what> at position N".
    static std::shared_ptr<TFilterExpr> Parse(const std::string& Text);
    // Evaluates on the data set's current filter record.  A field that the
    // data set does not have raises EDatabaseError.
    bool Matches(const TDataSet& DataSet, TFilterOptions Options) const;
};

}  // namespace vcl
