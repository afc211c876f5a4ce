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
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <functional>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using Clock = ScriptedSound::Clock;

// The figures of the tests that wait on the machine's clock, short.
constexpr PlayTiming kQuick{300ms, 100ms, 20ms, 60ms, kPlayTiming.queued, 200ms};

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

// A key as the window plays it: the file opened, then played to its end.
void playKey(TMediaPlayer& player, const char* file)
{
    player.FileName = file;
    player.Open();
    player.Wait = true;
    player.Play();
}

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
            playKey(player, file);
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
    ScriptedSound& sound = fresh({.hangsIn = "begin"});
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
        playKey(player, "5.WAV");
        CHECK_EQ(player.Error(), 0);
        CHECK_EQ(sound.HeardKeys(), std::string("5"));
    }
    sound.Release(); // the hung thread ends by itself, and closes its device
    waitUntil([&] { return callsOf(sound, "close") == callsOf(sound, "open"); });
    CHECK_EQ(callsOf(sound, "close"), callsOf(sound, "open"));
}

// The window's wait as a test drives it: each look passes a look's time on
// the driven clock, and once `stopAt` has passed, kStopped passes at once:
// the program was stopped (a debugger, Ctrl+Z, a paused machine) while the
// device played on, and this thread looks first when it goes on.
constexpr auto kStopped = 5s;
class DrivenWait final : public TWaitHook {
public:
    explicit DrivenWait(Clock::duration stopAt = Clock::duration::max()) : stopAt_(stopAt) {}
    bool Wait(const std::function<bool()>& finished) override
    {
        ScriptedSound& sound = ScriptedSound::Get();
        while (!finished()) {
            ++looks;
            if (!stopped_ && sound.Now() - began_ >= stopAt_) {
                stopped_ = true;
                sound.Jump(kStopped);
                continue;
            }
            sound.Advance(kLookEvery);
            std::unique_lock lock(mutex_);
            woken_.wait_for(lock, 1ms, [this] { return std::exchange(wake_, false); });
        }
        return true;
    }
    void Wake() override
    {
        {
            std::lock_guard lock(mutex_);
            wake_ = true;
        }
        woken_.notify_all();
    }
    int looks = 0;

private:
    const Clock::time_point began_ = ScriptedSound::Get().Now();
    const Clock::duration stopAt_;
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wake_ = false;
};

struct DrivenPlay {
    int code; // of what the play raised
    double took; // on the driven clock
};

// 8.WAV opened and played as the window plays a key, the wait spent in
// `wait` on the driven clock.
DrivenPlay playDriven(TMediaPlayer& player, DrivenWait& wait)
{
    ScriptedSound& sound = ScriptedSound::Get();
    player.FileName = "8.WAV";
    player.Open();
    sound.SetDriven(true);
    player.SetWaitHook(&wait);
    const Clock::time_point began = sound.Now();
    DrivenPlay played{0, 0};
    try {
        player.Wait = true;
        player.Play();
    } catch (const EMCIDeviceError& e) {
        played.code = e.Code();
    }
    played.took = ms(sound.Now() - began);
    player.SetWaitHook(nullptr);
    sound.SetDriven(false);
    return played;
}

