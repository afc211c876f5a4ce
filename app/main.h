#pragma once

// The keypad window. Its controls are built from the stored layout (layout.cpp),
// each bound to one handler through the application's error edge. A key's
// handler calls DoBeep with the key's tone stem, and DoBeep plays that file
// with MediaPlayer1 to its end; Button10Click (dialing/) runs the key handlers
// for the text of ToDial. Errors are not caught here: they leave the handler
// and reach the error box.

#include "app/form.h"
#include "tones/mediaplayer.h"

#include <QString>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class TEdit;
class TToneWait;

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    std::unique_ptr<TMediaPlayer> MediaPlayer1;
    TEdit* ToDial = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    QPushButton* Button0 = nullptr;
    QPushButton* ButtonAst = nullptr;
    QPushButton* ButtonPound = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;

    void Button1Click(QObject* sender);
    void Button2Click(QObject* sender);
    void Button3Click(QObject* sender);
    void Button4Click(QObject* sender);
    void Button5Click(QObject* sender);
    void Button6Click(QObject* sender);
    void Button7Click(QObject* sender);
    void Button8Click(QObject* sender);
    void Button9Click(QObject* sender);
    void ButtonAstClick(QObject* sender);
    void Button0Click(QObject* sender);
    void ButtonPoundClick(QObject* sender);
    void ButtonAClick(QObject* sender);
    void ButtonBClick(QObject* sender);
    void ButtonCClick(QObject* sender);
    void ButtonDClick(QObject* sender);
    void Button10Click(QObject* sender);
    void DoBeep(const QString& stem);
    void Hack(int position, QString& out);
    void Button11Click(QObject* sender);
    void FormCreate(QObject* sender);

private:
    void LoadLayout();
    void BindEvents();

    TToneWait* toneWait_ = nullptr;
};

using TClickHandler = void (TForm1::*)(QObject*);

// The key handlers in key-table order (kKeys).
inline constexpr std::array<TClickHandler, 16> kKeyHandlers{
    &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click,   &TForm1::Button4Click,
    &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click,   &TForm1::Button8Click,
    &TForm1::Button9Click, &TForm1::Button0Click, &TForm1::ButtonAstClick, &TForm1::ButtonPoundClick,
    &TForm1::ButtonAClick, &TForm1::ButtonBClick, &TForm1::ButtonCClick,   &TForm1::ButtonDClick,
};

extern TForm1* Form1;
