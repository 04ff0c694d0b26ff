/*
 * Forwards the UTF-8 check to the platform's Unicode text routines.
 */
#include "Clients/UTF8Text.h"

#include "Platform/Foundation/UnicodeText.h"

namespace clients {

bool isValidUTF8(std::string_view text)
{
    return platform::UnicodeText::isValidUTF8(text);
}

}
