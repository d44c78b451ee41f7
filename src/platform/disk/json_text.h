// The pieces of the event log's lines: JSON strings that are always valid UTF-8, and host paths
// written so that their exact bytes can be had back whatever they hold.
#pragma once

#include <string>
#include <string_view>

namespace zelkor::platform {

// Appends text as a JSON string, quotes included: '"', '\' and control codes escaped, valid UTF-8
// kept as it is, every invalid sequence (as the one UTF-8 decoder tells them) as U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

// Whether text is valid UTF-8 throughout.
bool isValidUtf8(std::string_view text);

// Appends "key":"..." for a host path and, when the path is not valid UTF-8, also
// "key_bytes":"..." with its exact bytes in base64 (RFC 4648, with padding).
void appendHostPathFields(std::string& out, std::string_view key, std::string_view hostPath);

// Appends a text of the program's (a DOS path) as a JSON string the way the screen shows it:
// each byte as its code page 437 glyph (letters, digits and punctuation as themselves).
void appendShownString(std::string& out, std::string_view text);

std::string base64(std::string_view bytes);

}  // namespace zelkor::platform
