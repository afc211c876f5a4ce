#include "tones/scripted/scripted.h"

#include "tones/mcierror.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>

namespace {

// Each tone frame holds the key's character code as a float, which the device casts back to a
// char; a silent frame is 0. With a tone of 3 and a silence of 2, a Read of 4 gives three key
// frames and one silent one, the next Read returns 1, and the one after returns 0 for the end.
class ScriptedSource final : public ToneSource {
public:
    ScriptedSource(char key, long tone, long silence, int rate) : key_(key), tone_(tone), frames_(tone + silence), rate_(rate) {}
    int Channels() const override { return 1; }
    int Rate() const override { return rate_; }
    long Read(float* buffer, long frames) override
    {
        const long n = std::min(frames, frames_ - at_);
        for (long i = 0; i < n; ++i, ++at_)
            buffer[i] = at_ < tone_ ? static_cast<float>(key_) : 0.0f;
        return n;
    }
    void Rewind() override { at_ = 0; }

private:
    char key_;
    long tone_;
    long frames_;
    int rate_;
    long at_ = 0;
};

} // namespace

// A device that plays its queue at its rate on the scripted clock, from the
// moment frames are there; a queue that runs dry is silence.
class ScriptedOut final : public WaveOut {
public:
    using Lock = std::unique_lock<std::mutex>;

    // OpenWaveOut calls this with the mutex held, so nothing here may lock it; that is why the
    // time comes in as an argument. The script is copied, so a later SetScript leaves this device
    // as it is.
    ScriptedOut(ScriptedSound& sound, const DeviceScript& script, Clock::time_point now, int number)
        : sound_(sound), script_(script), number_(number), last_(now)
    {
    }
    ~ScriptedOut() override { call("close"); }

    void Prepare(const ToneSource& source) override
    {
        call("prepare");
        if (Lock lock(sound_.mutex_); sound_.hungIn(lock, script_, "prepare"))
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, "the scripted device was released");
        if (script_.refuses)
            throw EMCIDeviceError(mciDeviceOpenFailed, {}, "the scripted device refuses the format");
        rate_ = source.Rate();
    }
    void Ready() override { call("ready"); }
    void Rest() override { call("rest"); }
    long QueueFrames() const override { return script_.queueFrames; }
    void Begin(const ToneSource&) override
    {
        call("begin");
        Lock lock(sound_.mutex_);
        if (sound_.hungIn(lock, script_, "begin"))
            throw DeviceFailure{"the scripted device was released"};
        advance(lock);
        began_ = played_;
        ++play_;
        heldUntil_.reset();
    }
    long Write(const float* frames, long count) override
    {
        Lock lock(sound_.mutex_);
        advance(lock);
        if (holding())
            return 0;
        const long n = std::min<long>(count, script_.queueFrames - static_cast<long>(queue_.size()));
        if (n > 0 && !heldUntil_ && script_.holdsAhead.count() > 0)
            heldUntil_ = sound_.now_ + script_.holdsAhead;
        if (queue_.empty() && n > 0)
            last_ = sound_.now_; // the stream starts again from here
        for (long i = 0; i < n; ++i)
            queue_.push_back({frames[i], play_});
        return n;
    }
    long long Played() override
    {
        Lock lock(sound_.mutex_);
        advance(lock);
        const long long written = played_ + static_cast<long long>(queue_.size());
        if (holding())
            return written - began_;
        return std::min(played_ + script_.reportsAhead, written) - began_;
    }
    bool DrainsNext() override { return script_.drains; }
    void Tail() override
    {
        Lock lock(sound_.mutex_);
        if (sound_.hungIn(lock, script_, "tail"))
            throw DeviceFailure{"the scripted device was released"};
        if (!script_.drains)
            return;
        // A step at a time, as a driven clock moves: a hold passes look by
        // look of whoever watches the device.
        while (!queue_.empty() || holding()) {
            const auto held = holding() ? *heldUntil_ - sound_.now_ : Clock::duration::zero();
            const auto left = std::max(framesTime(static_cast<long long>(queue_.size())),
                                       std::chrono::ceil<std::chrono::microseconds>(held));
            passTime(lock, std::min<std::chrono::microseconds>(left, std::chrono::milliseconds(20)));
            advance(lock);
        }
    }
    void Wait(std::chrono::microseconds most) override
    {
        Lock lock(sound_.mutex_);
        passTime(lock, most);
        advance(lock);
    }
    void Drop() override
    {
        call("drop");
        Lock lock(sound_.mutex_);
        queue_.clear();
    }