// A program stopped for a while finds every clock moved on, though the
// device played on all along: only the time it ran counts. A tone plays on
// to its end; a stream that stalled and a device that stopped answering are
// still told, once their figure of running time has passed. Either way the
// next key plays.
void stoppedProgramCountsOnlyTheTimeItRan()
{
    const struct {
        const char* name;
        DeviceScript script;
        int code;                        // of the play
        Clock::duration fault, figure{}; // when the fault came, and its figure
    } cases[] = {
        {"a tone plays on", {}, 0, {}},
        {"a stalled stream", {.stallAt = 800}, int(mciDeviceNoAnswer), 100ms, kPlayTiming.stallAfter},
        {"a device that does not answer", {.hangsIn = "begin"}, int(mciDeviceNoAnswer), 0ms, kPlayTiming.answersWithin},
    };
    for (const auto& c : cases) {
        ScriptedSound& sound = fresh(c.script);
        sound.AddFile("8.WAV", '8', 24000, 560); // 3 s of tone
        TMediaPlayer player;
        DrivenWait wait(500ms);
        const auto [code, took] = playDriven(player, wait);
        const std::string said = c.name + std::string(": took ") + std::to_string(took) + " ms";
        CHECK_SAYS(code == c.code, said + ", code " + std::to_string(code));
        if (c.code) {
            // The stop counted a late look's worth, no more.
            CHECK_SAYS(took >= ms(c.fault + kStopped - kLateLook + c.figure), said);
            CHECK_SAYS(took < ms(c.fault + kStopped + c.figure) + 500, said);
            sound.Release();
            sound.SetScript({});
        } else {
            double heard = 0;
            for (const auto& tone : sound.HeardTones())
                heard += ms(tone.to - tone.from);
            CHECK_SAYS(heard == 3000, said + ", heard " + std::to_string(heard) + " ms of it");
        }
        playKey(player, "6.WAV");
        const std::string keys = sound.HeardKeys();
        CHECK_SAYS(!keys.empty() && keys.back() == '6', said + ", then heard " + keys);
    }
}

// An output that holds sound ahead of its clock (a sink that renders 2 s at
// a time) takes a tone, says at once that it has played all it took, and
// takes nothing more, nor returns from its drain, until its clock has caught
// up: the tone plays to its end with no box, short or longer than the hold,
// on a stream that runs on or one that drains. One that then takes nothing
// more at all (its server hangs), or whose drain never returns, is told once
// the hold is over, and the next key plays.
void outputHoldingSoundAheadPlaysOn()
{
    // As PulseAudio's null sink held it here: up to 2.25 s from a play's first frames.
    constexpr auto kHeld = kPlayTiming.holdsAhead + 250ms;
    const auto& t = kPlayTiming;
    const struct {
        const char* name;
        long tone; // frames at 8 kHz
        DeviceScript script;
        int code;
        Clock::duration within{}; // of a play told dead, from its first frames
    } cases[] = {
        {"0.1 s, drained", 800, {.queueFrames = 20000, .drains = true, .holdsAhead = kHeld}, 0},
        {"1.5 s, running on", 12000, {.queueFrames = 20000, .holdsAhead = kHeld}, 0},
        {"1.5 s, drained", 12000, {.queueFrames = 20000, .drains = true, .holdsAhead = kHeld}, 0},
        {"3 s, running on", 24000, {.queueFrames = 20000, .holdsAhead = kHeld}, 0},
        {"3 s, drained", 24000, {.queueFrames = 20000, .drains = true, .holdsAhead = kHeld}, 0},
        {"3 s, taking nothing more", 24000, {.queueFrames = 4000, .holdsAhead = 1h}, int(mciDeviceNoAnswer),
         t.stallAfter + t.holdsAhead},
        {"0.1 s, its drain never returns", 800, {.queueFrames = 20000, .drains = true, .holdsAhead = kHeld, .hangsIn = "tail"},
         int(mciDeviceNoAnswer), t.answersWithin + t.holdsAhead},
    };
    for (const auto& c : cases) {
        ScriptedSound& sound = fresh(c.script);
        sound.AddFile("8.WAV", '8', c.tone, 560);
        TMediaPlayer player;
        DrivenWait wait;
        const auto [code, took] = playDriven(player, wait);
        const std::string said = c.name + std::string(": took ") + std::to_string(took) + " ms";
        CHECK_SAYS(code == c.code && (c.code || player.Error() == 0), said + ", code " + std::to_string(code));
        if (c.code) {
            CHECK_SAYS(took >= ms(c.within) && took < ms(c.within) + 100, said);
            sound.Release();
            sound.SetScript({});
        } else {
            const auto heard = sound.HeardTones();
            CHECK_SAYS(heard.size() == 1 && ms(heard[0].to - heard[0].from) == c.tone / 8, said + ", heard " + sound.HeardKeys());
            CHECK_SAYS(took >= c.tone / 8, said);
        }
        playKey(player, "6.WAV");
        const std::string keys = sound.HeardKeys();
        CHECK_SAYS(!keys.empty() && keys.back() == '6', said + ", then heard " + keys);
    }
}

