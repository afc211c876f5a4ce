/* The sink's clock, through the pulse API (PulseAudio, or PipeWire's
 * pipewire-pulse): records the null sink's monitor and stamps every sample
 * with the CLOCK_MONOTONIC time the sink played it, from the server's own
 * timing: for each fragment read at t_read, t_render(first) = t_read - record
 * latency (pa_stream_get_latency, interpolated; for a monitor it counts from
 * the sink's play-out). Per tone onset (a sample above THRESHOLD after
 * QUIET ms below it) it prints
 *   onset n=N idx=SAMPLE t_render=NS t_raw=NS t_read=NS spread=NS lat=NS
 * t_render: from the median of (t_render(first) - idx/rate) over the last
 * WINDOW fragments, which the server's clock keeps constant; t_raw: from this
 * fragment's latency alone; spread: max - min of that offset over the window;
 * t_read: when this fragment was read (the onset was mixed before it).
 *   sinkrec-pa [--device SRC] [--frag-ms F] [--update-ms U] [--threshold T]
 *              [--quiet-ms Q] [--window N]
 * Defaults: nullsink.monitor, 4 ms, 50 ms (a timing update asked that often;
 * 0: only libpulse's own), 0.03, 30 ms, 256. Prints "ready rate=R" first.
 */
#include "lat.h"

#include <pulse/pulseaudio.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char *device = "nullsink.monitor";
static double frag_ms = 4, update_ms = 50, threshold = 0.03, quiet_ms = 30;
static int window = 256;
static pa_stream *st;
static unsigned rate;
static int64_t idx;            /* samples read so far */
static int64_t quiet_run;
static int onsets, readied;
static int64_t *offs;          /* ring of fragment offsets, ns */
static int noffs, offs_at;
static volatile sig_atomic_t stop;

static void on_signal(int s) { (void)s; stop = 1; }

static int cmp64(const void *a, const void *b)
{
    const int64_t x = *(const int64_t *)a, y = *(const int64_t *)b;
    return x < y ? -1 : x > y;
}

static void window_stats(int64_t *median, int64_t *spread)
{
    int64_t tmp[4096];
    const int n = noffs < 4096 ? noffs : 4096;
    memcpy(tmp, offs, (size_t)n * sizeof *tmp);
    qsort(tmp, (size_t)n, sizeof *tmp, cmp64);
    *median = tmp[n / 2];
    *spread = tmp[n - 1] - tmp[0];
}

static void on_read(pa_stream *s, size_t nbytes, void *u)
{
    (void)nbytes; (void)u;
    const int64_t quiet = (int64_t)(quiet_ms * rate / 1000.0);
    for (;;) {
        const void *data;
        size_t len;
        if (pa_stream_peek(s, &data, &len) < 0 || len == 0)
            return;
        const int64_t t_read = now_ns();
        const int64_t n = (int64_t)(len / sizeof(float));
        if (!data) { /* a hole */
            idx += n;
            quiet_run = 0;
            pa_stream_drop(s);
            continue;
        }
        pa_usec_t lat = 0;
        int neg = 0;
        int have = pa_stream_get_latency(s, &lat, &neg) == 0;
        const int64_t lat_ns = (neg ? -1 : 1) * (int64_t)lat * 1000;
        const int64_t t_first = t_read - lat_ns;
        if (have) {
            offs[offs_at] = t_first - (int64_t)((double)idx * 1e9 / rate);
            offs_at = (offs_at + 1) % window;
            if (noffs < window)
                noffs++;
        }
        if (!readied && have) {
            printf("ready rate=%u\n", rate);
            fflush(stdout);
            readied = 1;
        }
        const float *x = data;
        for (int64_t i = 0; i < n; i++) {
            const float v = x[i] < 0 ? -x[i] : x[i];
            if (v <= threshold) {
                quiet_run++;
                continue;
            }
            if (quiet_run >= quiet && noffs > 0) {
                int64_t med, spread;
                window_stats(&med, &spread);
                const int64_t at = idx + i;
                printf("onset n=%d idx=%lld t_render=%lld t_raw=%lld t_read=%lld spread=%lld lat=%lld\n", ++onsets,
                       (long long)at, (long long)(med + (int64_t)((double)at * 1e9 / rate)),
                       (long long)(have ? t_first + (int64_t)((double)i * 1e9 / rate) : 0), (long long)t_read,
                       (long long)spread, (long long)lat_ns);
                fflush(stdout);
            }
            quiet_run = 0;
        }
        idx += n;
        pa_stream_drop(s);
    }
}

