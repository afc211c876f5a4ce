// Tone files through Windows' own services: the RIFF chunks through mmio, and
// every encoding that is not plain PCM or float through the Audio Compression
// Manager, which turns it into PCM with whatever codec Windows has for it.

#include "base/win32/utf16.h"
#include "tones/mcierror.h"
#include "tones/wavedevice.h"
#include "base/win32/handle.h"
#include "tones/winmm/winerror.h"

#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

struct MmioCloser {
    void operator()(HMMIO h) const { mmioClose(h, 0); }
};
using Mmio = std::unique_ptr<std::remove_pointer_t<HMMIO>, MmioCloser>;

struct AcmStreamCloser {
    void operator()(HACMSTREAM h) const { acmStreamClose(h, 0); }
};
using AcmStream = std::unique_ptr<std::remove_pointer_t<HACMSTREAM>, AcmStreamCloser>;

// A stream header stays prepared for its buffers from the codec's open to its
// close; it is unprepared with the lengths it was prepared with.
struct AcmHeaderUnpreparer {
    // Kept apart from the header because refill() overwrites cbSrcLength with the byte count of
    // each read.
    HACMSTREAM stream = nullptr;
    DWORD srcLength = 0;
    void operator()(ACMSTREAMHEADER* header) const
    {
        // The ACM wants the prepared length back here, and the header still holds that of the last
        // read.
        header->cbSrcLength = srcLength;
        acmStreamUnprepareHeader(stream, header, 0);
        delete header;
    }
};
using AcmHeader = std::unique_ptr<ACMSTREAMHEADER, AcmHeaderUnpreparer>;

// Refuses at once what cannot be a tone file, with the cause.
void checkFile(const std::string& fileName, const std::wstring& name)
{
    // Attributes are asked for before any open: they tell a missing path from a denied one, and
    // show a directory, which CreateFileW would refuse with a mere "access denied".
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
            throw EMCIDeviceError(mciFileNotFound, fileName);
        if (e == ERROR_ACCESS_DENIED)
            throw EMCIDeviceError(mciFileNotReadable, fileName);
        throw EMCIDeviceError(mciFileOpenFailed, fileName, SystemErrorText(e));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw EMCIDeviceError(mciNotRegularFile, fileName);
    // A trial open, for the error code that the later mmioOpenW call does not give. It shares
    // reading, writing and deleting, so that it does not itself get in the way of other programs
    // using the file.
    const HANDLE opened = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_ACCESS_DENIED)
            throw EMCIDeviceError(mciFileNotReadable, fileName);
        throw EMCIDeviceError(mciFileOpenFailed, fileName, SystemErrorText(e));
    }
    const KernelHandle file(opened);
    // Devices and pipes can be opened by name like files, and only an open handle tells their
    // type.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throw EMCIDeviceError(mciNotRegularFile, fileName);
}