// The program ends while the output drains what it holds ahead of its clock:
// the drain sees no stop, so the play is let go at once, and its device
// closes by itself once the drain returns.
void endInADrainIsAtOnce()
{
    ScriptedSound& sound = fresh({.drains = true, .hangsIn = "tail"});
    auto player = std::make_unique<TMediaPlayer>();
    player->FileName = "5.WAV";
    player->Open();
    player->Play(); // not waited: the window is closed meanwhile
    std::this_thread::sleep_for(100ms); // the whole tone is written at once, then it drains
    const auto began = std::chrono::steady_clock::now();
    player.reset();
    const auto took = std::chrono::steady_clock::now() - began;
    CHECK_SAYS(took < 1s, "the player ended " + std::to_string(ms(took)) + " ms after it was asked to");
    sound.Release();
    waitUntil([&] { return callsOf(sound, "close") == callsOf(sound, "open"); });
    CHECK_EQ(callsOf(sound, "close"), callsOf(sound, "open"));
}

// An open waits as a tone does, through the caller's hook, so the window
// answers meanwhile; a device that does not answer it is let go within its
// figure, whether a key's file or the bare device was being opened.
void openWaitsThroughTheHook()
{
    for (const char* call : {"open", "prepare"}) {
        ScriptedSound& sound = fresh({.hangsIn = call});
        sound.SetDriven(true);
        TMediaPlayer player;
        DrivenWait wait;
        player.SetWaitHook(&wait);
        player.FileName = std::string_view(call) == "open" ? "" : "5.WAV";
        const Clock::time_point began = sound.Now();
        int code = 0;
        try {
            player.Open();
        } catch (const EMCIDeviceError& e) {
            code = e.Code();
        }
        const double took = ms(sound.Now() - began);
        const std::string said = call + std::string(" hangs: took ") + std::to_string(took) + " ms";
        CHECK_SAYS(code == int(mciDeviceNoAnswer), said);
        CHECK_SAYS(wait.looks > 0, said);
        CHECK_SAYS(took >= ms(kPlayTiming.answersWithin) && took < ms(kPlayTiming.answersWithin) + 100, said);
        player.SetWaitHook(nullptr);
        sound.SetDriven(false);
        sound.Release();
        sound.SetScript({});
        playKey(player, "5.WAV");
        CHECK_SAYS(sound.HeardKeys() == "5", said);
    }
}

// An idle device gets ready for the next key, then rests; a job in between
// finds it as it was.
void idleDeviceGetsReadyThenRests()
{
    ScriptedSound& sound = fresh();
    const auto began = std::chrono::steady_clock::now();
    DeviceThread thread(kQuick);
    thread.Start([](std::unique_ptr<WaveOut>& out, const PlayStop&) { out = OpenWaveOut(); });
    CHECK(thread.WaitDone() == DeviceThread::JobEnd::done);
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
    {"a stopped program counts only the time it ran", stoppedProgramCountsOnlyTheTimeItRan},
    {"an output holding sound ahead plays on", outputHoldingSoundAheadPlaysOn},
    {"the end in a drain is at once", endInADrainIsAtOnce},
    {"an open waits through the hook", openWaitsThroughTheHook},
    {"an idle device gets ready, then rests", idleDeviceGetsReadyThenRests},
};

} // namespace

int main(int argc, char** argv)
{
    return RunCases(kCases, argc, argv);
}
