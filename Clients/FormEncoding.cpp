#include "Clients/FormEncoding.h"

#include <cctype>

std::string percentEncoded(std::string_view text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (unsigned char byte : text) {
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded.push_back(static_cast<char>(byte));
            continue;
        }
        encoded.push_back('%');
        encoded.push_back(digits[byte >> 4]);
        encoded.push_back(digits[byte & 0x0f]);
    }
    return encoded;
}

std::string formEncoded(const FormParameters& parameters)
{
    std::string body;
    for (const auto& [name, value] : parameters) {
        if (!body.empty())
            body.push_back('&');
        body += percentEncoded(name) + "=" + percentEncoded(value);
    }
    return body;
}

std::string addressWithQuery(const std::string& address, const FormParameters& parameters)
{
    if (parameters.empty())
        return address;
    return address + (address.find('?') == std::string::npos ? "?" : "&") + formEncoded(parameters);
}

void setParameter(FormParameters& parameters, std::string name, std::string value)
{
    for (auto& [key, existing] : parameters) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    parameters.emplace_back(std::move(name), std::move(value));
}
