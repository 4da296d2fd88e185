// The OCR data fixer: an exhibit whose pages are held as a PDF carries OCR
// boxes measured at 150 dpi, while the program renders its pages at 300.
// FixPex builds a new package at the destination from the source's page
// files and aux data, with every word box of its OCR file scaled by the
// ratio of the two resolutions. The bundle importer calls it for each
// exhibit it brings in and copies the exhibit unchanged when it fails.
//
// Failure: false, and the destination is not written, when the source does
// not open, has no pages or a first page that is not a PDF, holds no OCR
// file, its OCR file cannot be loaded or rewritten, or the build fails
// (a file already at the destination is kept).
//
// Threads: one fixer, one thread.
#pragma once

#include "bundle/pexauxdata.h"

#include <memory>
#include <string>

class IPEXFile;

class COCRfixer {
public:
    explicit COCRfixer(std::string sourcePath);
    virtual ~COCRfixer();

    virtual double GetLowResolution() const { return 150.0; }
    virtual double GetHighResolution() const { return 300.0; }

    // scaleUp: boxes times high / low (2.0), else low / high (0.5).
    bool FixPex(bool scaleUp, const std::string& destinationPath);
    // The open source package with its OCR file extracted to ocrPath (a
    // temporary file that lives as long as the package object); none when
    // it does not open, is not a PDF exhibit or has no OCR file.
    std::unique_ptr<IPEXFile> ExtractImageOCRData(const std::string& sourcePath, std::string& ocrPath);
    // Reads the package's aux data into the fixer: true when it has a page
    // and the first page's file name ends in ".pdf" (any case).
    bool IsPdfExhibit(IPEXFile& pex);

    const CPexAuxData* GetAuxData() const { return m_aux.get(); }

private:
    std::string m_sourcePath;
    std::unique_ptr<CPexAuxData> m_aux;
};
