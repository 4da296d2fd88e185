// The progress side of bundle import and export runs: the receiver that
// the importers, the content import and the older-layout export report to.
// Runs count in fixed weights, not bytes.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

// Weights of the steps of a run.
inline constexpr int32_t kProgressUnitsTranscript = 200;
inline constexpr int32_t kProgressUnitsExhibit = 1000;
inline constexpr int32_t kProgressUnitsFolderStep = 100;

class IDataUtilityProgressInterface {
public:
    virtual ~IDataUtilityProgressInterface() = default;
    virtual void Start(int32_t totalUnits, const std::string& caption, const std::string& message,
                       const std::string& detail) = 0;
    // Advances by units (negative: back); an empty text leaves its line.
    // False once the user cancelled.
    virtual bool Update(int32_t units, const std::string& detail, const std::string& message) = 0;
    virtual void End() = 0;
};

class IPubDataUtilityProgressInterface : public IDataUtilityProgressInterface {};
