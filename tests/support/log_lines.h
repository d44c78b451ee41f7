// The event log as a JSON parser reads it: python3's json, so that the test does not trust the
// program's own idea of JSON.
#pragma once

#include <string>
#include <vector>

namespace zelkor::test {

// Whether python3 is there to read logs with.
bool pythonPresent();

// Runs a python3 script with one argument; its standard output and error.
std::string runPython(const std::string& script, const std::string& argument);

// Every line of the log, parsed (strict UTF-8, then json) and written again with its keys sorted
// and without "time" (checked to be UTC ISO 8601 with milliseconds), for instance
// {"event": "erased", "name": "C:\\A.TXT", "path": "/tmp/x/A.TXT"}; a line that breaks a promise
// of the log comes back as "BAD ..." instead.
std::vector<std::string> logEvents(const std::string& log);

// A text as a JSON string in the lines logEvents gives back: in quotes, with backslash and quote escaped.
std::string quoted(const std::string& text);

}  // namespace zelkor::test
