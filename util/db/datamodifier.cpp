#include "util/db/datamodifier.h"

#include "base/sdlogger.h"
#include "platform/ado/dialect.h"
#include "util/db/queryset.h"

#include <cctype>
#include <cstdlib>

namespace {

// "qualifier"."column" of the set's dialect; the qualifier is the alias, or
// the table name while the set builds a DELETE.
std::string QualifiedColumn(CSandorianQuerySet* set, const std::string& qualifier, int table, int field) {
    const ado::Dialect& d = set->GetDialect();
    return d.QuoteIdentifier(qualifier) + "." + d.QuoteIdentifier(set->GetFieldName(table, field));
}

std::string Column(CSandorianQuerySet* set, int table, int field) {
    return QualifiedColumn(set, set->GetTableQualifier(table), table, field);
}

// "alias"."column", whatever the set is building.
std::string AliasColumn(CSandorianQuerySet* set, int table, int field) {
    return QualifiedColumn(set, set->GetTableAlias(table), table, field);
}

// The comparison of a column with a whole number; "=" for an operator that
// is none of them.
const char* NumberComparison(int op) {
    switch (op) {
    case kOpNotEquals:
        return "<>";
    case kOpGreater:
        return ">";
    case kOpLess:
        return "<";
    case kOpGreaterEqual:
        return ">=";
    case kOpLessEqual:
        return "<=";
    default:
        return "=";
    }
}

std::string Trim(const std::string& text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// A plain decimal number: optional sign, digits, optional fraction.
bool IsNumber(const std::string& item) {
    size_t i = 0;
    if (i < item.size() && (item[i] == '-' || item[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) {
        ++i;
        ++digits;
    }
    if (i < item.size() && item[i] == '.') {
        ++i;
        while (i < item.size() && std::isdigit(static_cast<unsigned char>(item[i]))) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 && i == item.size();
}

}  // namespace

bool SafeValueList(const ado::Dialect& dialect, const std::string& list, std::string& out) {
    std::string result;
    size_t i = 0;
    const size_t n = list.size();
    bool first = true;
    while (true) {
        // One item: up to the next comma outside quotes.
        std::string raw;
        bool quoted = false;
        std::string text;  // the unquoted text of a quoted item
        while (i < n && std::isspace(static_cast<unsigned char>(list[i])))
            ++i;
        if (i < n && list[i] == '\'') {
            quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                if (list[i] == '\'') {
                    if (i + 1 < n && list[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += list[i++];
            }
            if (!closed)
                return false;
            while (i < n && std::isspace(static_cast<unsigned char>(list[i])))
                ++i;
            if (i < n && list[i] != ',')
                return false;  // text after the closing quote
        } else {
            while (i < n && list[i] != ',')
                raw += list[i++];
            raw = Trim(raw);
            if (raw.empty())
                return false;
        }
        if (!first)
            result += ",";
        first = false;
        if (quoted)
            result += dialect.QuoteLiteral(text);
        else if (IsNumber(raw))
            result += raw;
        else
            result += dialect.QuoteLiteral(raw);
        if (i >= n)
            break;
        ++i;  // the comma
    }
    out = result;
    return true;
}

std::string& CDataModifier::BuildText(std::string& text, CSandorianQuerySet* /*set*/) const {
    text.clear();
    return text;
}

CDataRestriction::CDataRestriction(int table, int field, const long& value)
    : CDataRestriction(table, field, value, kOpEquals) {}

CDataRestriction::CDataRestriction(int table, int field, const long& value, int op)
    : CDataModifier(kModifierRestriction), m_nField(field), m_nValue(static_cast<int32_t>(value)), m_nOperator(op) {
    m_nTable = table;
    m_bActive = true;
}

CDataRestriction::CDataRestriction(int table, int field, const std::string& text, bool like)
    : CDataRestriction(table, field, text, like ? kOpLike : kOpTextEquals) {}

CDataRestriction::CDataRestriction(int table, int field, const bool& value)
    : CDataModifier(kModifierRestriction), m_nField(field), m_bValue(value), m_nOperator(kOpBool) {
    m_nTable = table;
    m_bActive = true;
}

CDataRestriction::CDataRestriction(int table, int field, int otherTable, int otherField, int op)
    : CDataModifier(kModifierRestriction), m_nField(field), m_nTable2(otherTable), m_nField2(otherField),
      m_nOperator(op) {
    m_nTable = table;
    m_bActive = true;
}

CDataRestriction::CDataRestriction(int table, int field, int op)
    : CDataModifier(kModifierRestriction), m_nField(field), m_nOperator(op) {
    m_nTable = table;
    m_bActive = true;
}

CDataRestriction::CDataRestriction(int table, int field, const std::string& text, int op)
    : CDataModifier(kModifierRestriction), m_nField(field), m_strValue(text), m_nOperator(op) {
    m_nTable = table;
    m_bActive = true;
}

CDataRestriction::CDataRestriction(int table, int field, std::vector<int> values, int op)
    : CDataModifier(kModifierRestriction), m_nField(field), m_aValues(std::move(values)), m_nOperator(op) {
    m_nTable = table;
    m_bActive = true;
}

std::string CDataRestriction::BuildValueList() const {
    std::string list;
    for (size_t i = 0; i < m_aValues.size(); ++i) {
        if (i > 0)
            list += ",";
        list += std::to_string(m_aValues[i]);
    }
    return list;
}

bool CDataRestriction::IsOuterJoin() const {
    return m_nOperator == kOpLeftOuterColumn || m_nOperator == kOpRightOuterColumn;
}

bool CDataRestriction::IsValid() const {
    if (IsOuterJoin())
        return m_nOpenBrackets == 0 && m_nCloseBrackets == 0 && !m_bOrWithNext;
    return true;
}

bool CDataRestriction::ToOuterJoin(CJoinRestriction& join) const {
    if (!IsOuterJoin())
        return false;
    join = CJoinRestriction(m_nTable, m_nField, m_nTable2, m_nField2,
                            m_nOperator == kOpLeftOuterColumn ? kJoinLeftOuter : kJoinRightOuter);
    return true;
}

std::string& CDataRestriction::BuildText(std::string& text, CSandorianQuerySet* set) const {
    const ado::Dialect& d = set->GetDialect();
    const std::string col = Column(set, m_nTable, m_nField);
    const std::string num = std::to_string(m_nValue);
    std::string term;
    switch (m_nOperator) {
    case kOpTextEquals:
        term = col + " = " + set->TextValue(m_strValue) + " ";
        break;
    case kOpBool: {
        // A yes/no column compares with the engine's false (PostgreSQL's
        // boolean does not compare with 0); any other column with 0.
        const std::string zero = set->GetFieldType(m_nTable, m_nField) == ado::kColumnBit
                                     ? d.Literal(ado::Variant(false))
                                     : std::string("0");
        term = col + (m_bValue ? " != " : " = ") + zero + " ";
        break;
    }
    case kOpColumnEquals:
        term = col + " = " + Column(set, m_nTable2, m_nField2) + " ";
        break;
    case kOpLeftOuterColumn:
    case kOpRightOuterColumn:
        // Not a WHERE term: the query set turns these into JOIN clauses.
        break;
    case kOpLike:
        // Jet's LIKE ignores case; the dialect says how the engine does.
        term = d.Like(col, set->TextValue(m_strValue)) + " ";
        break;
    case kOpNotEmpty:
        term = col + " IS NOT NULL AND " + col + " != '' ";
        break;
    case kOpEmpty:
        term = "(" + col + " IS NULL OR " + col + " = '') ";
        break;
    case kOpInText:
    case kOpNotInText: {
        std::string list;
        if (!SafeValueList(d, m_strValue, list)) {
            // An unreadable list never reaches the statement as it stands,
            // and never widens it either (a delete must not reach more
            // rows than asked): the term matches nothing.
            SDLOG_ERROR("Unreadable value list in a restriction: " + m_strValue);
            term = "1 = 0 ";
            break;
        }
        term = col + (m_nOperator == kOpInText ? " IN ( " : " NOT IN ( ") + list + " ) ";
        break;
    }
    case kOpBitSet:
    case kOpBitClear:
        term = "( " + d.Modulo(d.IntegerDivide("(" + col + ")", num), "2") +
               (m_nOperator == kOpBitSet ? " = 1) " : " = 0) ");
        break;
    case kOpIsNull:
        term = "(" + col + " IS NULL) ";
        break;
    case kOpIsNotNull:
        term = "(" + col + " IS NOT NULL) ";
        break;
    case kOpInList:
    case kOpNotInList:
        if (m_aValues.empty()) {
            // "IN ( )" is not SQL; an empty list matches nothing.
            term = m_nOperator == kOpInList ? "1 = 0 " : "1 = 1 ";
            break;
        }
        term = col + (m_nOperator == kOpInList ? " IN ( " : " NOT IN ( ") + BuildValueList() + " ) ";
        break;
    default:  // kOpEquals to kOpLessEqual, and any other as "="
        term = col + " " + NumberComparison(m_nOperator) + " " + num + " ";
        break;
    }
    text.clear();
    for (int i = 0; i < m_nOpenBrackets; ++i)
        text += "( ";
    text += term;
    for (int i = 0; i < m_nCloseBrackets; ++i)
        text += ") ";
    return text;
}

CSortInfo::CSortInfo(int table, int field, bool ascending)
    : CDataModifier(kModifierSortOrder), m_nField(field), m_bAscending(ascending) {
    m_nTable = table;
    m_bActive = true;
}

std::string& CSortInfo::BuildText(std::string& text, CSandorianQuerySet* set) const {
    text = AliasColumn(set, m_nTable, m_nField) + set->GetDialect().SortDirection(m_bAscending) + " ";
    return text;
}

CSortInfo* CSortInfo::Clone() const {
    return new CSortInfo(*this);
}

CJoinRestriction::CJoinRestriction(int table, std::vector<int> fields, int joinedTable, std::vector<int> joinedFields,
                                   int type)
    : CDataModifier(kModifierJoin), m_nJoinType(type), m_nJoinedTable(joinedTable),
      m_aJoinedFields(std::move(joinedFields)), m_aFields(std::move(fields)) {
    m_nTable = table;
    m_bActive = true;
}

CJoinRestriction::CJoinRestriction(int table, int field, int joinedTable, int joinedField, int type)
    : CJoinRestriction(table, std::vector<int>{field}, joinedTable, std::vector<int>{joinedField}, type) {}

bool CJoinRestriction::IsValid() const {
    return !m_aFields.empty() && m_aFields.size() == m_aJoinedFields.size();
}

std::string& CJoinRestriction::BuildText(std::string& text, CSandorianQuerySet* set) const {
    text.clear();
    if (!IsValid())
        return text;
    const char* head = nullptr;
    switch (m_nJoinType) {
    case kJoinInner:
        head = "INNER JOIN ";
        break;
    case kJoinLeftOuter:
        head = "LEFT OUTER JOIN ";
        break;
    case kJoinRightOuter:
        head = "RIGHT OUTER JOIN ";
        break;
    default:
        return text;
    }
    const ado::Dialect& d = set->GetDialect();
    const bool several = m_aFields.size() >= 2;
    text = head + d.QuoteIdentifier(set->GetTableName(m_nJoinedTable)) + " AS " +
           d.QuoteIdentifier(set->GetTableAlias(m_nJoinedTable)) + " ON " + (several ? "(" : "") +
           AliasColumn(set, m_nTable, m_aFields[0]) + " = " + AliasColumn(set, m_nJoinedTable, m_aJoinedFields[0]) +
           " ";
    for (size_t i = 1; i < m_aFields.size(); ++i)
        text += " AND " + AliasColumn(set, m_nTable, m_aFields[i]) + " = " +
                AliasColumn(set, m_nJoinedTable, m_aJoinedFields[i]) + " ";
    if (several)
        text += ") ";
    return text;
}
