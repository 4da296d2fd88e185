// The sample bundle package: see qvsamples.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The recipient the sample bundle's first signature is addressed to.
inline constexpr char kSampleRecipient[] = "Counsel for the Plaintiff";

// The bundle's exhibits, as the checks of the samples find them: the
// exhibit's GUID, the file written into its portable exhibit (the package
// keeps it as its first image member, "p0" with the file's extension) and
// the number of pages.
struct SampleExhibit {
    const char* guid;
    const char* file;
    uint32_t pages;
};
inline constexpr SampleExhibit kSampleExhibits[] = {
    {"c4e2a9d1-7b36-4f08-9e5a-18d3b6f0a7c2", "sample-exhibit.tif", 1},    // one 1-bit page
    {"0d5b7e3a-91c4-4a6f-b2e8-3c7f1a9d5e60", "delivery-receipts.tif", 3}, // G4 pages, the last landscape
    {"7a19c0f4-2e6d-4b83-9f51-d08e4c2b6a37", "inspection-report.pdf", 2}, // text and a picture
    {"b3f84d26-5a0e-4c97-8d1b-6e2f9a7c0d58", "seal-impressions.jb2", 2},  // JBIG2 pages
    // Native documents with the kit's page XML and word-offset XML, paged as
    // the kit pages them; the second is a research document with star
    // pagination, a page for each printed page.
    {"2f6a9d14-8c3b-4e75-a0d2-5b9e7c1f4a86", "carriage-agreement.txt", 1},
    {"8d3e5b70-1a4f-4c29-b6e8-9f2c0d7a3e51", "appeal-decision.html", 3},
};

// The first native exhibit in kSampleExhibits; the ones after it are native
// too.
inline constexpr size_t kFirstNativeSampleExhibit = 4;

// The research exhibit's copy-with-reference title and data, and the link
// texts of its star marks in document order (the document's own citation
// first).
inline constexpr char kSampleResearchTitle[] = "12 A.B. 345";
inline constexpr char kSampleResearchData[] = "(Ct. App. 1999)";
inline constexpr const char* kSampleResearchStarLinks[] = {
    "copywithreference:(Cite+as:+12+A.B.+345)",
    "copywithreference:12+A.B.+345,*346,99+C.D.+10,**11",
    "copywithreference:12+A.B.+345,*347,99+C.D.+10,**12",
};

// The bundle's filmed deposition: the second transcript, "Deposition of
// Tomas Reyes", with its video in two media files played one after the
// other, written beside the package as a disc holds them beside its bundle.
// Each source covers a range of pages (page indices), a synchronisation
// point on every line, the first kSampleVideoFirstOffset milliseconds into
// the file and one every kSampleVideoLineStep after it.
inline constexpr char kSampleVideoTranscriptGuid[] = "9e4c1a7b-3f20-4d86-b5e9-0a6d2c8f1b73";
struct SampleVideoSource {
    const char* file;    // the media file beside the package
    const char* source;  // its path when the video was synchronised
    const char* label;   // the disc's volume label
    int32_t firstPage, lastPage;
};
inline constexpr SampleVideoSource kSampleVideoSources[] = {
    {"sample-reyes-video-1.mpg", "E:\\Reyes\\sample-reyes-video-1.mpg", "REYES DISC 1", 1, 2},
    {"sample-reyes-video-2.mpg", "E:\\Reyes\\sample-reyes-video-2.mpg", "REYES DISC 2", 3, 4},
};
// Each file's length: MPEG-2 video (GOP 15) and an MPEG audio tone in an
// MPEG-2 program stream.
inline constexpr int32_t kSampleVideoMilliseconds = 60000;
inline constexpr int32_t kSampleVideoWidth = 320, kSampleVideoHeight = 240;
inline constexpr uint32_t kSampleVideoFirstOffset = 1000;
inline constexpr uint32_t kSampleVideoLineStep = 1150;

// Writes folder/sample-bundle.ptz and the video's media files beside it
// (made by ffmpeg, which must be on the PATH). writeTranscript(folder, name,
// which) writes the bundle's transcript file there: which 0 the main
// deposition, 1 the second. False when any step fails. A second transcript
// too short for the video's pages gets no video.
[[nodiscard]] bool WriteSampleBundle(
    const std::string& folder,
    const std::function<bool(const std::string& folder, const std::string& name, int which)>& writeTranscript);
