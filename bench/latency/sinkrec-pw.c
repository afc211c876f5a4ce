/* The sink's clock, native PipeWire: a pw_stream that captures the null
 * sink's output (stream.capture.sink) and stamps each sample with the
 * CLOCK_MONOTONIC time the sink took it, from pw_stream_get_time_n in the
 * realtime process callback. PipeWire 0.3.65 reports delay 0 for a sink's
 * monitor, but the monitor data a capture gets in cycle k+1 is what the sink
 * (the driver) consumed at the end of cycle k: the sample at graph position
 * k_s (ticks) was taken by the sink at now - (delay + C*quantum + ticks - k_s)/rate,
 * C = --monitor-cycles (default 1). Calibrated with a native player: its
 * buffer of cycle k (promised for that cycle's time) is found at that time
 * to 0.01 ms with C = 1, one quantum late with C = 0.
 * Per tone onset it prints
 *   onset n=N idx=SAMPLE t_render=NS t_raw=NS t_read=NS spread=NS now=NS delay=FRAMES quantum=FRAMES late=N
 * with t_render from the median of (now - (delay + ticks)/rate) over the last
 * WINDOW cycles (constant while the graph's clock runs steadily; a cycle the
 * recorder misses does not move it), t_raw from this cycle alone, t_read the
 * callback's own clock.
 *   sinkrec-pw [--target NODE] [--rate R] [--latency FRAMES] [--threshold T] [--quiet-ms Q] [--window N] [--monitor-cycles C]
 * Defaults: nullsink, 48000, 256, 0.03, 30 ms, 256. Prints "ready rate=R" first.
 */
#include "lat.h"

#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/param/audio/format-utils.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned rate = 48000;
static double threshold = 0.03, quiet_ms = 30;
static int monitor_cycles = 1;
static int window = 256;
static struct pw_main_loop *loop;
static struct pw_stream *stream;

/* Filled in the realtime thread, printed by the main loop. */
struct onset { int64_t idx, t_render, t_raw, t_read, spread, now, delay, quantum; };
#define RING 64
static struct onset ring[RING];
static atomic_int head, tail, ready_flag;
static int64_t idx, quiet_run;
static int64_t offs[4096];
static int noffs, offs_at;
static int64_t late; /* buffers found waiting behind another: the callback ran late */

static int cmp64(const void *a, const void *b)
{
    const int64_t x = *(const int64_t *)a, y = *(const int64_t *)b;
    return x < y ? -1 : x > y;
}

/* One buffer: cycle_tick is the graph position of its first sample. */
static void take(const float *x, int64_t n, int64_t cycle_tick, const struct pw_time *t, int64_t t_read)
{
    const double ns_per_tick = t->rate.denom ? 1e9 * t->rate.num / t->rate.denom : 1e9 / rate;
    /* Sample k of the graph plays at origin + k/rate: the sink took this
     * buffer in the cycle before this one (monitor_cycles quanta back; the
     * driver consumes its input at the end of a cycle and a follower reading
     * its monitor gets that in the next), less the graph's delay. */
    const int64_t origin = t->now - (int64_t)((double)(t->delay + monitor_cycles * n) * ns_per_tick) -
                           (int64_t)((double)t->ticks * ns_per_tick);
    offs[offs_at] = origin;
    offs_at = (offs_at + 1) % window;
    if (noffs < window)
        noffs++;
    atomic_store(&ready_flag, 1);
    const int64_t quiet = (int64_t)(quiet_ms * rate / 1000.0);
    for (int64_t i = 0; x && i < n; i++) {
        const float v = x[i] < 0 ? -x[i] : x[i];
        if (v <= threshold) {
            quiet_run++;
            continue;
        }
        if (quiet_run >= quiet) {
            int64_t tmp[4096];
            memcpy(tmp, offs, (size_t)noffs * sizeof *tmp);
            qsort(tmp, (size_t)noffs, sizeof *tmp, cmp64);
            const int h = atomic_load(&head);
            if ((h + 1) % RING != atomic_load(&tail)) {
                const int64_t tick = cycle_tick + i;
                ring[h] = (struct onset){idx + i, tmp[noffs / 2] + (int64_t)((double)tick * ns_per_tick),
                                         origin + (int64_t)((double)tick * ns_per_tick), t_read,
                                         tmp[noffs - 1] - tmp[0], t->now, t->delay, n};
                atomic_store(&head, (h + 1) % RING);
            }
        }
        quiet_run = 0;
    }
    idx += n;
}