// Plain samples of one format to float, channels interleaved.
void toFloat(const std::uint8_t* in, float* out, std::size_t samples, bool isFloat, int bits)
{
    for (std::size_t i = 0; i < samples; ++i) {
        // Samples are packed, so sample i starts at i * bits / 8 bytes. Integers are divided by
        // their full scale, which puts the lowest value at exactly -1.0 and the highest just under
        // 1.0.
        const std::uint8_t* s = in + i * static_cast<std::size_t>(bits / 8);
        if (isFloat && bits == 32) {
            // Copied byte by byte, since `s` need not be aligned for the type; the same goes for
            // the double and the 32-bit integer below.
            float f;
            std::memcpy(&f, s, 4);
            out[i] = f;
        } else if (isFloat && bits == 64) {
            double d;
            std::memcpy(&d, s, 8);
            out[i] = static_cast<float>(d);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with 128 as zero: 0 gives -1.0, 128 gives 0 and 255
            // gives about 0.992.
            out[i] = (static_cast<int>(s[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            // The low byte comes first, and the cast to 16 bits restores the sign: bytes 00 80
            // make 0x8000, which is -32768 and so -1.0.
            out[i] = static_cast<std::int16_t>(s[0] | s[1] << 8) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes fill the top of a 32-bit value, so the sign bit lands in its place
            // and the 32-bit divisor serves: 00 00 80 becomes 0x80000000, or -1.0.
            const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 |
                                                             static_cast<std::uint32_t>(s[1]) << 16 |
                                                             static_cast<std::uint32_t>(s[2]) << 24);
            out[i] = static_cast<float>(v / 2147483648.0);
        } else {
            std::int32_t v;
            std::memcpy(&v, s, 4);
            out[i] = static_cast<float>(v / 2147483648.0);
        }
    }
}

// A tone file read in stretches. refill() puts plain sample bytes into pcm_, either straight from
// the data chunk or, when acm_ is set, through the codec; Read() turns them into floats and moves
// pcmPos_ along. readHeader() picks the way once, and the pcm and channel fields then describe
// what pcm_ holds, not necessarily what the file holds.
class WinmmSource final : public ToneSource {
public:
    explicit WinmmSource(const std::string& fileName) : fileName_(fileName)
    {
        // Not const, because mmioOpenW takes a writable name buffer.
        std::wstring name = Wide(fileName);
        checkFile(fileName, name);
        mmio_.reset(mmioOpenW(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYNONE));
        if (!mmio_)
            throw EMCIDeviceError(mciFileOpenFailed, fileName);
        // Leaves the file at its first data byte, so Read() can follow without a Rewind().
        readHeader();
    }

    // What is played: the file's format, or after a codec the format it decodes to.
    int Channels() const override { return channels_; }
    int Rate() const override { return rate_; }

    long Read(float* buffer, long frames) override
    {
        const int channels = Channels();
        long done = 0;
        while (done < frames) {
            // Loops over as many refills as the request needs, so a count below `frames` means
            // that the data has ended.
            if (pcmPos_ == pcm_.size() && !refill())
                break;
            // pcm_ is counted in bytes: 16-bit stereo takes 4 a frame, so 400 bytes left serve 100
            // frames.
            const std::size_t frameBytes = static_cast<std::size_t>(pcmBits_ / 8) * static_cast<std::size_t>(channels);
            const std::size_t available = (pcm_.size() - pcmPos_) / frameBytes;
            const std::size_t take = std::min<std::size_t>(available, static_cast<std::size_t>(frames - done));
            if (take == 0) { // a partial frame left over: nothing more to play
                pcmPos_ = pcm_.size();
                continue;
            }
            toFloat(pcm_.data() + pcmPos_, buffer + done * channels, take * static_cast<std::size_t>(channels),
                    pcmFloat_, pcmBits_);
            pcmPos_ += take * frameBytes;
            done += static_cast<long>(take);
        }
        return done;
    }

    void Rewind() override
    {
        // Everything buffered is dropped along with the seek. With acmStarted_ cleared, the next
        // conversion carries the START flag and the codec forgets the last play; with acmEnded_
        // left set, refill() would report the end at once.
        mmioSeek(mmio_.get(), dataStart_, SEEK_SET);
        dataLeft_ = dataSize_;
        pcm_.clear();
        pcmPos_ = 0;
        acmStarted_ = false;
        acmEnded_ = false;
    }

private:
    [[noreturn]] void notSound(const std::string& why) { throw EMCIDeviceError(mciNotSoundFile, fileName_, why); }

    void readHeader()
    {
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        if (mmioDescend(mmio_.get(), &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
            notSound("not a RIFF WAVE file");
        MMCKINFO chunk{};
        chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
        if (mmioDescend(mmio_.get(), &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
            notSound("no format chunk");
        // 14 bytes is the shortest wave header, ending at nBlockAlign; the upper bound keeps a
        // damaged size from asking for a huge buffer.
        if (chunk.cksize < 14 || chunk.cksize > 4096)
            notSound("a format chunk of " + std::to_string(chunk.cksize) + " bytes");
        // Zero-filled and never smaller than the largest header read from it, so the casts below
        // stay inside the buffer. A 14-byte chunk leaves wBitsPerSample at 0, which matches no
        // plain format and leads to openCodec().
        fmt_.assign(std::max<std::size_t>(chunk.cksize, sizeof(WAVEFORMATEXTENSIBLE)), 0);
        if (mmioRead(mmio_.get(), reinterpret_cast<HPSTR>(fmt_.data()), static_cast<LONG>(chunk.cksize)) !=
            static_cast<LONG>(chunk.cksize))
            notSound("the format chunk is cut short");
        // Moves to the end of the format chunk, where the search for the data starts; a data chunk
        // ahead of the format is therefore not found.
        mmioAscend(mmio_.get(), &chunk, 0);
        auto& f = *reinterpret_cast<WAVEFORMATEX*>(fmt_.data());
        // A chunk under 18 bytes does not hold all of cbSize; one of 17 would leave a stray half
        // of it.
        if (chunk.cksize < sizeof(WAVEFORMATEX))
            f.cbSize = 0;
        // nBlockAlign is checked too because openCodec() divides by it.
        if (f.nChannels < 1 || f.nSamplesPerSec < 1 || f.nBlockAlign < 1)
            notSound("no channels or no sample rate");
        channels_ = f.nChannels;
        rate_ = static_cast<int>(f.nSamplesPerSec);

        chunk = {};
        chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
        if (mmioDescend(mmio_.get(), &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
            notSound("no data chunk");
        // A seek by nothing tells the position: the first data byte, to which Rewind() returns.
        dataStart_ = mmioSeek(mmio_.get(), 0, SEEK_CUR);
        dataSize_ = static_cast<LONG>(chunk.cksize);
        dataLeft_ = dataSize_;

        // A WAVE_FORMAT_EXTENSIBLE header is read as its sub-format, whose
        // first field is the format tag for the standard ones.
        WORD tag = f.wFormatTag;
        // The extension has to be at least 22 bytes long to reach the end of SubFormat.
        if (tag == WAVE_FORMAT_EXTENSIBLE && f.cbSize >= 22) {
            const auto& x = *reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(fmt_.data());
            tag = static_cast<WORD>(x.SubFormat.Data1);
        }
        const int bits = f.wBitsPerSample;
        // The block size must match samples without padding, as toFloat() steps by bits / 8.
        // 24-bit stereo passes with blocks of 6 bytes; with blocks of 8 it goes to the codec.
        if (tag == WAVE_FORMAT_PCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32) &&
            f.nBlockAlign == f.nChannels * bits / 8) {
            pcmBits_ = bits;
        } else if (tag == WAVE_FORMAT_IEEE_FLOAT && (bits == 32 || bits == 64) && f.nBlockAlign == f.nChannels * bits / 8) {
            pcmBits_ = bits;
            pcmFloat_ = true;
        } else {
            openCodec();
        }
    }

    // Everything else through the codec Windows has for it, to PCM.
    void openCodec()
    {
        auto& f = *reinterpret_cast<WAVEFORMATEX*>(fmt_.data());
        WAVEFORMATEX pcm{};
        pcm.wFormatTag = WAVE_FORMAT_PCM;
        // The flag fixes only the PCM tag; rate, channels and sample size are the codec's choice,
        // and are read back from `pcm` below.
        if (acmFormatSuggest(nullptr, &f, &pcm, sizeof pcm, ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR)
            notSound("Windows has no codec for its encoding (format tag " + std::to_string(f.wFormatTag) + ")");
        HACMSTREAM stream = nullptr;
        // Decoding need not keep pace with a clock, so a codec that cannot promise real time is
        // accepted as well.
        if (acmStreamOpen(&stream, nullptr, &f, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR)
            notSound("its codec cannot decode it (format tag " + std::to_string(f.wFormatTag) + ")");
        // Owned before the next check, so that the stream is closed when notSound() throws.
        acm_.reset(stream);
        if ((pcm.wBitsPerSample != 8 && pcm.wBitsPerSample != 16) || pcm.nChannels < 1 || pcm.nSamplesPerSec < 1)
            notSound("its codec gives no plain samples");
        // The codec may decode to another rate or channel count than the file's.
        pcmBits_ = pcm.wBitsPerSample;
        channels_ = pcm.nChannels;
        rate_ = static_cast<int>(pcm.nSamplesPerSec);
        // About a tenth of a second of source a time, in whole blocks.
        const DWORD blocks = std::max<DWORD>(1, f.nAvgBytesPerSec / 10 / f.nBlockAlign);
        source_.resize(blocks * f.nBlockAlign);
        DWORD out = 0;
        // Asks for the most output that a full source_ can give, which sizes decoded_.
        if (acmStreamSize(stream, static_cast<DWORD>(source_.size()), &out, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
            out == 0)
            notSound("its codec gives no size");
        decoded_.resize(out);
        auto header = std::make_unique<ACMSTREAMHEADER>();
        header->cbStruct = sizeof(ACMSTREAMHEADER);
        // The header keeps these addresses for the life of the stream, so neither vector may be
        // resized from here on.
        header->pbSrc = source_.data();
        header->cbSrcLength = static_cast<DWORD>(source_.size());
        header->pbDst = decoded_.data();
        header->cbDstLength = static_cast<DWORD>(decoded_.size());
        if (acmStreamPrepareHeader(stream, header.get(), 0) != MMSYSERR_NOERROR)
            notSound("its codec takes no buffers");
        // Handed to the unpreparing deleter only once prepared; on a failure above, the plain
        // unique_ptr just frees it.
        header_ = AcmHeader(header.release(), {stream, static_cast<DWORD>(source_.size())});
    }

    // Fills pcm_ with the next stretch of plain samples; false at the end.
    bool refill()
    {
        pcm_.clear();
        pcmPos_ = 0;
        if (!acm_) {
            // Capped by what is left of the data chunk, so that chunks after it are not played as
            // samples.
            const LONG want = std::min<LONG>(dataLeft_, 64 * 1024);
            if (want <= 0)
                return false;
            pcm_.resize(static_cast<std::size_t>(want));
            const LONG got = mmioRead(mmio_.get(), reinterpret_cast<HPSTR>(pcm_.data()), want);
            if (got <= 0) { // the file is shorter than its header says
                pcm_.clear();
                dataLeft_ = 0;
                return false;
            }
            pcm_.resize(static_cast<std::size_t>(got));
            dataLeft_ -= got;
            return true;
        }
        // A codec may take input and give nothing yet, so this goes on until samples come or the
        // data ends.
        while (pcm_.empty() && !acmEnded_) {
            const LONG want = std::min<LONG>(dataLeft_, static_cast<LONG>(source_.size()));
            const LONG got = want > 0 ? mmioRead(mmio_.get(), reinterpret_cast<HPSTR>(source_.data()), want) : 0;
            // A read that does not fill source_ is the last. With an 800-byte source_ and 1600
            // bytes of data, two full reads are followed by an empty one, which still runs so that
            // the codec can give out what it holds.
            const bool last = got <= 0 || got < static_cast<LONG>(source_.size());
            dataLeft_ -= std::max<LONG>(got, 0);
            header_->cbSrcLength = static_cast<DWORD>(std::max<LONG>(got, 0));
            // BLOCKALIGN has the codec convert whole blocks only; END lets it finish with whatever
            // remains.
            DWORD flags = last ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN;
            if (!acmStarted_)
                flags |= ACM_STREAMCONVERTF_START;
            acmStarted_ = true;
            const bool ok = acmStreamConvert(acm_.get(), header_.get(), flags) == MMSYSERR_NOERROR;
            // A failed conversion counts as the end of the tone: pcm_ stays empty and Read()
            // returns what it has so far.
            pcm_.assign(decoded_.data(), decoded_.data() + (ok ? header_->cbDstLengthUsed : 0));
            if (!ok || last)
                acmEnded_ = true;
        }
        return !pcm_.empty();
    }

    std::string fileName_;
    Mmio mmio_;
    // The raw format chunk, kept because openCodec() passes the codec its extra bytes as well.
    std::vector<std::uint8_t> fmt_;
    LONG dataStart_ = 0, dataSize_ = 0, dataLeft_ = 0;
    int channels_ = 0, rate_ = 0;
    int pcmBits_ = 16;
    bool pcmFloat_ = false;
    std::vector<std::uint8_t> pcm_; // plain samples not yet handed out
    std::size_t pcmPos_ = 0;
    std::vector<std::uint8_t> source_, decoded_; // the codec's buffers
    AcmStream acm_;
    AcmHeader header_; // prepared for source_ and decoded_ on acm_, so declared after them
    bool acmStarted_ = false, acmEnded_ = false;
};

} // namespace

std::unique_ptr<ToneSource> OpenToneSource(const std::string& fileName)
{
    return std::make_unique<WinmmSource>(fileName);
}

void LoadToneReader() {} // what a tone needs is in the system's own DLLs, loaded with the program
