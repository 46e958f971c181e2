#pragma once

#include "catalogue/Section.h"

#include <array>

namespace tulvaro::catalogue {

const Section& aqsa();
const Section& persons();
const Section& city();
const Section& history();
const Section& athaar();

// The five sections in menu order.
const std::array<const Section*, 5>& sections();

} // namespace tulvaro::catalogue
