#pragma once

#include <string>
#include <string_view>

// A service's address from the settings: the value written under `key`, or the service's public
// address when none (or an empty one) is.
std::string serviceSetting(std::string_view key, const char* publicAddress);
// Text without the blanks and line ends around it, as typed names and titles are taken.
std::string trimmedText(std::string_view text);
