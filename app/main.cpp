/*
 * Builds the keypad window from its stored layout and turns button clicks into tone files played
 * by one media player. The constructor runs in a fixed order: the layout fills the control
 * pointers and creates the player, BindEvents then attaches the handlers through those pointers,
 * and the Loaded calls come last. After that a click goes through the bound lambda to a key
 * handler, and from there to DoBeep with the key's file stem.
 */
#include "app/main.h"

#include "tones/keytable.h"
#include "ui/application.h"

TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    // Set first, because FormCreate reaches the window through this global and not through this.
    Form1 = this;
    LoadLayout();
    MediaPlayer1->SetWaitHook(&Application->ToneWait());
    BindEvents();
    MediaPlayer1->Loaded();
    Loaded();
}

TForm1::~TForm1()
{
    // Cleared only if it still points here, so destroying an older window leaves a newer one's
    // pointer alone.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::BindEvents()
{
    const auto bind = [this](TButton* button, TClickHandler handler) {
        button->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    };
    // Keys and handlers are paired by index, so kKeys and kKeyHandlers must keep the same order. A
    // key with an empty button name gets no binding; its handler can still be called directly.
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (!kKeys[i].button.empty())
            bind(Find<TButton>(kKeys[i].button), kKeyHandlers[i]);
    bind(Button10, &TForm1::Button10Click);
    bind(Button11, &TForm1::Button11Click);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TForm1::Button1Click(TObject*) { DoBeep("1"); }
void TForm1::Button2Click(TObject*) { DoBeep("2"); }
void TForm1::Button3Click(TObject*) { DoBeep("3"); }
void TForm1::Button4Click(TObject*) { DoBeep("4"); }
void TForm1::Button5Click(TObject*) { DoBeep("5"); }
void TForm1::Button6Click(TObject*) { DoBeep("6"); }
void TForm1::Button7Click(TObject*) { DoBeep("7"); }
void TForm1::Button8Click(TObject*) { DoBeep("8"); }
void TForm1::Button9Click(TObject*) { DoBeep("9"); }
// The stem is the word "Ast", not the key's character; the pound key does use its character, "#".
void TForm1::ButtonAstClick(TObject*) { DoBeep("Ast"); }
void TForm1::Button0Click(TObject*) { DoBeep("0"); }
void TForm1::ButtonPoundClick(TObject*) { DoBeep("#"); }
void TForm1::ButtonAClick(TObject*) { DoBeep("A"); }
void TForm1::ButtonBClick(TObject*) { DoBeep("B"); }
void TForm1::ButtonCClick(TObject*) { DoBeep("C"); }
void TForm1::ButtonDClick(TObject*) { DoBeep("D"); }

// Plays the key's tone file from the working directory to its end.
void TForm1::DoBeep(const std::string& stem)
{
    // The stem and suffix form a relative name: "7" opens 7.WAV.
    MediaPlayer1->FileName = stem + std::string(kToneSuffix);
    MediaPlayer1->Open();
    // After the open, which would otherwise consume it.
    MediaPlayer1->Wait = true;
    MediaPlayer1->Play();
}

void TForm1::Button11Click(TObject*)
{
    Close();
}

void TForm1::FormCreate(TObject*)
{
    Form1->SetCaption(Application->Title());
}

void TForm1::LoadLayout()
{
    // Has to precede the lookups, which find the controls by the names in the table.
    Load(kForm1Layout, kForm1Controls);
    ToDial = Find<TEdit>("ToDial");
    Button10 = Find<TButton>("Button10");
    Button11 = Find<TButton>("Button11");
    GroupBox1 = Find<TGroupBox>("GroupBox1");
    Button1 = Find<TButton>("Button1");
    Button2 = Find<TButton>("Button2");
    Button3 = Find<TButton>("Button3");
    Button4 = Find<TButton>("Button4");
    Button5 = Find<TButton>("Button5");
    Button6 = Find<TButton>("Button6");
    Button7 = Find<TButton>("Button7");
    Button8 = Find<TButton>("Button8");
    Button9 = Find<TButton>("Button9");
    Button0 = Find<TButton>("Button0");
    ButtonAst = Find<TButton>("ButtonAst");
    ButtonPound = Find<TButton>("ButtonPound");
    Label2 = Find<TLabel>("Label2");
    Label3 = Find<TLabel>("Label3");
    Label4 = Find<TLabel>("Label4");
    Label5 = Find<TLabel>("Label5");
    Label6 = Find<TLabel>("Label6");
    Label7 = Find<TLabel>("Label7");
    Label8 = Find<TLabel>("Label8");
    Label9 = Find<TLabel>("Label9");
    Label10 = Find<TLabel>("Label10");

    // The player has no row in the layout table, so it is created and configured here, before the
    // constructor uses it.
    MediaPlayer1 = std::make_unique<TMediaPlayer>();
    MediaPlayer1->DeviceType = TMPDeviceTypes::dtWaveAudio;
    MediaPlayer1->AutoOpen = true;
}
