// The idle detector against wait loops of many shapes, written here the way any program might
// write them: each must wait (an idle run of the scripted host reaches its script's end instead
// of spinning), see its input in the round it arrives, and leave the input that follows to the
// next reader. The loops of the program itself are held to the same by the session tests.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/machine/console.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse_driver.h"
#include "support/machine_fixture.h"

namespace zelkor::test {
namespace {

using namespace zelkor::platform;

bool pressed(int button) { return driverPressInfo(button).count > 0; }
// Each poll of a round is made, in order, whichever of them finds something (a braced list is
// evaluated left to right).
bool anyFound(std::initializer_list<bool> polls) {
    for (bool found : polls) {
        if (found) return true;
    }
    return false;
}

void drain() {
    while (keyPressed()) readKey();
}

MachineSetup mouseMachine() {
    MachineSetup setup;
    setup.mouse = true;
    return setup;
}

struct LoopShape {
    const char* name;
    int button;  // the button whose click ends it, or -1 for a key
    // One round of the loop; true when the round found its input.
    std::function<bool(int round)> round;
};

const LoopShape kShapes[] = {
    {"keys only", -1, [](int) { return keyPressed(); }},
    {"buttons then key", -1, [](int) { return anyFound({pressed(0), pressed(1), keyPressed()}); }},
    {"key then buttons", 0, [](int) { return anyFound({keyPressed(), pressed(0), pressed(1)}); }},
    {"left button only", 0, [](int) { return pressed(0); }},
    {"right button only", 1, [](int) { return pressed(1); }},
    {"key and left button in turn", -1, [](int round) { return round % 2 == 0 ? keyPressed() : pressed(0); }},
    {"drains, then polls the left button", 0, [](int) {
         drain();
         return pressed(0);
     }},
    {"left button twice a round", 0, [](int) { return pressed(0) || pressed(0); }},
    {"left button until found, then key", -1, [](int) { return pressed(0) || keyPressed(); }},
};

class IdleDetector : public ::testing::TestWithParam<LoopShape> {
protected:
    static constexpr int kMaxRounds = 1000;  // far beyond any wait: a loop that got here spins

    // Runs the loop until it finds its input; the rounds it took.
    static int runLoop(const LoopShape& shape) {
        int round = 0;
        while (round < kMaxRounds && !shape.round(round)) ++round;
        return round + 1;
    }
};

TEST_P(IdleDetector, AnIdleLoopWaits) {
    int rounds = 0;
    ServiceRun run = onScriptedMachine({}, [&] {
        driverReset();
        rounds = runLoop(GetParam());
    }, mouseMachine());
    EXPECT_FALSE(run.completed) << "the loop spun " << rounds << " rounds without waiting";
    EXPECT_NE(run.stopReason.find("used up"), std::string::npos) << run.stopReason;
}

TEST_P(IdleDetector, SeesItsInputAtOnceAndLeavesTheNextToTheNextReader) {
    const LoopShape& shape = GetParam();
    Script script;
    if (shape.button >= 0) {
        script.click(5, 5, shape.button);
    } else {
        script.type("k");
    }
    script.type("z");
    int rounds = 0;
    std::uint8_t next = 0;
    ServiceRun run = onScriptedMachine(script, [&] {
        driverReset();
        rounds = runLoop(shape);
        drain();  // whatever the loop left pending is used up, as a dialog would
        next = readKey();
    }, mouseMachine());
    EXPECT_TRUE(run.completed) << run.stopReason;
    EXPECT_LE(rounds, 3) << "the input came at the first wait";
    EXPECT_EQ(next, 'z') << "the input after the loop's went elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Shapes, IdleDetector, ::testing::ValuesIn(kShapes), [](const ::testing::TestParamInfo<LoopShape>& shape) {
    std::string name;
    for (char c : std::string(shape.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name;
});

// After a click has ended a wait, what the program does next polls in a new way at once: a
// drain straight away, then a loop of keys only. The drain must not take the key meant for the
// loop, and the loop must not spin.
TEST(IdleDetectorAfterAFind, TheRestOfTheRoundThenADrainThenAKeyLoop) {
    Script script;
    script.click(5, 5).type("k");
    bool found = false;
    int rounds = 0;
    ServiceRun run = onScriptedMachine(script, [&] {
        driverReset();
        while (!anyFound({pressed(0), pressed(1), keyPressed()})) {
        }
        drain();
        while (rounds < 1000 && !keyPressed()) ++rounds;
        found = keyPressed() && readKey() == 'k';
    }, mouseMachine());
    EXPECT_TRUE(run.completed) << run.stopReason;
    EXPECT_TRUE(found);
    EXPECT_LE(rounds, 3);
}

// A drain, then the clearing of both press counts: one poll of each kind in a row, none of them
// a wait, so the click is left for the loop after them.
TEST(IdleDetectorAfterAFind, OnePollOfEachKindNeverWaits) {
    Script script;
    script.click(5, 5);
    int rounds = 0;
    ServiceRun run = onScriptedMachine(script, [&] {
        driverReset();
        drain();
        driverPressInfo(0);
        driverPressInfo(1);
        while (rounds < 1000 && !pressed(0)) ++rounds;
    }, mouseMachine());
    EXPECT_TRUE(run.completed) << run.stopReason;
    EXPECT_LE(rounds, 2);
}

// Two polls of one kind made once each, with the program's own work between, never wait.
TEST(IdleDetectorAfterAFind, PollsSeparatedByWorkAnswerAtOnce) {
    Script script;
    script.type("q");
    onScriptedMachine(script, [] {
        EXPECT_FALSE(keyPressed());
        writeText(" ");
        EXPECT_FALSE(keyPressed());
        driverShow();
        EXPECT_FALSE(keyPressed());
        EXPECT_EQ(pendingKeyCount(), 0);
    });
}

}  // namespace
}  // namespace zelkor::test