private:
    bool holding() const { return heldUntil_ && sound_.now_ < *heldUntil_; }
    void call(const char* what)
    {
        Lock lock(sound_.mutex_);
        sound_.calls_.push_back(what);
    }
    std::chrono::microseconds framesTime(long long frames) const
    {
        return std::chrono::microseconds(frames * 1'000'000 / rate_);
    }
    // The clock moves on by `by`: by itself, or by the test's hand.
    void passTime(Lock& lock, std::chrono::microseconds by)
    {
        const Clock::time_point until = sound_.now_ + by;
        if (!sound_.driven_) {
            sound_.now_ = until;
            return;
        }
        const auto waiting = sound_.waitingUntil_.insert(until);
        sound_.changed_.notify_all();
        // Left alone for long (the test waits for the play to stop), time
        // passes by itself, as it does for a real device.
        if (!sound_.changed_.wait_for(lock, std::chrono::milliseconds(200),
                                      [&] { return sound_.now_ >= until || !sound_.driven_; }))
            sound_.now_ = until;
        sound_.waitingUntil_.erase(waiting);
    }
    // Plays what the time since the last look allows, noting each tone heard.
    void advance(Lock&)
    {
        const auto due = static_cast<long long>((sound_.now_ - last_) * rate_ / std::chrono::seconds(1));
        for (long long i = 0; i < due && !queue_.empty(); ++i) {
            if ((script_.stallAt >= 0 && played_ >= script_.stallAt) || number_ < sound_.silenced_)
                return;
            if (script_.failAt >= 0 && played_ >= script_.failAt)
                throw DeviceFailure{"the scripted device failed"};
            const Frame frame = queue_.front();
            queue_.pop_front();
            ++played_;
            const auto key = static_cast<char>(frame.value);
            if (!key)
                continue;
            const Clock::time_point at = last_ + framesTime(i);
            const Clock::time_point end = last_ + framesTime(i + 1);
            auto& heard = sound_.heard_;
            if (!heard.empty() && heard.back().key == key && heard.back().to == at && heardPlay_ == frame.play)
                heard.back().to = end;
            else
                heard.push_back({key, at, end});
            heardPlay_ = frame.play;
        }
        last_ = queue_.empty() ? sound_.now_ : last_ + framesTime(due);
    }

    struct Frame {
        float value;
        int play;
    };
    ScriptedSound& sound_;
    const DeviceScript script_;
    const int number_;
    int rate_ = 8000;
    std::deque<Frame> queue_;
    long long played_ = 0;
    long long began_ = 0;
    int play_ = 0;      // the play that writes now
    int heardPlay_ = -1; // the play heard last
    Clock::time_point last_; // the time up to which the queue has been played
    std::optional<Clock::time_point> heldUntil_; // this play's hold, from its first frames taken
};

