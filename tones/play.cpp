#include "tones/play.h"

#include "tones/mcierror.h"

#include <algorithm>
#include <vector>

namespace {

using Clock = WaveOut::Clock;

// Later reads, once the first has filled the output's queue.
constexpr long kChunkFrames = 1024;

// What the output has played and taken of this play, and how long, in time
// the program ran, neither has moved.
class Progress {
public:
    Progress(int rate, const PlayTiming& timing) : rate_(rate), stallAfter_(timing.stallAfter), holdsAhead_(timing.holdsAhead) {}

    // Notes what the output has played and taken; false once it is dead:
    // frames wait in it and it has played none of them for the stall figure,
    // or it says it has played all it took and has taken nothing for the
    // stall figure beyond what a working output may hold ahead of its clock.
    bool Moving(long long played, long long taken)
    {
        const auto now = DeviceNow();
        if (played > played_ || taken > taken_)
            still_.Restart(now);
        if (taken > taken_)
            untaken_.Restart(now);
        played_ = std::max(played_, played);
        taken_ = std::max(taken_, taken);
        const auto still = still_.Look(now);
        const auto untaken = untaken_.Look(now);
        if (still <= stallAfter_)
            return true;
        return played_ >= taken_ && untaken <= stallAfter_ + holdsAhead_;
    }
    bool ReportedPlaying() const { return played_ > 0; }

    // No output plays faster than real time: a tone of `frames` frames cannot
    // have been heard to its end before as long has passed since its play
    // began, whatever the device says (PipeWire's delay, read on a busy
    // machine, now and then falls short; Wine's position counts what was
    // handed on to the sound server, before it is heard).
    bool TooSoon(long long frames) const { return DeviceNow() - began_ < duration(frames); }

    // How long to sleep near the tone's end: until it may have been heard,
    // within a look and no less than a millisecond.
    std::chrono::microseconds UntilEnd(long long frames) const
    {
        const auto left = std::max(duration(frames - played_), duration(frames) - (DeviceNow() - began_));
        return std::clamp(std::chrono::duration_cast<std::chrono::microseconds>(left), std::chrono::microseconds(1000),
                          std::chrono::microseconds(kLookEvery));
    }

private:
    Clock::duration duration(long long frames) const
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(frames * 1'000'000LL / rate_));
    }

    int rate_;
    Clock::duration stallAfter_;
    Clock::duration holdsAhead_;
    const Clock::time_point began_ = DeviceNow();
    RunningWait still_{began_};
    RunningWait untaken_{began_};
    long long played_ = 0;
    long long taken_ = 0;
};

// Reads up to `frames` frames into `buffer`.
long readUpTo(ToneSource& source, std::vector<float>& buffer, long frames)
{
    buffer.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(source.Channels()));
    long got = 0;
    while (got < frames) {
        const long n = source.Read(buffer.data() + got * source.Channels(), std::min(frames - got, kChunkFrames));
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

PlayResult PlayTone(WaveOut& out, ToneSource& source, const PlayStop& stop, const PlayTiming& timing)
{
    Progress progress(source.Rate(), timing);
    try {
        // The stream starts on as much of the tone as it holds: a dropout in
        // the middle of a tone is heard as two keys, and a busy machine may
        // not run this thread for a few hundred milliseconds. Decoded before
        // the output begins, which may take back what still plays of the last
        // tone's silence.
        std::vector<float> buffer;
        long pending = readUpTo(source, buffer, out.QueueFrames());
        out.Begin(source);
        long long written = 0;
        long at = 0;
        for (;;) {
            // A drain may wait for what the output holds ahead of its clock:
            // the look before it says so.
            const bool drains = pending == 0 && out.DrainsNext();
            if (stop.Look(drains ? timing.holdsAhead : std::chrono::milliseconds::zero())) {
                out.Drop();
                return {};
            }
            if (pending > 0) {
                const long taken = out.Write(buffer.data() + at * source.Channels(), pending);
                at += taken;
                pending -= taken;
                written += taken;
                if (pending == 0 && (pending = readUpTo(source, buffer, kChunkFrames)) > 0) {
                    at = 0;
                    continue;
                }
                if (pending == 0)
                    continue;
            }
            // Before the tone's end is judged: a drain here returns once it has been played.
            if (pending == 0)
                out.Tail();
            const long long played = out.Played();
            if (pending == 0 && played >= written && !progress.TooSoon(written))
                return {};
            if (!progress.Moving(played, written)) {
                out.Failed();
                return {mciDeviceNoAnswer, {}, progress.ReportedPlaying()};
            }
            out.Wait(pending > 0 ? kLookEvery : progress.UntilEnd(written));
        }
    } catch (const DeviceFailure& failure) {
        out.Failed();
        return {mciDeviceFailed, failure.detail, progress.ReportedPlaying()};
    }
}
