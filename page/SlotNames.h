#pragma once

#include <string>

namespace tulvaro {

// What a per-slot name stands for on a content page.
enum class SlotRole {
    HighButton,
    LowButton,
    DownloadButton,
    Mark,
    BusyIndicator,
    PercentText,
    MovieContainer,
    FirstLookupPath,
    SecondLookupPath,
    DownloadButtonHandler,
    MovieLoader,
    ReadStream,
    ByteBuffer,
    LoadContext,
    HighButtonHandler,
    LowButtonHandler,
    HighProgressHandler,
    LowProgressHandler,
    HighReachabilityHandler,
    LowReachabilityHandler,
    HighCompletionHandler,
    LowCompletionHandler,
    HttpRequest,
    SaveFile,
    SaveStream,
    HighPercent,
    LowPercent,
    ReceivedBytes,
};

// The name of a slot's control, object or handler. The placed controls other than the movie
// containers, the lookup paths and the download-button handlers carry the slot number from slot
// 1 on ("h1", "swfFilePath1And7", "showQuality1"); the movie containers, the per-slot objects and
// the other handlers carry it from slot 2 on ("mc", "mc2", "clickM", "clickMM2"); the received
// bytes carry none. A Low twin repeats the last letter of its High name.
std::string slotName(SlotRole role, int slot);

} // namespace tulvaro
