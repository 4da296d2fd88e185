// Readers of the exhibit list that another transcript product's exchange
// package carries beside its transcript ("transcript.exh"): a line parser
// base and the exhibit-list parser that the package importer derives from to
// receive each entry.
//
// The list is a text file read line by line. Only lines that start with a
// backslash followed by 'p', 'r', '{' or '}' mean anything:
//   \{        an entry begins
//   \p=path   the entry's file, relative to the package folder
//   \r=text   the entry's reference
//   \}        the entry ends and goes to OnEntry
// Values are not cleared between entries: one \p line serves every later
// entry until the next one.
//
// Threads: one object, one thread. Failures: nothing throws (but
// std::bad_alloc); the parser reports through its status.
#pragma once

#include "util/xfilename.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace pqvc {

// Something a subclass keeps with the parser; the base owns and frees it.
class CQVParserItem {
public:
    virtual ~CQVParserItem() = default;
};

// Reads a text file line by line and hands each line to ParseLine.
class CAbstractQVFileParser {
public:
    // Room of the line buffer; a line keeps at most kLineRoom - 1 characters.
    static constexpr size_t kLineRoom = 1024;

    CAbstractQVFileParser() = default;
    CAbstractQVFileParser(const CAbstractQVFileParser&) = delete;
    CAbstractQVFileParser& operator=(const CAbstractQVFileParser&) = delete;
    // Closes the file; frees the owned item and list.
    virtual ~CAbstractQVFileParser();

    // Closes what is open, allocates the line buffer and opens the stored
    // path for reading at its start. False when it cannot be opened.
    virtual bool Open(const std::string& path);
    // Frees the line buffer and closes the file; false when none was open.
    [[nodiscard]] virtual bool Close();
    // The next line without its line end, or null when no file is open or
    // the file has ended. A line ends at a carriage return or a line feed
    // (a CR LF pair counts once); characters beyond the buffer's room are
    // dropped up to the line's end. The text lives until the next call.
    virtual const char* ReadLine();
    // Handles one line; 0 to go on, else a status that stops the parse.
    virtual int ParseLine(const char* line) = 0;

    bool IsOpen() const { return m_pFile != nullptr; }

protected:
    // Back to the start of the open file.
    void Rewind();

    std::unique_ptr<CQVParserItem> m_pItem;
    std::vector<std::unique_ptr<CQVParserItem>> m_items;

private:
    std::FILE* m_pFile = nullptr;
    std::unique_ptr<char[]> m_pLine;
};

// The exhibit-list parser. Parse returns one of the statuses below.
class CExhibitQVFileParser : public CAbstractQVFileParser {
public:
    // Parse's status when the file cannot be opened.
    static constexpr int kNotOpened = 4;

    CExhibitQVFileParser() = default;
    ~CExhibitQVFileParser() override = default;

    // Opens the list and gives every line to ParseLine until one answers a
    // status other than 0 (mapped: 1->1, 2->7, 3->6, 4->5, 5->4, any other
    // ->1); 4 when the file cannot be opened, 0 when every line was read.
    // The file is closed afterwards.
    virtual int Parse(const std::string& path);
    // Stores the value of a \p line (everything after its first '='; empty
    // without one) as the written file, and as full path the package folder
    // joined with it. An empty value, and one that would leave the package
    // folder (a drive, a share, a rooted native path or a ".." name), gets
    // an empty full path.
    // Status 0.
    virtual int SetFile(const char* line);
    // Whether the entry may go to OnEntry; always in this class.
    virtual bool IsEntryComplete() { return true; }
    // Receives a finished entry; 0 to go on. The importer overrides it.
    virtual int OnEntry() { return 0; }

    int ParseLine(const char* line) override;

    const std::string& GetWrittenFile() const { return m_writtenFile; }
    const std::string& GetFullPath() const { return m_fullPath; }
    const std::string& GetReference() const { return m_reference; }
    bool IsInEntry() const { return m_bInEntry; }
    XFileName& GetPackageFolder() { return m_packageFolder; }
    void SetPackageFolder(const std::string& folder) { m_packageFolder.SetFolder(folder); }

protected:
    std::string m_writtenFile;
    std::string m_fullPath;
    std::string m_reference;
    bool m_bInEntry = false;
    XFileName m_packageFolder;
};

// The value of a list line: everything after its first '=', empty without.
std::string ExhibitLineValue(const char* line);

}  // namespace pqvc
