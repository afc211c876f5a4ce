// A play's timing, judged on the scripted device and its clock: when a tone
// ends, what the player makes of a stalled, dead, silent or hung device, and
// what an idle device does; the same on every platform, in milliseconds.

#include "tests/support/check.h"
#include "tones/devicethread.h"
#include "tones/mediaplayer.h"
#include "tones/play.h"
#include "tones/scripted/scripted.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = ScriptedSound::Clock;

// The figures of the tests that wait on the machine's clock, short.
constexpr PlayTiming kQuick{300ms, 100ms, 20ms, 60ms, kPlayTiming.queued};

ScriptedSound& fresh(const DeviceScript& script = {})
{
    ScriptedSound& sound = ScriptedSound::Get();
    sound.Reset();
    sound.SetScript(script);
    sound.AddFile("5.WAV", '5', 800, 560); // 100 ms of tone, 70 ms of silence
    sound.AddFile("6.WAV", '6', 800, 560);
    return sound;
}

// How many times the devices were asked `call` ("open", "close", "rest").
long callsOf(ScriptedSound& sound, const char* call)
{
    const auto calls = sound.Calls();
    return static_cast<long>(std::count(calls.begin(), calls.end(), call));
}

// Waits, on the machine's clock and 5 s at most, for a device's own thread.
void waitUntil(const std::function<bool()>& done)
{
    const auto began = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - began < 5s)
        std::this_thread::sleep_for(5ms);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Played {
    PlayResult result;
    double took; // on the device's clock
};

Played playOnce(const DeviceScript& script, const PlayStop& stop = {})
{
    ScriptedSound& sound = fresh(script);
    auto source = OpenToneSource("5.WAV");
    auto out = OpenWaveOut();
    out->Prepare(*source);
    const Clock::time_point began = sound.Now();
    Played played{PlayTone(*out, *source, stop), 0};
    played.took = ms(sound.Now() - began);
    return played;
}

// A tone ends once its last frame has been heard, and not a look later:
// whether the device drains at the end or keeps running, queues all of it or
// a little at a time; and not before the tone's length, whatever the device
// reports.
void toneEndsWithItsLastFrame()
{
    const struct {
        const char* name;
        DeviceScript script;
    } devices[] = {
        {"runs on", {}},
        {"drains", {.drains = true}},
        {"queues 30 ms", {.queueFrames = 240}},
        {"queues 30 ms and drains", {.queueFrames = 240, .drains = true}},
        {"reports it played all it was given", {.reportsAhead = 4000}},
    };
    for (const auto& d : devices) {
        const Played played = playOnce(d.script);
        CHECK_EQ(played.result.code, 0);
        CHECK_SAYS(played.took >= 170 && played.took < 171, d.name + std::string(": took ") + std::to_string(played.took));
        const auto heard = ScriptedSound::Get().HeardTones();
        if (CHECK_EQ(heard.size(), 1u))
            CHECK_SAYS(ms(heard[0].to - heard[0].from) == 100, d.name);
    }
}

// Each tone of a dial starts the moment the last one's file has played out.
void dialHandsEachToneOverAtOnce()
{
    for (const bool drains : {false, true}) {
        ScriptedSound& sound = fresh({.drains = drains});
        TMediaPlayer player;
        for (const char* file : {"5.WAV", "6.WAV", "5.WAV"}) {
            player.FileName = file;
            player.Open();
            player.Wait = true;
            player.Play();
            CHECK_EQ(player.Error(), 0);
        }
        const auto heard = sound.HeardTones();
        CHECK_EQ(sound.HeardKeys(), std::string("565"));
        for (std::size_t i = 1; i < heard.size(); ++i)
            CHECK_SAYS(ms(heard[i].from - heard[i - 1].to) == 70,
                       "added between tones: " + std::to_string(ms(heard[i].from - heard[i - 1].to) - 70) + " ms");
    }
}

// A stream that plays nothing for the stall figure is dead; whether any of
// the tone was heard is told.
void stalledStreamIsDead()
{
    for (const long long stallAt : {0LL, 400LL}) {
        const Played played = playOnce({.stallAt = stallAt});
        CHECK_EQ(played.result.code, int(mciDeviceNoAnswer));
        CHECK_EQ(played.result.reportedPlaying, stallAt > 0);
        CHECK(played.took >= ms(kPlayTiming.stallAfter));
        CHECK(played.took < ms(kPlayTiming.stallAfter) + 100);
    }
}

