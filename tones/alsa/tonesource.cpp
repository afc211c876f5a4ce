// Tone files are decoded with libsndfile, so every encoding it reads plays.

#include "base/posix/library.h"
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

// libsndfile and the seven codec libraries it links are among the largest
// a start would load, and only a tone needs them: they are loaded on the
// device's thread while the window is made (LoadToneReader).
struct Sndfile {
    decltype(&sf_open_fd) openFd = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
    decltype(&sf_readf_float) readfFloat = nullptr;
    decltype(&sf_seek) seek = nullptr;
    decltype(&sf_close) close = nullptr;
    std::string missing; // why it could not be loaded; empty when it was
};

// Loaded once, on the first call; a thread that calls meanwhile waits for it.
const Sndfile& sndfile()
{
    static const Sndfile loaded = [] {
        Sndfile f;
        void* lib = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib || !TakeSymbol(lib, "sf_open_fd", f.openFd) || !TakeSymbol(lib, "sf_strerror", f.strerror) ||
            !TakeSymbol(lib, "sf_readf_float", f.readfFloat) || !TakeSymbol(lib, "sf_seek", f.seek) ||
            !TakeSymbol(lib, "sf_close", f.close)) {
            const char* why = ::dlerror();
            f.missing = why ? why : "libsndfile.so.1 cannot be loaded";
        }
        return f;
    }();
    return loaded;
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sndfile().close(f); }
};

class SndfileSource final : public ToneSource {
public:
    explicit SndfileSource(const std::string& fileName)
    {
        // Non-blocking, so that a FIFO or a device under a tone's name is
        // refused at once instead of waiting for a writer.
        fd_.fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_.fd < 0) {
            const int e = errno;
            const int code = e == ENOENT || e == ENOTDIR ? mciFileNotFound
                : e == EACCES || e == EPERM           ? mciFileNotReadable
                                                       : mciFileOpenFailed;
            throw EMCIDeviceError(code, fileName, code == mciFileOpenFailed ? std::strerror(e) : "");
        }
        struct stat st {};
        if (::fstat(fd_.fd, &st) != 0 || !S_ISREG(st.st_mode))
            throw EMCIDeviceError(mciNotRegularFile, fileName);
        ::fcntl(fd_.fd, F_SETFL, ::fcntl(fd_.fd, F_GETFL) & ~O_NONBLOCK);

        const Sndfile& sf = sndfile();
        if (!sf.missing.empty())
            throw EMCIDeviceError(mciFileOpenFailed, fileName, sf.missing);
        file_.reset(sf.openFd(fd_.fd, SFM_READ, &info_, SF_FALSE));
        if (!file_)
            throw EMCIDeviceError(mciNotSoundFile, fileName, sf.strerror(nullptr));
        if (info_.channels < 1 || info_.samplerate < 1)
            throw EMCIDeviceError(mciNotSoundFile, fileName, "no channels or no sample rate");
    }

    int Channels() const override { return info_.channels; }
    int Rate() const override { return info_.samplerate; }
    long Read(float* buffer, long frames) override { return static_cast<long>(sndfile().readfFloat(file_.get(), buffer, frames)); }
    void Rewind() override { sndfile().seek(file_.get(), 0, SEEK_SET); }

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

void LoadToneReader()
{
    sndfile(); // what failed, the first tone says
}
