#include "page/SlotNames.h"

namespace tulvaro {

namespace {

struct Form {
    const char* base;
    enum { FromSlot1, FromSlot2, Never, LookupPath } numbering;
    const char* ending = "";
};

Form formOf(SlotRole role) {
    switch (role) {
    case SlotRole::HighButton:
        return {"h", Form::FromSlot1};
    case SlotRole::LowButton:
        return {"l", Form::FromSlot1};
    case SlotRole::DownloadButton:
        return {"dl", Form::FromSlot1};
    case SlotRole::Mark:
        return {"check", Form::FromSlot1};
    case SlotRole::BusyIndicator:
        return {"loading", Form::FromSlot1};
    case SlotRole::PercentText:
        return {"status", Form::FromSlot1};
    case SlotRole::DownloadButtonHandler:
        return {"showQuality", Form::FromSlot1};
    case SlotRole::FirstLookupPath:
        return {"swfFilePath", Form::LookupPath, "And7"};
    case SlotRole::SecondLookupPath:
        return {"swfFilePath", Form::LookupPath, "And4"};
    case SlotRole::MovieContainer:
        return {"mc", Form::FromSlot2};
    case SlotRole::MovieLoader:
        return {"myloader", Form::FromSlot2};
    case SlotRole::ReadStream:
        return {"inFileStream", Form::FromSlot2};
    case SlotRole::ByteBuffer:
        return {"swfBytes", Form::FromSlot2};
    case SlotRole::LoadContext:
        return {"loaderContext", Form::FromSlot2};
    case SlotRole::HighButtonHandler:
        return {"clickM", Form::FromSlot2};
    case SlotRole::LowButtonHandler:
        return {"clickMM", Form::FromSlot2};
    case SlotRole::HighProgressHandler:
        return {"onProgress", Form::FromSlot2};
    case SlotRole::LowProgressHandler:
        return {"onProgresss", Form::FromSlot2};
    case SlotRole::HighReachabilityHandler:
        return {"netConnectivity", Form::FromSlot2};
    case SlotRole::LowReachabilityHandler:
        return {"netConnectivityy", Form::FromSlot2};
    case SlotRole::HighCompletionHandler:
        return {"complete_handler", Form::FromSlot2};
    case SlotRole::LowCompletionHandler:
        return {"complete_handlerr", Form::FromSlot2};
    case SlotRole::HttpRequest:
        return {"urlLoader", Form::FromSlot2};
    case SlotRole::SaveFile:
        return {"file", Form::FromSlot2};
    case SlotRole::SaveStream:
        return {"fileStream", Form::FromSlot2};
    case SlotRole::HighPercent:
        return {"nPercent", Form::FromSlot2};
    case SlotRole::LowPercent:
        return {"nPercentt", Form::FromSlot2};
    case SlotRole::ReceivedBytes:
        return {"data", Form::Never};
    }
    return {"", Form::Never};
}

} // namespace

std::string slotName(SlotRole role, int slot) {
    Form form = formOf(role);
    std::string number = std::to_string(slot);
    switch (form.numbering) {
    case Form::FromSlot1:
        return form.base + number;
    case Form::FromSlot2:
        return slot == 1 ? std::string(form.base) : form.base + number;
    case Form::LookupPath:
        return form.base + number + form.ending;
    case Form::Never:
        break;
    }
    return form.base;
}

} // namespace tulvaro
