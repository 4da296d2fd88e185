/*
 * Turns a query text into an operator tree in steps that must run in order. NormaliseQuery
 * rewrites spelled-out operators as characters, ParseQueryTerms feeds the text one character at a
 * time to a CParser, and BuildQueryTree links the resulting terms through their left and right
 * pointers. The parser keeps one term in hand and moves it to the list when a character ends it.
 * The tree only points into the list, so the list must outlive it.
 */
#include "search/queryparser.h"

#include "search/wordchars.h"

#include <algorithm>

namespace {

// Whether byte i of the text lies between a pair of double quotes (the
// first with the second, the third with the fourth, ...).
std::vector<bool> PhraseMask(std::string_view text)
{
    std::vector<bool> inside(text.size(), false);
    std::vector<size_t> quotes;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '"')
            quotes.push_back(i);
    for (size_t q = 0; q + 1 < quotes.size(); q += 2)
        for (size_t i = quotes[q] + 1; i < quotes[q + 1]; ++i)
            inside[i] = true;
    return inside;
}

void ReplaceOutsidePhrases(std::string& text, std::string_view from, std::string_view to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        // The mask is worked out anew for each hit because a replacement shifts the offsets behind
        // it.
        if (PhraseMask(text)[at]) {
            ++at;
            continue;
        }
        // In "A OR OR B" the hit at 1 leaves "A OR B" and at stays 1, so the second OR is found
        // too. This needs a replacement of at least one character.
        text.replace(at, from.size(), to);
        // The blank that ended the operator word may begin the next one.
        at += to.size() - 1;
    }
}

class CParser {
public:
    CParser(const std::function<bool(const std::string&)>& isNoise, CSearchTermList& terms)
        : m_isNoise(isNoise), m_terms(terms)
    {
    }

