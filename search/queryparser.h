// The query language of the word index: a query text normalised, read into
// a list of terms and built into an operator tree. Qt-free and free of the
// index: the engine (searchclient.h) resolves the terms' words and
// evaluates the tree.
//
// Operators: a blank between words is OR, "&" (or AND) is AND, "%" (or BUT
// NOT) excludes, "/n" is "within n words", "+n" "precedes within n words",
// text between double quotes a phrase; "!" stands for any ending, "*" for
// one character; text between "[" and "]" is dropped; parentheses group.
// An operator character is an operator wherever it stands outside a
// phrase, also written against a word.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum ESearchTermType : uint32_t {
    kTermAnd = 0,
    kTermButNot = 1,
    kTermWithin = 2,
    kTermPrecedes = 3,
    kTermOr = 4,
    kTermPhrase = 5,
    kTermWord = 0x0FFFFFFF,
};

// One term of a parsed query: a word, or an operator over two children.
class CSearchTree {
public:
    virtual ~CSearchTree() = default;

    bool wildcard = false;
    uint32_t type = kTermWord;
    // The word, lower-cased, "%" and "_" for wildcards; for WITHIN and
    // PRECEDES the digits of the distance.
    std::string word;
    std::vector<uint32_t> wordIds;
    CSearchTree* left = nullptr;  // not owned: the term list owns every term
    CSearchTree* right = nullptr;
    uint32_t distance = 0;
    uint32_t passageDistance = 1;
    uint32_t depth = 0;

    bool IsOperator() const { return type != kTermWord; }
    // Binding key: lower binds more loosely.
    uint32_t Key() const { return (depth << 16) | type; }
};

using CSearchTermList = std::vector<std::unique_ptr<CSearchTree>>;

// The text upper-cased (ASCII only) with " AND ", " OR " and " BUT NOT "
// outside phrases replaced by " & ", " " and " % ".
std::string NormaliseQuery(std::string_view query);

// Reads a normalised query into terms. 0, 23 (syntax) or 24 (no term); on
// failure the list is empty. isNoise: whether a lower-cased word is a
// noise word (none: no noise words).
int32_t ParseQueryTerms(std::string_view normalised, const std::function<bool(const std::string&)>& isNoise,
                        CSearchTermList& terms);

// The operator tree over a parsed list; its root (null for an empty list).
CSearchTree* BuildQueryTree(CSearchTermList& terms);

// The number of word terms of a parse (each word of a phrase counts).
uint32_t CountWordTerms(const CSearchTermList& terms);
