#pragma once

#include <string>

namespace tulvaro {

// The app's fixed names, given from outside: `complete_handlerr` and `onProgresss` are Low twins, not typos.
enum class SlotRole {
    HighButton,
    LowButton,
    DownloadButton,
    Mark,
    BusyIndicator,
    PercentText,
    MovieContainer,
    DownloadButtonHandler,
    HighButtonHandler,
    LowButtonHandler,
    HighProgressHandler,
    LowProgressHandler,
    HighReachabilityHandler,
    LowReachabilityHandler,
    HighCompletionHandler,
    LowCompletionHandler,
};

// The name of a slot's control or handler. The placed controls other than the movie containers,
// and the download-button handlers, carry the slot number from slot 1 on ("h1", "showQuality1");
// the movie containers and the other handlers carry it from slot 2 on ("mc", "mc2", "clickM",
// "clickMM2"). A Low twin repeats the last letter of its High name.
std::string slotName(SlotRole role, int slot);

} // namespace tulvaro
