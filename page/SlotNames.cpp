/*
 * Builds the name of a slot's control or handler from a fixed base for its role and the slot
 * number. A flag beside the base decides whether slot 1 carries its number.
 */
#include "page/SlotNames.h"

namespace tulvaro {

namespace {

struct Form {
    const char* base;
    // False where slot 1 goes by the bare base and numbers start at 2.
    bool fromSlot1;
};

Form formOf(SlotRole role) {
    switch (role) {
    case SlotRole::HighButton:
        return {"h", true};
    case SlotRole::LowButton:
        return {"l", true};
    case SlotRole::DownloadButton:
        return {"dl", true};
    case SlotRole::Mark:
        return {"check", true};
    case SlotRole::BusyIndicator:
        return {"loading", true};
    case SlotRole::PercentText:
        return {"status", true};
    case SlotRole::DownloadButtonHandler:
        return {"showQuality", true};
    case SlotRole::MovieContainer:
        return {"mc", false};
    case SlotRole::HighButtonHandler:
        return {"clickM", false};
    case SlotRole::LowButtonHandler:
        return {"clickMM", false};
    case SlotRole::HighProgressHandler:
        return {"onProgress", false};
    case SlotRole::LowProgressHandler:
        return {"onProgresss", false};
    case SlotRole::HighReachabilityHandler:
        return {"netConnectivity", false};
    case SlotRole::LowReachabilityHandler:
        return {"netConnectivityy", false};
    case SlotRole::HighCompletionHandler:
        return {"complete_handler", false};
    case SlotRole::LowCompletionHandler:
        return {"complete_handlerr", false};
    }
    // Reached only by a value that is no enumerator, since each one returns above.
    return {"", false};
}

} // namespace

std::string slotName(SlotRole role, int slot) {
    Form form = formOf(role);
    // MovieContainer gives "mc" for slot 1 and "mc3" for slot 3, while HighButton gives "h1" for
    // slot 1.
    if (!form.fromSlot1 && slot == 1)
        return form.base;
    return form.base + std::to_string(slot);
}

} // namespace tulvaro
