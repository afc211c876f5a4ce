#pragma once

// The keypad window. Its controls are built from the stored layout (layout.cpp),
// each button bound to one handler through the application's error edge. A
// key's handler calls DoBeep with the key's tone stem, and DoBeep plays that
// file with MediaPlayer1 to its end; Button10Click (dialing/) runs the key
// handlers for the text of ToDial. Errors are not caught here: they leave the
// handler and reach the error box.

#include "app/layout.h"
#include "tones/mediaplayer.h"
#include "ui/controls.h"
#include "ui/form.h"

#include <array>
#include <memory>
#include <span>
#include <string>

class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    std::unique_ptr<TMediaPlayer> MediaPlayer1;
    TEdit* ToDial = nullptr;
    TButton* Button10 = nullptr;
    TButton* Button11 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TButton* Button5 = nullptr;
    TButton* Button6 = nullptr;
    TButton* Button7 = nullptr;
    TButton* Button8 = nullptr;
    TButton* Button9 = nullptr;
    TButton* Button0 = nullptr;
    TButton* ButtonAst = nullptr;
    TButton* ButtonPound = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;
    TLabel* Label10 = nullptr;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);
    void Button8Click(TObject* Sender);
    void Button9Click(TObject* Sender);
    void ButtonAstClick(TObject* Sender);
    void Button0Click(TObject* Sender);
    void ButtonPoundClick(TObject* Sender);
    void ButtonAClick(TObject* Sender);
    void ButtonBClick(TObject* Sender);
    void ButtonCClick(TObject* Sender);
    void ButtonDClick(TObject* Sender);
    void Button10Click(TObject* Sender);
    void DoBeep(const std::string& stem);
    void Hack(int position, std::string& out);
    void Button11Click(TObject* Sender);
    void FormCreate(TObject* Sender);

private:
    void LoadLayout();
    void BindEvents();
};

using TClickHandler = void (TForm1::*)(TObject*);

// The key handlers in key-table order (kKeys).
inline constexpr std::array<TClickHandler, 16> kKeyHandlers{
    &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click,   &TForm1::Button4Click,
    &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click,   &TForm1::Button8Click,
    &TForm1::Button9Click, &TForm1::Button0Click, &TForm1::ButtonAstClick, &TForm1::ButtonPoundClick,
    &TForm1::ButtonAClick, &TForm1::ButtonBClick, &TForm1::ButtonCClick,   &TForm1::ButtonDClick,
};

extern TForm1* Form1;