void failedDeviceEndsThePlay()
{
    const Played played = playOnce({.failAt = 400});
    CHECK_EQ(played.result.code, int(mciDeviceFailed));
    CHECK_EQ(played.result.detail, std::string("the scripted device failed"));
    CHECK(played.result.reportedPlaying);
    CHECK_EQ(ScriptedSound::Get().HeardKeys(), std::string("5"));
}

void stopDropsWhatIsQueued()
{
    PlayStop stop;
    stop.Request();
    const Played played = playOnce({}, stop);
    CHECK_EQ(played.result.code, 0);
    CHECK_EQ(played.took, 0.0);
    CHECK(callsOf(ScriptedSound::Get(), "drop") > 0);
}

// A device kept from the last tone that died while idle (its server went
// away): the tone is played whole on a fresh one.
void keptDeviceThatDiedGivesWayToAFreshOne()
{
    ScriptedSound& sound = fresh();
    TMediaPlayer player;
    player.FileName = "5.WAV";
    player.Open();
    sound.SilenceOpenDevices();
    player.Open(); // keeps the device, which now plays nothing
    player.Wait = true;
    player.Play();
    CHECK_EQ(player.Error(), 0);
    CHECK_EQ(sound.HeardKeys(), std::string("5"));
}

// A device that stops answering is let go without the caller waiting for it;
// the next key opens a fresh one.
void deviceThatDoesNotAnswerIsLetGo()
{
    ScriptedSound& sound = fresh({.hangs = true});
    {
        TMediaPlayer player(kQuick);
        player.FileName = "5.WAV";
        player.Open();
        player.Wait = true;
        int code = 0;
        try {
            player.Play();
        } catch (const EMCIDeviceError& e) {
            code = e.Code();
        }
        CHECK_EQ(code, int(mciDeviceNoAnswer));
        CHECK_EQ(player.State(), TMPState::Closed);
        sound.SetScript({});
        player.Open();
        player.Wait = true;
        player.Play();
        CHECK_EQ(player.Error(), 0);
        CHECK_EQ(sound.HeardKeys(), std::string("5"));
    }
    sound.Release(); // the hung thread ends by itself, and closes its device
    waitUntil([&] { return callsOf(sound, "close") == callsOf(sound, "open"); });
    CHECK_EQ(callsOf(sound, "close"), callsOf(sound, "open"));
}

// An idle device gets ready for the next key, then rests; a job in between
// finds it as it was.
void idleDeviceGetsReadyThenRests()
{
    ScriptedSound& sound = fresh();
    const auto began = std::chrono::steady_clock::now();
    DeviceThread thread(kQuick);
    thread.Start([](std::unique_ptr<WaveOut>& out, const PlayStop&) { out = OpenWaveOut(); });
    CHECK(thread.WaitDone());
    waitUntil([&] { return callsOf(sound, "rest") > 0; });
    CHECK(std::chrono::steady_clock::now() - began >= kQuick.restAfter);
    std::this_thread::sleep_for(kQuick.restAfter);
    const std::vector<std::string> want{"open", "ready", "rest"};
    CHECK(sound.Calls() == want);
}

constexpr TestCase kCases[] = {
    {"a tone ends with its last frame", toneEndsWithItsLastFrame},
    {"a dial hands each tone over at once", dialHandsEachToneOverAtOnce},
    {"a stalled stream is dead", stalledStreamIsDead},
    {"a failed device ends the play", failedDeviceEndsThePlay},
    {"a stop drops what is queued", stopDropsWhatIsQueued},
    {"a kept device that died gives way to a fresh one", keptDeviceThatDiedGivesWayToAFreshOne},
    {"a device that does not answer is let go", deviceThatDoesNotAnswerIsLetGo},
    {"an idle device gets ready, then rests", idleDeviceGetsReadyThenRests},
};

} // namespace

int main(int argc, char** argv)
{
    return RunCases(kCases, argc, argv);
}
