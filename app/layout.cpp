// The window's stored layout: every control with its parent, position and
// size in pixels, caption, and name; creation order is tab order.

#include "app/main.h"

#include "app/edit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

enum class Parent { Form, GroupBox };

struct Rect {
    int left, top, width, height;
};

struct ButtonDef {
    QPushButton* TForm1::*field;
    const char* name;
    Parent parent;
    Rect rect;
    const char* caption;
    const char* accessibleName;
};

struct LabelDef {
    QLabel* TForm1::*field;
    const char* name;
    Rect rect;
    const char* caption;
};

constexpr Rect kClientArea{0, 0, 115, 218};
constexpr Rect kToDial{5, 164, 105, 21};
constexpr Rect kGroupBox1{5, 1, 105, 159};

constexpr ButtonDef kButtons[] = {
    {&TForm1::Button10, "Button10", Parent::Form, {5, 190, 50, 25}, "Dial", "Dial"},
    {&TForm1::Button11, "Button11", Parent::Form, {61, 190, 50, 25}, "&Exit", "Exit"},
    {&TForm1::Button1, "Button1", Parent::GroupBox, {11, 23, 20, 20}, "1", "one"},
    {&TForm1::Button2, "Button2", Parent::GroupBox, {41, 23, 20, 20}, "2", "two"},
    {&TForm1::Button3, "Button3", Parent::GroupBox, {71, 23, 20, 20}, "3", "three"},
    {&TForm1::Button4, "Button4", Parent::GroupBox, {11, 59, 20, 20}, "4", "four"},
    {&TForm1::Button5, "Button5", Parent::GroupBox, {41, 59, 20, 20}, "5", "five"},
    {&TForm1::Button6, "Button6", Parent::GroupBox, {71, 59, 20, 20}, "6", "six"},
    {&TForm1::Button7, "Button7", Parent::GroupBox, {11, 95, 20, 20}, "7", "seven"},
    {&TForm1::Button8, "Button8", Parent::GroupBox, {41, 95, 20, 20}, "8", "eight"},
    {&TForm1::Button9, "Button9", Parent::GroupBox, {71, 95, 20, 20}, "9", "nine"},
    {&TForm1::ButtonAst, "ButtonAst", Parent::GroupBox, {11, 131, 20, 20}, "*", "star"},
    {&TForm1::Button0, "Button0", Parent::GroupBox, {40, 131, 20, 20}, "0", "zero"},
    {&TForm1::ButtonPound, "ButtonPound", Parent::GroupBox, {71, 131, 20, 20}, "#", "pound"},
};

constexpr LabelDef kLabels[] = {
    {&TForm1::Label2, "Label2", {41, 9, 21, 13}, "ABC"},   {&TForm1::Label3, "Label3", {71, 9, 21, 13}, "DEF"},
    {&TForm1::Label4, "Label4", {11, 45, 19, 13}, "GHI"},  {&TForm1::Label5, "Label5", {41, 45, 18, 13}, "JKL"},
    {&TForm1::Label6, "Label6", {69, 45, 25, 13}, "MNO"},  {&TForm1::Label7, "Label7", {5, 81, 30, 13}, "PQRS"},
    {&TForm1::Label8, "Label8", {40, 81, 22, 13}, "TUV"},  {&TForm1::Label9, "Label9", {65, 81, 32, 13}, "WXYZ"},
    {&TForm1::Label10, "Label10", {39, 117, 23, 13}, "OPR"},
};

void place(QWidget* w, const char* name, const Rect& r)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(r.left, r.top, r.width, r.height);
}

// The layout's font where it exists, else a sans-serif of like metrics.
QFont storedFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

} // namespace

void TForm1::LoadLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(storedFont());
    resize(kClientArea.width, kClientArea.height);

    MediaPlayer1 = std::make_unique<TMediaPlayer>();
    MediaPlayer1->DeviceType = TMPDeviceTypes::dtWaveAudio;
    MediaPlayer1->AutoOpen = true;

    ToDial = new TEdit(this);
    place(ToDial, "ToDial", kToDial);
    ToDial->setAccessibleName(QStringLiteral("Dial string"));

    const auto makeButtons = [this](Parent parent, QWidget* parentWidget) {
        for (const ButtonDef& def : kButtons) {
            if (def.parent != parent)
                continue;
            auto* button = new QPushButton(QString::fromLatin1(def.caption), parentWidget);
            place(button, def.name, def.rect);
            button->setAccessibleName(QString::fromLatin1(def.accessibleName));
            if (parent == Parent::GroupBox)
                button->setFont(storedFont()); // the keys carry their own font
            this->*def.field = button;
        }
    };
    makeButtons(Parent::Form, this);
    Button10->setDefault(true);

    GroupBox1 = new QGroupBox(this);
    place(GroupBox1, "GroupBox1", kGroupBox1);
    GroupBox1->setFocusPolicy(Qt::ClickFocus); // reached by the arrows, passed over by Tab
    GroupBox1->setAccessibleName(QStringLiteral("Keypad"));
    makeButtons(Parent::GroupBox, GroupBox1);

    for (const LabelDef& def : kLabels) {
        auto* label = new QLabel(QString::fromLatin1(def.caption), GroupBox1);
        place(label, def.name, def.rect);
        // Sized to its text, as the stored widths were, so no caption is cut.
        label->resize(std::max(def.rect.width, label->sizeHint().width()), def.rect.height);
        this->*def.field = label;
    }
    FinishLoading();
}