    // Goes one place past the end, where a '\0' ends the last word as a blank would. A parser
    // serves one query, as its members are not reset here.
    int32_t Run(std::string_view text)
    {
        m_current = std::make_unique<CSearchTree>();
        for (size_t i = 0; i <= text.size() && m_result == 0; ++i) {
            const char c = i < text.size() ? text[i] : '\0';
            m_joins = IsWordJoiner(i > 0 ? text[i - 1] : '\0', c, i + 1 < text.size() ? text[i + 1] : '\0');
            Step(c);
        }
        // A syntax error found while reading stands; of the checks at the
        // end, no term at all wins.
        const bool stopped = m_result != 0;
        if (m_result == 0 && m_inPhrase)
            EndPhrase();  // a phrase left open ends with the query
        // A query may not end with an operator, written out or still pending.
        if (m_result == 0 && ((m_previous != nullptr && IsJoiningOperator(*m_previous)) || m_current->IsOperator()))
            m_result = 23;
        if (m_result == 0 && m_depth != 0)
            m_result = 23;
        // "cat /" leaves its slash pending and gives 23, while "/" alone has listed nothing and
        // gives 24.
        if (m_terms.empty() && !stopped)
            m_result = 24;
        if (m_result != 0)
            m_terms.clear();
        return m_result;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    void Step(char c)
    {
        const uint8_t b = uint8_t(c);
        CSearchTree& cur = *m_current;
        const bool distanceOp = cur.type == kTermWithin || cur.type == kTermPrecedes;
        // In "/12dog" the digits gather in the operator's word, then the d ends the operator with
        // distance 12.
        if (distanceOp && IsDigit(c)) {
            cur.word += c;
        } else if (c != '\0' && (IsWordLetterOrDigit(b) || c == '!' || c == '*')) {
            // A word begins right behind an operator character: the
            // operator ends first.
            if (!m_inPhrase && (cur.type == kTermAnd || cur.type == kTermButNot ||
                                (distanceOp && !cur.word.empty() && IsDigit(cur.word[0])))) {
                WordEnd();
                if (m_result != 0)
                    return;
            }
            // Fetched again, since WordEnd may have moved the term behind cur into the list and
            // started a new one.
            CSearchTree& term = *m_current;
            if (c == '!' || c == '*') {
                term.word += c == '!' ? '%' : '_';
                term.wildcard = true;
            } else {
                term.word += (b >= 'A' && b <= 'Z') ? char(b + ('a' - 'A')) : c;  // ASCII only
            }
        } else if (m_joins) {
            // the word goes on: "don't" is dont; a dash ("--") ends it below
        } else if (!m_inPhrase && (c == '&' || c == '%' || c == '/' || c == '+')) {
            if (!cur.word.empty()) {
                WordEnd();
                if (m_result != 0)
                    return;
            }
            m_current->type = c == '&' ? kTermAnd : c == '%' ? kTermButNot : c == '/' ? kTermWithin : kTermPrecedes;
            m_current->word.clear();
        } else if (c == '[') {
            m_inBracket = true;
            m_saved = cur.word;
            cur.word.clear();
        } else if (c == ']') {
            if (m_inBracket) {
                cur.word = m_saved;
                m_inBracket = false;
            }
        } else if (c == '(') {
            ++m_depth;
        } else if (c == ')') {
            if (m_depth == 0)
                m_result = 23;
            else
                --m_depth;
        } else if (c == '"' && m_inPhrase) {
            // The closing quote ends the phrase wherever it stands.
            if (!cur.word.empty())
                PhraseWordEnd();
            EndPhrase();
            m_inPhrase = false;
            // Leaving here keeps the toggle at the end of Step from opening a new phrase with the
            // same quote.
            return;
        } else if (m_inPhrase) {
            if (!cur.word.empty())
                PhraseWordEnd();
        } else {
            WordEnd();
        }
        if (c == '"')
            m_inPhrase = !m_inPhrase;
    }

    // Moves the term in hand to the list and starts a fresh one. A word straight after another
    // gets an OR between them; an operator with no operand before it gives 23. An empty word stays
    // in hand, so runs of blanks add nothing.
    void WordEnd()
    {
        CSearchTree& cur = *m_current;
        const uint32_t t = cur.type;
        if (cur.word.empty() && t != kTermAnd && t != kTermButNot)
            return;
        if (t == kTermWithin || t == kTermPrecedes) {
            if (cur.word.empty()) {
                m_result = 23;
                return;
            }
            uint64_t n = 0;
            for (char d : cur.word) {
                if (!IsDigit(d))
                    break;
                // The cap at each step keeps the next multiplication within 64 bits; 5000000000
                // becomes 4294967295.
                n = std::min<uint64_t>(n * 10 + uint64_t(d - '0'), 0xFFFFFFFFu);
            }
            cur.distance = uint32_t(n);
            cur.passageDistance = 1;
        }
        if ((t == kTermAnd || t == kTermButNot) && !cur.word.empty()) {
            m_result = 23;
            return;
        }
        // A noise word is dropped before it can make an implicit OR.
        if (t == kTermWord && m_isNoise && m_isNoise(cur.word)) {
            // The term is reused for the next word, which a wildcard flag left set would wrongly
            // mark.
            cur.word.clear();
            cur.wildcard = false;
            return;
        }
        const bool previousIsWord = m_previous != nullptr && !IsJoiningOperator(*m_previous);
        if ((m_previous == nullptr || !previousIsWord) && t != kTermWord) {
            m_result = 23;
            return;
        }
        if (previousIsWord && t == kTermWord) {
            auto orTerm = std::make_unique<CSearchTree>();
            orTerm->type = kTermOr;
            // Taken from the word before, as m_depth may already be lowered: in "(a b) & c" the
            // blank after the parenthesis ends b at depth 0, yet the OR gets a's depth 1 and stays
            // inside the group.
            orTerm->depth = m_previous->depth;
            m_previous = orTerm.get();
            m_terms.push_back(std::move(orTerm));
        }
        cur.depth = m_depth;
        m_previous = m_current.get();
        m_terms.push_back(std::move(m_current));
        m_current = std::make_unique<CSearchTree>();
    }

    // A phrase's PHRASE links join its words; they are not operators the
    // order check waits on.
    static bool IsJoiningOperator(const CSearchTree& t) { return t.IsOperator() && t.type != kTermPhrase; }

    // Adds the word in hand to the phrase, behind a PHRASE link unless it is the first, so "a b c"
    // becomes five terms. Noise words are not dropped here.
    void PhraseWordEnd()
    {
        if (!m_phrase.empty() && m_phrase.back()->type == kTermWord) {
            auto link = std::make_unique<CSearchTree>();
            link->type = kTermPhrase;
            link->distance = 1;
            link->depth = m_depth;
            m_phrase.push_back(std::move(link));
        }
        m_current->depth = m_depth;
        m_phrase.push_back(std::move(m_current));
        m_current = std::make_unique<CSearchTree>();
    }

    // Appends the gathered phrase to the list, behind an OR when an operand precedes it. An empty
    // pair of quotes adds nothing and leaves m_previous as it was.
    void EndPhrase()
    {
        if (m_phrase.empty())
            return;
        if (m_previous != nullptr && !IsJoiningOperator(*m_previous)) {
            auto orTerm = std::make_unique<CSearchTree>();
            orTerm->type = kTermOr;
            orTerm->depth = m_depth;
            m_terms.push_back(std::move(orTerm));
        }
        for (auto& t : m_phrase)
            m_terms.push_back(std::move(t));
        m_phrase.clear();
        m_previous = m_terms.back().get();
    }

    // Held by reference like the list, so both arguments must outlive the parser.
    const std::function<bool(const std::string&)>& m_isNoise;
    CSearchTermList& m_terms;
    CSearchTermList m_phrase;
    std::unique_ptr<CSearchTree> m_current;
    CSearchTree* m_previous = nullptr;
    uint32_t m_depth = 0;
    bool m_inPhrase = false;
    bool m_joins = false;  // the character in hand is passed over inside a word
    bool m_inBracket = false;
    std::string m_saved;
    int32_t m_result = 0;
};

}  // namespace