static void on_process(void *data)
{
    (void)data;
    struct pw_time t;
    pw_stream_get_time_n(stream, &t, sizeof t);
    const int64_t t_read = now_ns();
    if (!t.now)
        return;
    /* Every buffer waiting; the last is this cycle's, each before it a quantum older. */
    struct pw_buffer *bufs[16];
    int nb = 0;
    while (nb < 16 && (bufs[nb] = pw_stream_dequeue_buffer(stream)))
        nb++;
    int64_t back = 0; /* samples from buffer j's first to this cycle's first */
    int64_t sizes[16];
    for (int j = 0; j < nb; j++) {
        struct spa_data *d = &bufs[j]->buffer->datas[0];
        sizes[j] = SPA_MIN(d->chunk->size, d->maxsize - SPA_MIN(d->chunk->offset, d->maxsize)) / sizeof(float);
        if (j + 1 < nb)
            back += sizes[j];
    }
    for (int j = 0; j < nb; j++) {
        struct spa_data *d = &bufs[j]->buffer->datas[0];
        const uint32_t off = SPA_MIN(d->chunk->offset, d->maxsize);
        take(d->data ? SPA_PTROFF(d->data, off, const float) : NULL, sizes[j], (int64_t)t.ticks - back, &t, t_read);
        back -= sizes[j];
        pw_stream_queue_buffer(stream, bufs[j]);
    }
    if (nb > 1)
        late += nb - 1;
}

static void on_timer(void *data, uint64_t expirations)
{
    (void)data; (void)expirations;
    static int said, count;
    if (!said && atomic_load(&ready_flag)) {
        printf("ready rate=%u\n", rate);
        said = 1;
    }
    while (atomic_load(&tail) != atomic_load(&head)) {
        const struct onset *o = &ring[atomic_load(&tail)];
        printf("onset n=%d idx=%lld t_render=%lld t_raw=%lld t_read=%lld spread=%lld now=%lld delay=%lld quantum=%lld late=%lld\n",
               ++count, (long long)o->idx, (long long)o->t_render, (long long)o->t_raw, (long long)o->t_read,
               (long long)o->spread, (long long)o->now, (long long)o->delay, (long long)o->quantum,
               (long long)late);
        atomic_store(&tail, (atomic_load(&tail) + 1) % RING);
    }
    fflush(stdout);
}

static void on_quit(void *data, int sig)
{
    (void)data; (void)sig;
    pw_main_loop_quit(loop);
}

static const struct pw_stream_events events = {PW_VERSION_STREAM_EVENTS, .process = on_process};

int main(int argc, char **argv)
{
    const char *target = "nullsink";
    int latency = 256;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--target")) target = argv[i + 1];
        else if (!strcmp(argv[i], "--rate")) rate = (unsigned)atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--latency")) latency = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--threshold")) threshold = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--quiet-ms")) quiet_ms = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--window")) window = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--monitor-cycles")) monitor_cycles = atoi(argv[i + 1]);
        else { fprintf(stderr, "sinkrec-pw: unknown %s\n", argv[i]); return 2; }
    }
    if (window < 1 || window > 4096)
        window = 256;
    pw_init(&argc, &argv);
    loop = pw_main_loop_new(NULL);
    pw_loop_add_signal(pw_main_loop_get_loop(loop), SIGINT, on_quit, NULL);
    pw_loop_add_signal(pw_main_loop_get_loop(loop), SIGTERM, on_quit, NULL);
    char lat[64];
    snprintf(lat, sizeof lat, "%d/%u", latency, rate);
    struct pw_properties *props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                    PW_KEY_MEDIA_ROLE, "Music", PW_KEY_STREAM_CAPTURE_SINK, "true",
                                                    PW_KEY_TARGET_OBJECT, target, PW_KEY_NODE_LATENCY, lat, NULL);
    stream = pw_stream_new_simple(pw_main_loop_get_loop(loop), "sinkrec", props, &events, NULL);
    uint8_t buf[1024];
    struct spa_pod_builder pb = SPA_POD_BUILDER_INIT(buf, sizeof buf);
    struct spa_audio_info_raw info = {.format = SPA_AUDIO_FORMAT_F32, .channels = 1, .rate = rate};
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const struct spa_pod *params[1] = {spa_format_audio_raw_build(&pb, SPA_PARAM_EnumFormat, &info)};
    if (pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS,
                          params, 1) < 0) {
        fprintf(stderr, "sinkrec-pw: connect failed\n");
        return 1;
    }
    struct spa_source *timer = pw_loop_add_timer(pw_main_loop_get_loop(loop), on_timer, NULL);
    struct timespec every = {0, 20000000};
    pw_loop_update_timer(pw_main_loop_get_loop(loop), timer, &every, &every, false);
    pw_main_loop_run(loop);
    pw_stream_destroy(stream);
    pw_main_loop_destroy(loop);
    pw_deinit();
    return 0;
}
