#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A localised text used as a format, filled with its arguments. The table's text is checked
// against the arguments first: it must hold exactly one conversion per argument, in order, of the
// argument's kind ("%d", "%i", "%ld", "%u" for a number, "%@" or "%s" for a text; "%%" is a
// percent sign). A text that does not fit is not used: the key is tried in its place, and when
// that does not fit either the arguments follow the key, separated by spaces. So a wrong
// translation can garble a message but never read an argument that is not there.
using FormatArgument = std::variant<std::int64_t, std::string>;

std::string localizedFormat(std::string_view key, const std::vector<FormatArgument>& arguments);
// The same with a text that is already localised.
std::optional<std::string> fillFormat(std::string_view format, const std::vector<FormatArgument>& arguments);
