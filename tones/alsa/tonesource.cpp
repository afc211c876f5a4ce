// Tone files are decoded with libsndfile, so every encoding it reads plays.

#include "tones/mcierror.h"
#include "tones/wavedevice.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor even when the SndfileSource constructor throws, because members already
// built are still destroyed then.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// A source that exists has passed all the checks in its constructor, so it has at least one
// channel and a positive rate.
class SndfileSource final : public ToneSource {
public:
    explicit SndfileSource(const std::string& fileName)
    {
        // Non-blocking, so that a FIFO or a device under a tone's name is
        // refused at once instead of waiting for a writer.
        fd_.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_.fd < 0) {
            // Saved at once, before a later call can change errno.
            const int e = errno;
            const int code = e == ENOENT || e == ENOTDIR ? mciFileNotFound
                : e == EACCES || e == EPERM           ? mciFileNotReadable
                                                       : mciFileOpenFailed;
            throw EMCIDeviceError(code, fileName, code == mciFileOpenFailed ? std::strerror(e) : "");
        }
        struct stat st {};
        // Checks the open descriptor, not the name, so the file tested is the one that is read. A
        // directory, which opens without error, is refused here.
        if (::fstat(fd_.fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw EMCIDeviceError(mciNotRegularFile, fileName);
        ::fcntl(fd_.fd, F_SETFL, ::fcntl(fd_.fd, F_GETFL) & ~O_NONBLOCK);

        // SF_FALSE leaves the descriptor to fd_, so that it isn't closed twice.
        file_.reset(sf_open_fd(fd_.fd, SFM_READ, &info_, SF_FALSE));
        if (!file_)
            throw EMCIDeviceError(mciNotSoundFile, fileName, sf_strerror(nullptr));
        if (info_.channels < 1 || info_.samplerate < 1)
            throw EMCIDeviceError(mciNotSoundFile, fileName, "no channels or no sample rate");
    }

    int Channels() const override { return info_.channels; }
    int Rate() const override { return info_.samplerate; }
    // Counts in frames: 100 frames of stereo fill 200 floats, and the buffer must hold them. Fewer
    // come back at the end of the file, then 0.
    long Read(float* buffer, long frames) override { return static_cast<long>(sf_readf_float(file_.get(), buffer, frames)); }
    void Rewind() override { sf_seek(file_.get(), 0, SEEK_SET); }

private:
    Fd fd_; // outlives file_, which reads through it
    SF_INFO info_{};
    std::unique_ptr<SNDFILE, SndfileCloser> file_;
};

} // namespace

// Never returns null: a file that can't be used ends in an EMCIDeviceError.
std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName)
{
    return std::make_unique<SndfileSource>(fileName);
}
