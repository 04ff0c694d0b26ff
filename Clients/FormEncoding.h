#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Parameters of a service call in the order they are sent.
using FormParameters = std::vector<std::pair<std::string, std::string>>;

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") written as %XX, so a
// value can stand as a query value or a single path segment whatever it holds.
std::string percentEncoded(std::string_view text);
// "name=value&..." with both sides escaped: a query or an application/x-www-form-urlencoded body.
std::string formEncoded(const FormParameters& parameters);
// The address with the query appended after "?", or after "&" when it has one already.
std::string addressWithQuery(const std::string& address, const FormParameters& parameters);
// Replaces the value under `name`, or adds it at the end.
void setParameter(FormParameters& parameters, std::string name, std::string value);
