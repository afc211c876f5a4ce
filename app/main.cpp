#include "app/main.h"

#include "app/application.h"
#include "app/tonewait.h"
#include "tones/keytable.h"

#include <QFile>
#include <QPushButton>

TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    Form1 = this;
    LoadLayout();
    toneWait_ = new TToneWait(this);
    MediaPlayer1->SetWaitHook(toneWait_);
    BindEvents();
    MediaPlayer1->Loaded();
    Application->Dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::BindEvents()
{
    const auto bind = [this](QPushButton* button, TClickHandler handler) {
        connect(button, &QPushButton::clicked, this,
                [this, button, handler] { Application->Dispatch([&] { (this->*handler)(button); }); });
    };
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (!kKeys[i].button.empty())
            bind(findChild<QPushButton*>(QString::fromLatin1(kKeys[i].button.data(), qsizetype(kKeys[i].button.size()))), kKeyHandlers[i]);
    bind(Button10, &TForm1::Button10Click);
    bind(Button11, &TForm1::Button11Click);
}

void TForm1::Button1Click(QObject*) { DoBeep(QStringLiteral("1")); }
void TForm1::Button2Click(QObject*) { DoBeep(QStringLiteral("2")); }
void TForm1::Button3Click(QObject*) { DoBeep(QStringLiteral("3")); }
void TForm1::Button4Click(QObject*) { DoBeep(QStringLiteral("4")); }
void TForm1::Button5Click(QObject*) { DoBeep(QStringLiteral("5")); }
void TForm1::Button6Click(QObject*) { DoBeep(QStringLiteral("6")); }
void TForm1::Button7Click(QObject*) { DoBeep(QStringLiteral("7")); }
void TForm1::Button8Click(QObject*) { DoBeep(QStringLiteral("8")); }
void TForm1::Button9Click(QObject*) { DoBeep(QStringLiteral("9")); }
void TForm1::ButtonAstClick(QObject*) { DoBeep(QStringLiteral("Ast")); }
void TForm1::Button0Click(QObject*) { DoBeep(QStringLiteral("0")); }
void TForm1::ButtonPoundClick(QObject*) { DoBeep(QStringLiteral("#")); }
void TForm1::ButtonAClick(QObject*) { DoBeep(QStringLiteral("A")); }
void TForm1::ButtonBClick(QObject*) { DoBeep(QStringLiteral("B")); }
void TForm1::ButtonCClick(QObject*) { DoBeep(QStringLiteral("C")); }
void TForm1::ButtonDClick(QObject*) { DoBeep(QStringLiteral("D")); }

// Plays the key's tone file from the working directory to its end.
void TForm1::DoBeep(const QString& stem)
{
    MediaPlayer1->FileName = QFile::encodeName(stem + QLatin1String(kToneSuffix.data(), qsizetype(kToneSuffix.size()))).toStdString();
    MediaPlayer1->Open();
    // After the open, which would otherwise consume it.
    MediaPlayer1->Wait = true;
    MediaPlayer1->Play();
}

void TForm1::Button11Click(QObject*)
{
    close();
}

void TForm1::FormCreate(QObject*)
{
    Form1->setWindowTitle(Application->Title());
}
