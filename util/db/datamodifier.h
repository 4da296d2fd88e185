// The modifiers of a query set: restrictions (WHERE terms), sort orders
// (ORDER BY terms), joins (JOIN clauses), and the window and count markers.
//
// A modifier names tables and columns by index only. It becomes SQL text by
// asking the query set for names and aliases (which come from the set's
// database) and for the connection's dialect: names are written with the
// dialect's identifier quoting and every value as a number or through the
// dialect's literal quoting, so no text of a modifier reaches the statement
// unquoted. Every fragment ends with one blank.
//
// Value types, copied freely; no state is shared. Nothing here throws except
// std::bad_alloc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSandorianQuerySet;
class CJoinRestriction;

// Modifier kinds.
inline constexpr int kModifierRestriction = 0;
inline constexpr int kModifierSortOrder = 1;
inline constexpr int kModifierWindow = 2;
inline constexpr int kModifierCount = 3;
inline constexpr int kModifierJoin = 4;

// Restriction operators.
enum RestrictionOperator : int {
    kOpTextEquals = 0,       // column = 'text'
    kOpBool = 1,             // column != 0 (true) / = 0 (false)
    kOpEquals = 2,           // column = n
    kOpNotEquals = 3,
    kOpGreater = 4,
    kOpLess = 5,
    kOpGreaterEqual = 6,
    kOpLessEqual = 7,
    kOpColumnEquals = 8,     // column = other column
    kOpLeftOuterColumn = 9,  // the old "*=": all rows of the first table (a LEFT OUTER JOIN)
    kOpRightOuterColumn = 10,  // the old "=*": all rows of the second table (a RIGHT OUTER JOIN)
    kOpLike = 11,            // column LIKE 'pattern'
    kOpNotEmpty = 12,        // not NULL and not ''
    kOpEmpty = 13,           // NULL or ''
    kOpInText = 14,          // column IN ( list given as text )
    kOpNotInText = 15,
    kOpBitSet = 16,          // the bit of weight n is set
    kOpBitClear = 17,        // the bit of weight n is clear
    kOpIsNull = 18,
    kOpIsNotNull = 19,
    kOpInList = 20,          // column IN ( numbers )
    kOpNotInList = 21,
};

// Join types.
inline constexpr int kJoinInner = 0;
inline constexpr int kJoinLeftOuter = 1;
inline constexpr int kJoinRightOuter = 2;

class CDataModifier {
public:
    CDataModifier() = default;
    explicit CDataModifier(int kind) : m_nKind(kind) {}
    CDataModifier(const CDataModifier&) = default;
    CDataModifier& operator=(const CDataModifier&) = default;
    virtual ~CDataModifier() = default;

    // The modifier's SQL fragment (replaces text and returns it); empty here.
    virtual std::string& BuildText(std::string& text, CSandorianQuerySet* set) const;
    // False makes the query set refuse the modifier.
    virtual bool IsValid() const { return true; }

    int m_nTable = 0;
    int m_nKind = kModifierRestriction;
    bool m_bActive = false;
};

// The row window: kind 2 with four numbers, all 0, and not active. A set
// starts from such a window (no row limit) and ResetModifiers puts one back.
class CQueryWindow : public CDataModifier {
public:
    CQueryWindow() : CDataModifier(kModifierWindow) {}
    int32_t m_nFirst = 0;
    int32_t m_nRows = 0;
    int32_t m_nReserved1 = 0;
    int32_t m_nReserved2 = 0;
};

class CDataRestriction : public CDataModifier {
public:
    // The number constructors take `long` so that a plain int argument picks
    // the operator-only constructor, as callers have always relied on.
    CDataRestriction(int table, int field, const long& value);                 // = value
    CDataRestriction(int table, int field, const long& value, int op);         // number operators
    CDataRestriction(int table, int field, const std::string& text, bool like);  // LIKE or = 'text'
    CDataRestriction(int table, int field, const bool& value);                 // truth test
    CDataRestriction(int table, int field, int otherTable, int otherField, int op);  // two columns
    CDataRestriction(int table, int field, int op);                            // 12, 13, 18, 19
    CDataRestriction(int table, int field, const std::string& text, int op);   // 0, 11, 14, 15
    CDataRestriction(int table, int field, std::vector<int> values, int op);   // 20, 21
    CDataRestriction(const CDataRestriction&) = default;
    CDataRestriction& operator=(const CDataRestriction&) = default;
    ~CDataRestriction() override = default;

    std::string& BuildText(std::string& text, CSandorianQuerySet* set) const override;
    // False for the outer-join operators 9 and 10 when they carry brackets
    // or the or-with-next flag: an outer join is a JOIN clause, not a term
    // that can be grouped or ORed.
    bool IsValid() const override;

    // The number list as "1,2,3" (empty for an empty list).
    std::string BuildValueList() const;

    // Operators 9 and 10 ("*=" and "=*") become ANSI joins: the join of the
    // second table (9: LEFT OUTER, 10: RIGHT OUTER) on the two columns.
    // False for every other operator.
    bool IsOuterJoin() const;
    bool ToOuterJoin(CJoinRestriction& join) const;

    int m_nOpenBrackets = 0;
    int m_nCloseBrackets = 0;
    bool m_bOrWithNext = false;
    int m_nField = 0;
    int32_t m_nValue = 0;
    std::string m_strValue;
    bool m_bValue = false;
    int m_nTable2 = 0;
    int m_nField2 = 0;
    std::vector<int> m_aValues;
    int m_nOperator = kOpEquals;
};

class CSortInfo : public CDataModifier {
public:
    CSortInfo() : CDataModifier(kModifierSortOrder) {}
    CSortInfo(int table, int field, bool ascending);
    CSortInfo(const CSortInfo&) = default;
    CSortInfo& operator=(const CSortInfo&) = default;
    ~CSortInfo() override = default;

    // "alias.column " or "alias.column DESC ", with the dialect's NULL
    // placement (NULLs first ascending, last descending, on every engine).
    std::string& BuildText(std::string& text, CSandorianQuerySet* set) const override;
    // A new copy; the caller owns it.
    virtual CSortInfo* Clone() const;

    int m_nField = 0;
    bool m_bAscending = true;
};

class CJoinRestriction : public CDataModifier {
public:
    // m_nTable is the table already in the query; the joined table's name
    // and alias come from the join's text instead of the FROM list.
    CJoinRestriction(int table, std::vector<int> fields, int joinedTable, std::vector<int> joinedFields, int type);
    CJoinRestriction(int table, int field, int joinedTable, int joinedField, int type);
    CJoinRestriction(const CJoinRestriction&) = default;
    CJoinRestriction& operator=(const CJoinRestriction&) = default;
    ~CJoinRestriction() override = default;

    // "INNER JOIN name AS alias ON left.f = joined.g " (with the further
    // pairs ANDed inside brackets).
    std::string& BuildText(std::string& text, CSandorianQuerySet* set) const override;
    // Both lists of the same, non-zero length.
    bool IsValid() const override;

    int m_nJoinType = kJoinInner;
    int m_nJoinedTable = 0;
    std::vector<int> m_aJoinedFields;
    std::vector<int> m_aFields;
};

// A ready list of values given as text ("1, 2, 'a''b'"), rewritten with every
// item as a number or a literal of the dialect. Items are separated by commas
// outside quotes; an item in single quotes ('' for a quote) is that text, an
// item that reads as a number is that number, any other item is taken as a
// text. False (and out untouched) for an unterminated quote or an empty item.
namespace ado {
class Dialect;
}
bool SafeValueList(const ado::Dialect& dialect, const std::string& list, std::string& out);
