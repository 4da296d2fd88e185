// The sample bundle package: see qvsamples.cpp.
#pragma once

#include <functional>
#include <string>

// The recipient the sample bundle's first signature is addressed to.
inline constexpr char kSampleRecipient[] = "Counsel for the Plaintiff";

// Writes folder/sample-bundle.ptz. writeTranscript(folder, name) writes the
// bundle's transcript file there. False when any step fails.
bool WriteSampleBundle(const std::string& folder,
                       const std::function<bool(const std::string& folder, const std::string& name)>& writeTranscript);
