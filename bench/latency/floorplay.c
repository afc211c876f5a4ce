/* The floor of a route: the best any player can do there. Holds ALSA's
 * "default" PCM open and prepared, nothing queued, and on each KeyPress
 * writes the tone into it at once; the write starts the stream (start
 * threshold 1), so nothing plays ahead of the tone. Prepared again once the
 * tone has played. It maps a small X window and takes the focus, so the
 * presses (press.c sends them) come to it.
 *   floorplay [--buffer-ms B] [--period-ms P] FILE.WAV
 * B (default 200: the whole tone fits) and P (default 10): the PCM's buffer
 * and period. Prints "ready" once the PCM is prepared and the window has the
 * focus.
 */
#include "lat.h"

#include <X11/Xlib.h>
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void die(const char *what, int err)
{
    fprintf(stderr, "floorplay: %s: %s\n", what, err ? snd_strerror(err) : "failed");
    exit(1);
}

int main(int argc, char **argv)
{
    double buffer_ms = 200, period_ms = 10;
    const char *file = NULL;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--buffer-ms") && i + 1 < argc)
            buffer_ms = atof(argv[++i]);
        else if (!strcmp(argv[i], "--period-ms") && i + 1 < argc)
            period_ms = atof(argv[++i]);
        else
            file = argv[i];
    }
    if (!file) {
        fprintf(stderr, "usage: floorplay [--buffer-ms B] [--period-ms P] FILE.WAV\n");
        return 2;
    }

    SF_INFO info = {0};
    SNDFILE *sf = sf_open(file, SFM_READ, &info);
    if (!sf)
        die(file, 0);
    const unsigned ch = (unsigned)info.channels, rate = (unsigned)info.samplerate;
    int16_t *tone = calloc((size_t)info.frames * ch, sizeof *tone);
    const long tone_frames = (long)sf_readf_short(sf, tone, info.frames);
    sf_close(sf);

    snd_pcm_t *pcm;
    int err;
    if ((err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0)) < 0)
        die("open", err);
    unsigned buf_us = (unsigned)(buffer_ms * 1000), per_us = (unsigned)(period_ms * 1000);
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    snd_pcm_hw_params_set_channels(pcm, hw, ch);
    snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
    snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buf_us, NULL);
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &per_us, NULL);
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0)
        die("hw_params", err);
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(pcm, &buffer, &period);
    snd_pcm_sw_params_t *sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, 1);
    snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    if ((err = snd_pcm_sw_params(pcm, sw)) < 0)
        die("sw_params", err);

    Display *d = XOpenDisplay(NULL);
    if (!d)
        die("no X display", 0);
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 40, 0, 0, 0);
    XStoreName(d, win, "floorplay");
    XSelectInput(d, win, KeyPressMask | StructureNotifyMask);
    XMapRaised(d, win);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    XSetInputFocus(d, win, RevertToParent, CurrentTime);
    XSync(d, False);

    snd_pcm_prepare(pcm);
    printf("ready\n");
    fflush(stdout);

    long tone_at = -1; /* frames of the tone written so far, -1: none playing */
    int64_t last_w = 0;
    const int64_t played_ns = (int64_t)((double)tone_frames * 1e9 / rate) + 100000000;
    const int wait_ms = (int)(period_ms / 2) > 0 ? (int)(period_ms / 2) : 1;
    for (;;) {
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        int fired = 0;
        if (!XPending(d))
            poll(&p, 1, wait_ms);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == KeyPress)
                fired = 1;
        }
        if (fired) {
            last_w = now_ns();
            snd_pcm_sframes_t w = snd_pcm_writei(pcm, tone, (snd_pcm_uframes_t)tone_frames);
            if (w < 0) {
                snd_pcm_recover(pcm, (int)w, 1);
                snd_pcm_start(pcm);
                w = 0;
            }
            tone_at = w;
            continue;
        }
        /* The rest of the tone; once it has played, prepared again for the next. */
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
        if (tone_at >= 0 && tone_at < tone_frames && avail > 0) {
            snd_pcm_sframes_t w = snd_pcm_writei(pcm, tone + tone_at * ch,
                                                 (snd_pcm_uframes_t)(tone_frames - tone_at < avail ? tone_frames - tone_at : avail));
            if (w > 0)
                tone_at += w;
        } else if (tone_at >= tone_frames && now_ns() - last_w > played_ns) {
            snd_pcm_drop(pcm);
            snd_pcm_prepare(pcm);
            tone_at = -1;
        }
    }
}
