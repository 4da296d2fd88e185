// The one catalog through which every XML document of the program finds its
// document-type definitions (DTDs), so that DTD-declared IDs and default
// attributes work without fetching anything.
//
// libxml2 asks one process-wide external-entity loader for every DTD and
// external entity it wants. Ours takes only the file name of the system id
// (whatever the folder, drive or URL in front of it: "trnx2001_02_12.dtd"
// of "http://host/x/trnx2001_02_12.dtd" or "C:\App\XML\trnx2001_02_12.dtd")
// and looks for it, case-insensitively, in
//   1. the per-user folder $XDG_DATA_HOME/quovella/xml (~/.local/share when
//      XDG_DATA_HOME is unset or not absolute), for DTDs the program rewrites
//      per user, then
//   2. the program's folder: $QUOVELLA_XML_DIR when set (tests), otherwise
//      the "xml" (or "XML") folder beside the running program
//      (/proc/self/exe).
// Only names ending in ".dtd", ".ent" or ".mod" are looked up; everything
// else (the network, any other file, an external entity naming a file of
// the system) is refused and reads as missing. libxml2 treats a missing DTD
// as a warning: the document still loads, without its defaults and IDs.
//
// Threads: the loader is installed once (std::call_once) and only reads the
// environment and the file system. Failures: none visible; a name that does
// not resolve is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Installs the loader and initialises libxml2; every XMLDoc calls it before
// it parses. Idempotent.
void XMLInstallCatalog();

// The program's definition folder (native path, no trailing slash).
std::string XMLProgramFolder();
// The per-user definition folder (native path, no trailing slash).
std::string XMLUserFolder();

// The native path of the definition file that a system id (UTF-8, as
// libxml2 hands it over) resolves to, or none when it is refused or absent.
std::optional<std::string> XMLResolveDefinitionFile(std::string_view systemId);

// Puts a copy of the definition file name (as XMLResolveDefinitionFile
// finds it) beside the document at documentPath (a native path), so that
// other programs can read and check the document where it lies. A file of
// that name already there is left alone. 0 when the file is there
// afterwards (made: whether this call made it), ENOENT when the program has
// no such definition, or the errno of the failed copy.
int XMLPlaceDefinitionBeside(const std::string& documentPath, const std::string& name, bool& made);
