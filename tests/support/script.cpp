/*
 * Builds the list of steps that a scripted host plays back. Each call appends steps at the end and
 * returns the script, so chained calls read in the order they take effect. Keys, clicks, pointer
 * moves, snapshots, actions and breaks all share one step type, where kind tells which of the
 * other fields matter; key steps leave kind at its default.
 */
#include "support/script.h"

#include "platform/base/utf8.h"

namespace zelkor::test {

using platform::ScriptStep;

// Each byte becomes a separate step: "FEY" adds three, where typeAhead would add one step holding
// all three keys. An empty text adds nothing.
Script& Script::type(std::string_view keys) {
    for (char c : keys) {
        ScriptStep step;
        step.keys.push_back(static_cast<std::uint8_t>(c));
        steps.push_back(std::move(step));
    }
    return *this;
}

// All keys go into a single step, and that step is added even when the text is empty.
Script& Script::typeAhead(std::string_view keys) {
    ScriptStep step;
    for (char c : keys) step.keys.push_back(static_cast<std::uint8_t>(c));
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::typeCharacters(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    for (std::size_t at = 0; at < utf8.size();) {
        platform::Utf8Sequence sequence = platform::readUtf8(bytes + at, utf8.size() - at);
        // A byte that does not start a valid sequence is sent as a plain key, and decoding resumes
        // at the very next byte.
        if (sequence.kind != platform::Utf8Sequence::Kind::valid) {
            type(utf8.substr(at, 1));
            ++at;
            continue;
        }
        ScriptStep step;
        step.kind = ScriptStep::Kind::characters;
        step.characters.push_back(sequence.codePoint);
        steps.push_back(std::move(step));
        at += sequence.length;
    }
    return *this;
}

Script& Script::key(Key extended) {
    ScriptStep step;
    // An extended key is two bytes, a zero and then its code, as a PC keyboard read delivers it.
    // Both must be in one step, since the zero means nothing alone.
    step.keys = {0, static_cast<std::uint8_t>(extended)};
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::click(int column, int row, int button) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::click;
    step.column = column;
    step.row = row;
    step.button = button;
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::movePointer(int column, int row) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::pointer;
    step.column = column;
    step.row = row;
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::shot(std::string label) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::snapshot;
    step.label = std::move(label);
    steps.push_back(std::move(step));
    return *this;
}

Script& Script::act(std::function<void()> action) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::action;
    step.action = std::move(action);
    steps.push_back(std::move(step));
    return *this;
}

namespace {
// Shared by the two break functions, which differ only in the work point they name. nth is stored
// as the step's count and status is passed on unchanged.
ScriptStep breakInWork(platform::WorkPoint point, int nth, int status) {
    ScriptStep step;
    step.kind = ScriptStep::Kind::breakInWork;
    step.point = point;
    step.count = nth;
    step.status = status;
    return step;
}
}  // namespace

Script& Script::breakWhileFileInHand(int nth, int status) {
    steps.push_back(breakInWork(platform::WorkPoint::fileInHand, nth, status));
    return *this;
}

Script& Script::breakAtScreenWrite(int nth, int status) {
    steps.push_back(breakInWork(platform::WorkPoint::screenWrite, nth, status));
    return *this;
}

}  // namespace zelkor::test
