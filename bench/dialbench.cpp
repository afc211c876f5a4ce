// Times dials of long strings in the real window class: N characters holding
// no key, and N characters with K keys spread through them. Prints
// "N K MS_BEYOND_TONES" per run; run it in a folder of tone files.
//   dialbench TONE_MS N... (K is 0, then 20, for each N)

#include "app/main.h"
#include "ui/application.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: dialbench TONE_MS N...\n");
        return 2;
    }
    TApplication application(argc, argv);
    Application->SetTitle("Pelorin");
    Application->CreateForm(Form1);
    const double toneMs = std::atof(argv[1]);
    for (int a = 2; a < argc; ++a) {
        const qsizetype n = std::atol(argv[a]);
        for (const int keys : {0, 20}) {
            std::string text(static_cast<std::size_t>(n), 'x');
            for (int k = 0; k < keys; ++k)
                text[static_cast<std::size_t>(n * k / keys)] = '5';
            Form1->ToDial->SetText(text);
            QElapsedTimer clock;
            clock.start();
            Form1->Button10Click(Form1);
            const double ms = double(clock.nsecsElapsed()) / 1e6 - keys * toneMs;
            std::printf("%lld %d %.1f\n", static_cast<long long>(n), keys, ms);
            std::fflush(stdout);
        }
    }
    return 0;
}
