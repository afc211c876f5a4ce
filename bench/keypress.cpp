// Presses a key through XTest each time a line arrives on standard input, and
// prints the moment it sent the press, in nanoseconds of CLOCK_REALTIME (as
// `date +%s%N`). Kept running, so no process start falls into the measurement.
//   keypress KEYSYM [CLICK_OUT]   (for example: keypress Return)
// With CLICK_OUT (a FIFO read by a low-latency player such as pacat, raw
// 16-bit mono at 22050 Hz) it keeps that stream running with silence and
// writes a 20 ms click into it kClickLeadMs before each press, so the click
// and the key's tone land apart in one recording: the press is heard at the
// click's onset plus kClickLeadMs, had the keypad the stream's latency.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kClickLeadMs = 150;

class ClickStream {
public:
    explicit ClickStream(const char* path) : fd_(::open(path, O_WRONLY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        for (int i = 0; i < kRate / 50; ++i)
            click_.push_back(static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / kRate)));
        writer_ = std::thread([this] { run(); });
    }
    ~ClickStream()
    {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Open() const { return fd_ >= 0; }
    void Click()
    {
        std::lock_guard lock(mutex_);
        write(click_.data(), click_.size());
    }

private:
    // Silence at the stream's own pace, a few milliseconds ahead at most.
    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::int16_t> silence(kRate / 100, 0);
        while (!stop_) {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            {
                std::lock_guard lock(mutex_);
                const auto due = static_cast<long long>(elapsed * kRate) + kRate / 400 - written_;
                if (due > 0)
                    write(silence.data(), static_cast<std::size_t>(std::min<long long>(due, kRate / 100)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void write(const std::int16_t* samples, std::size_t n)
    {
        if (::write(fd_, samples, n * sizeof *samples) > 0)
            written_ += static_cast<long long>(n);
    }

    int fd_;
    std::vector<std::int16_t> click_;
    std::mutex mutex_;
    long long written_ = 0;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: keypress KEYSYM [CLICK_OUT]\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[1]));
    if (!code)
        return 1;
    std::unique_ptr<ClickStream> clicks;
    if (argc == 3) {
        clicks = std::make_unique<ClickStream>(argv[2]);
        if (!clicks->Open())
            return 1;
    }
    for (std::string line; std::getline(std::cin, line);) {
        if (clicks) {
            clicks->Click();
            std::this_thread::sleep_for(std::chrono::milliseconds(kClickLeadMs));
        }
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}
