// The reference for the keypad's own cost: a Qt 6 window with the same
// controls as the keypad (an edit, fourteen buttons, a group box, nine labels)
// that also opens ALSA's default PCM, as the keypad does at start.

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <alsa/asoundlib.h>

int main(int argc, char** argv)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return 1;
    QApplication app(argc, argv);
    QDialog window;
    window.setWindowTitle(QStringLiteral("Reference"));
    window.setFixedSize(115, 218);
    (new QLineEdit(&window))->setGeometry(5, 164, 105, 21);
    (new QPushButton(QStringLiteral("Dial"), &window))->setGeometry(5, 190, 50, 25);
    (new QPushButton(QStringLiteral("&Exit"), &window))->setGeometry(61, 190, 50, 25);
    auto* box = new QGroupBox(&window);
    box->setGeometry(5, 1, 105, 159);
    static const char* const keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i)
        (new QPushButton(QString::fromLatin1(keys[i]), box))->setGeometry(11 + 30 * (i % 3), 23 + 36 * (i / 3), 20, 20);
    static const char* const letters[] = {"ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ", "OPR"};
    for (int i = 0; i < 9; ++i)
        (new QLabel(QString::fromLatin1(letters[i]), box))->move(11 + 30 * ((i + 1) % 3), 9 + 36 * ((i + 1) / 3));
    window.show();
    const int code = QApplication::exec();
    snd_pcm_close(pcm);
    return code;
}
