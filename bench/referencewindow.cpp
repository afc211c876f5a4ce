// The reference for the keypad's own cost: a Qt 6 window titled "Reference"
// with the keypad's controls, made straight from its stored layout
// (app/layout.cpp) with plain Qt widgets in its font, that first opens ALSA's
// default PCM as the keypad does at start and then shows the window.

#include "app/layout.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <alsa/asoundlib.h>

#include <map>
#include <string_view>

namespace {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QWidget* make(const TLayoutItem& item, QWidget* parent)
{
    switch (item.kind) {
    case TControlKind::Edit: return new QLineEdit(parent);
    case TControlKind::Button: return new QPushButton(text(item.caption), parent);
    case TControlKind::GroupBox: return new QGroupBox(text(item.caption), parent);
    case TControlKind::Label: return new QLabel(text(item.caption), parent);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return 1;
    QApplication app(argc, argv);
    QDialog window;
    window.setWindowTitle(QStringLiteral("Reference"));
    window.setFixedSize(kForm1Layout.clientWidth, kForm1Layout.clientHeight);
    QFont font(text(kForm1Layout.font.name));
    font.setPixelSize(-kForm1Layout.font.height);
    window.setFont(font);
    // A parent comes before its children in the table.
    std::map<std::string_view, QWidget*> made{{std::string_view{}, &window}};
    for (const TLayoutItem& item : kForm1Controls) {
        QWidget* control = make(item, made.at(item.parent));
        const TRect& r = item.rect;
        control->setGeometry(r.left, r.top, r.width, r.height);
        made[item.name] = control;
    }
    window.show();
    const int code = QApplication::exec();
    snd_pcm_close(pcm);
    return code;
}