static void on_timer(pa_mainloop_api *a, pa_time_event *e, const struct timeval *tv, void *u)
{
    (void)tv; (void)u;
    if (st && pa_stream_get_state(st) == PA_STREAM_READY) {
        pa_operation *o = pa_stream_update_timing_info(st, NULL, NULL);
        if (o)
            pa_operation_unref(o);
    }
    struct timeval next;
    pa_gettimeofday(&next);
    pa_timeval_add(&next, (pa_usec_t)(update_ms * 1000));
    a->time_restart(e, &next);
}

static void on_source(pa_context *c, const pa_source_info *i, int eol, void *u)
{
    (void)u;
    if (eol || !i)
        return;
    rate = i->sample_spec.rate;
    pa_sample_spec ss = {PA_SAMPLE_FLOAT32LE, rate, 1};
    st = pa_stream_new(c, "sinkrec", &ss, NULL);
    pa_buffer_attr ba;
    memset(&ba, 0xff, sizeof ba);
    ba.fragsize = (uint32_t)pa_usec_to_bytes((pa_usec_t)(frag_ms * 1000), &ss);
    pa_stream_set_read_callback(st, on_read, NULL);
    if (pa_stream_connect_record(st, device, &ba,
                                 PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                     PA_STREAM_ADJUST_LATENCY) < 0) {
        fprintf(stderr, "sinkrec-pa: %s\n", pa_strerror(pa_context_errno(c)));
        exit(1);
    }
}

static void on_context(pa_context *c, void *u)
{
    (void)u;
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
        pa_operation *o = pa_context_get_source_info_by_name(c, device, on_source, NULL);
        if (o)
            pa_operation_unref(o);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        fprintf(stderr, "sinkrec-pa: %s\n", pa_strerror(pa_context_errno(c)));
        exit(1);
    default:
        break;
    }
}

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--device")) device = argv[i + 1];
        else if (!strcmp(argv[i], "--frag-ms")) frag_ms = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--update-ms")) update_ms = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--threshold")) threshold = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--quiet-ms")) quiet_ms = atof(argv[i + 1]);
        else if (!strcmp(argv[i], "--window")) window = atoi(argv[i + 1]);
        else { fprintf(stderr, "sinkrec-pa: unknown %s\n", argv[i]); return 2; }
    }
    if (window < 1 || window > 4096)
        window = 256;
    offs = calloc((size_t)window, sizeof *offs);
    struct sigaction sa = {0};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    pa_mainloop *m = pa_mainloop_new();
    pa_mainloop_api *api = pa_mainloop_get_api(m);
    pa_context *c = pa_context_new(api, "sinkrec");
    pa_context_set_state_callback(c, on_context, NULL);
    if (pa_context_connect(c, NULL, PA_CONTEXT_NOFLAGS, NULL) < 0) {
        fprintf(stderr, "sinkrec-pa: connect: %s\n", pa_strerror(pa_context_errno(c)));
        return 1;
    }
    if (update_ms > 0) {
        struct timeval tv;
        pa_gettimeofday(&tv);
        api->time_new(api, &tv, on_timer, NULL);
    }
    while (!stop)
        if (pa_mainloop_iterate(m, 1, NULL) < 0)
            break;
    return 0;
}
