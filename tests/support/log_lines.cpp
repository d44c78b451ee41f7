/*
 * Reads the event log through python3: logEvents hands a checking script to runPython, which puts
 * it in a temporary file, runs it by way of the shell and collects the output, one event to a
 * line. quoted builds the strings that tests expect to find in those lines.
 */
#include "support/log_lines.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelkor::test {

bool pythonPresent() { return std::system("python3 -c 'import json' 2>/dev/null") == 0; }

std::string runPython(const std::string& script, const std::string& argument) {
    char pattern[] = "/tmp/zelkor-python-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) return "BAD no script file";
    // mkstemp was needed only to create a unique file; the stream opens it again by name.
    close(fd);
    std::ofstream(pattern) << script;
    // Standard error is merged in, so when json refuses a line, the traceback lands in the
    // returned text instead of being lost.
    std::string command = "python3 '" + std::string(pattern) + "' '" + argument + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
    } else {
        out = "BAD python3 did not start";
    }
    unlink(pattern);
    return out;
}

std::vector<std::string> logEvents(const std::string& log) {
    static const char kScript[] = R"(
import json, re, sys
for line in open(sys.argv[1], 'rb'):
    if not line.endswith(b'\n'):
        print('BAD no line end'); continue
    o = json.loads(line.decode('utf-8', 'strict'))
    t = o.pop('time')
    if not re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z', t):
        print('BAD time', t); continue
    print(json.dumps(o, sort_keys=True, ensure_ascii=False))
)";
    std::vector<std::string> events;
    std::istringstream out(runPython(kScript, log));
    for (std::string line; std::getline(out, line);) events.push_back(line);
    return events;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // C:\A.TXT becomes "C:\\A.TXT", as json.dumps writes it; control characters are passed
        // through unescaped.
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace zelkor::test
