#include "page/ContentSettings.h"

#include "page/BuildSettings.h"
#include "page/EmbeddedDigests.h"

#include <optional>
#include <stdexcept>

namespace tulvaro {

namespace {

ContentSettings buildSettings() {
    std::string error;
    auto digests = DigestManifest::parse(embeddedDigestManifest(), error);
    // The configure step checks the manifest line by line, so this only fails on a broken build.
    if (!digests)
        throw std::logic_error("embedded digest manifest: " + error);
    return ContentSettings{std::string(settings::contentBaseAddress()), std::string(settings::probeAddress()),
                           std::move(*digests)};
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
