#pragma once

#include <string>

namespace tulvaro {

// The app's own storage directory on the device.
std::string appStorageDirectory();

} // namespace tulvaro