bool ScriptedSound::hungIn(std::unique_lock<std::mutex>& lock, const DeviceScript& script, const char* call)
{
    if (!script.hangsIn || std::string_view(script.hangsIn) != call)
        return false;
    const int releases = releases_;
    const auto waiting = waitingUntil_.insert(Clock::time_point::max());
    changed_.notify_all();
    auto last = std::chrono::steady_clock::now();
    while (releases_ == releases) {
        changed_.wait_for(lock, std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        if (!driven_)
            now_ += now - last;
        last = now;
    }
    waitingUntil_.erase(waiting);
    return true;
}

ScriptedSound& ScriptedSound::Get()
{
    // Never destroyed: a hung device's thread may outlive the test's main.
    static ScriptedSound& sound = *new ScriptedSound;
    return sound;
}

// The clock and the device counts run on. As silenced_ never exceeds opened_, devices opened after
// this are not silenced.
void ScriptedSound::Reset()
{
    std::lock_guard lock(mutex_);
    files_.clear();
    script_ = {};
    driven_ = false;
    heard_.clear();
    calls_.clear();
}

void ScriptedSound::AddFile(const std::string& name, char key, long tone, long silence, int rate)
{
    std::lock_guard lock(mutex_);
    files_[name] = {key, tone, silence, rate};
}

void ScriptedSound::SetScript(const DeviceScript& script)
{
    std::lock_guard lock(mutex_);
    script_ = script;
}

void ScriptedSound::SetDriven(bool driven)
{
    std::lock_guard lock(mutex_);
    driven_ = driven;
    // Switching the driven clock off frees a waiting device at once, without waiting out its 200
    // ms.
    changed_.notify_all();
}

void ScriptedSound::Advance(std::chrono::microseconds by)
{
    std::unique_lock lock(mutex_);
    // A play that is still on its way to its next wait (on a busy machine)
    // is not passed by: a device must wait for a time still to come.
    if (driven_)
        changed_.wait_for(lock, std::chrono::seconds(1),
                          [this] { return !waitingUntil_.empty() && *waitingUntil_.rbegin() > now_; });
    now_ += by;
    changed_.notify_all();
}

void ScriptedSound::Jump(std::chrono::microseconds by)
{
    std::lock_guard lock(mutex_);
    now_ += by;
}

ScriptedSound::Clock::time_point ScriptedSound::Now()
{
    std::lock_guard lock(mutex_);
    return now_;
}

void ScriptedSound::Release()
{
    std::lock_guard lock(mutex_);
    ++releases_;
    changed_.notify_all();
}

void ScriptedSound::SilenceOpenDevices()
{
    std::lock_guard lock(mutex_);
    silenced_ = opened_;
}

std::vector<ScriptedSound::Heard> ScriptedSound::HeardTones()
{
    std::lock_guard lock(mutex_);
    return heard_;
}

// Holds no lock of its own, as HeardTones takes the mutex and it cannot be taken twice by one
// thread.
std::string ScriptedSound::HeardKeys()
{
    std::string keys;
    for (const Heard& h : HeardTones())
        keys += h.key;
    return keys;
}

std::vector<std::string> ScriptedSound::Calls()
{
    std::lock_guard lock(mutex_);
    return calls_;
}

void LoadToneReader() {}

std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName)
{
    ScriptedSound& sound = ScriptedSound::Get();
    std::lock_guard lock(sound.mutex_);
    const auto file = sound.files_.find(fileName);
    if (file == sound.files_.end())
        throw EMCIDeviceError(mciFileNotFound, fileName);
    return std::make_unique<ScriptedSource>(file->second.key, file->second.tone, file->second.silence,
                                            file->second.rate);
}

WaveOut::Clock::time_point DeviceNow()
{
    return ScriptedSound::Get().Now();
}

std::unique_ptr<WaveOut> OpenWaveOut()
{
    ScriptedSound& sound = ScriptedSound::Get();
    std::unique_lock lock(sound.mutex_);
    sound.calls_.push_back("open");
    if (sound.hungIn(lock, sound.script_, "open"))
        throw EMCIDeviceError(mciDeviceOpenFailed, {}, "the scripted device was released");
    if (!sound.script_.opens)
        throw EMCIDeviceError(mciDeviceOpenFailed, {}, "no scripted device");
    return std::make_unique<ScriptedOut>(sound, sound.script_, sound.now_, sound.opened_++);
}