// Upper-casing first lets "and" match too; the parser lower-cases words again. The blanks on both
// sides are part of the match, so an AND at the very start stays a word.
std::string NormaliseQuery(std::string_view query)
{
    std::string text = UpperWord(query);
    ReplaceOutsidePhrases(text, " AND ", " & ");
    ReplaceOutsidePhrases(text, " OR ", " ");
    ReplaceOutsidePhrases(text, " BUT NOT ", " % ");
    return text;
}

int32_t ParseQueryTerms(std::string_view normalised, const std::function<bool(const std::string&)>& isNoise,
                        CSearchTermList& terms)
{
    terms.clear();
    CParser parser(isNoise, terms);
    return parser.Run(normalised);
}

// Inserts the terms in list order by binding key and expects their child pointers to be null. With
// "a & b c", & becomes the root with b on its right; then the OR, key 4, takes b's place and makes
// b its left child, giving a & (b OR c).
CSearchTree* BuildQueryTree(CSearchTermList& terms)
{
    if (terms.empty())
        return nullptr;
    CSearchTree* root = terms[0].get();
    for (size_t k = 1; k < terms.size(); ++k) {
        CSearchTree* x = terms[k].get();
        const uint32_t key = x->Key();
        CSearchTree* start = root;
        if (root->Key() > key)
            root = x;
        CSearchTree* parent = nullptr;
        CSearchTree* at = start;
        // Walks down the right edge past keys no greater than x's. Equal keys are passed too, so
        // "a & b & c" nests to the right. An & at depth 1 has key 0x10000 and so ends up below an
        // outer OR with key 4.
        while (at != nullptr && at->Key() <= key) {
            parent = at;
            at = at->right;
        }
        if (at == nullptr) {
            parent->right = x;
        } else {
            // x takes at's place; at becomes x's left child.
            if (parent != nullptr)
                parent->right = x;
            x->left = at;
        }
    }
    return root;
}

uint32_t CountWordTerms(const CSearchTermList& terms)
{
    uint32_t n = 0;
    for (const auto& t : terms)
        if (t->type == kTermWord)
            ++n;
    return n;
}
