#include "page/ContentSettings.h"

#include "page/BuildSettings.h"
#include "page/EmbeddedDigests.h"

#include <optional>

namespace tulvaro {

namespace {

ContentSettings buildSettings() {
    return ContentSettings{std::string(settings::contentBaseAddress()), std::string(settings::probeAddress()),
                           DigestManifest(embeddedDigests())};
}

std::optional<ContentSettings>& active() {
    static std::optional<ContentSettings> settings;
    return settings;
}

} // namespace

const ContentSettings& ContentSettings::current() {
    auto& settings = active();
    if (!settings)
        settings = buildSettings();
    return *settings;
}

void ContentSettings::override(ContentSettings settings) {
    active() = std::move(settings);
}

void ContentSettings::restoreBuildSettings() {
    active().reset();
}

} // namespace tulvaro
