// XSL transforms of XML documents (XMLDoc::Transform) with a list of string
// parameters, written to an output of the caller's.
//
// Parameters are passed as string values, never evaluated as XPath, so a
// value with quotes or markup stays text. Names and values are
// Windows-1252, converted to UTF-8 at this edge. A name given twice is
// passed once, with the value given last.
//
// Safety: a style sheet may read files (its includes, document()), but
// never the network, and writes nothing but the output: writing files,
// making folders and network access are refused by the transform.
//
// Failures: false (logged) when either document is empty, the style sheet
// does not compile, the transform fails or the output refuses a write.
// Threads: one transform per document at a time.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Where the transformed bytes go.
class IXslOutput {
public:
    virtual ~IXslOutput() = default;
    // True when all n bytes were taken.
    [[nodiscard]] virtual bool Write(const void* bytes, size_t n) = 0;
};

// The parameters of one transform, in the order given.
class CXslParamList {
public:
    void Add(const std::string& name, const std::string& value) { m_params.emplace_back(name, value); }
    const std::vector<std::pair<std::string, std::string>>& Items() const { return m_params; }
    // The value given last for name; null when there is none.
    const std::string* Find(const std::string& name) const;
    size_t Count(const std::string& name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_params;
};

// An output that keeps the bytes in memory.
class CXslStringOutput : public IXslOutput {
public:
    [[nodiscard]] bool Write(const void* bytes, size_t n) override {
        text.append(static_cast<const char*>(bytes), n);
        return true;
    }
    std::string text;
};
