// The keypad window's rules, on the scripted toolkit and sound device: where
// it first shows and where the focus starts, every keyboard rule, how
// handlers take turns with the input that comes during a tone, the close box
// and a quit during a tone, the error box and the focus after it, and a start
// that fails; the same on every platform, in milliseconds.

#include "app/main.h"
#include "tests/support/check.h"
#include "tones/keytable.h"
#include "tones/scripted/scripted.h"
#include "ui/application.h"
#include "ui/scripted/scripted.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// A keypad in the scripted toolkit, its tone files 100 ms of tone and 70 ms
// of silence. With `driven`, a tone plays by the looks of its wait, 20 ms
// each, so input posted meanwhile comes while it plays.
class Keypad {
public:
    explicit Keypad(bool driven = false, const DeviceScript& script = {})
    {
        ScriptedSound& sound = ScriptedSound::Get();
        sound.Reset();
        sound.SetScript(script);
        for (const Key& key : kKeys)
            sound.AddFile(ToneFileName(key), key.character, 800, 560);
        sound.SetDriven(driven);
        app_ = std::make_unique<TApplication>(argc_, argv_);
        Application->SetTitle("Pelorin");
        if (driven)
            Kit().onLook = [](std::chrono::milliseconds look) {
                if (Playing())
                    ScriptedSound::Get().Advance(look);
            };
    }
    ~Keypad()
    {
        ScriptedSound::Get().SetDriven(false);
        app_.reset();
    }
    static ScriptedToolkit& Kit() { return ScriptedToolkit::Current(); }
    // A tone plays: a look's time passes on its clock. An open's wait passes none.
    static bool Playing() { return Form1 && Form1->MediaPlayer1->State() == TMPState::Playing; }
    void Create() { Application->CreateForm(Form1); }
    // Shows the window and delivers what was posted.
    void Run() { Application->Run(); }
    bool Logged(std::string_view line) const
    {
        return std::find(Kit().log.begin(), Kit().log.end(), line) != Kit().log.end();
    }
    // How many lines of the log begin with `what` ("box", "move").
    static long LoggedTimes(std::string_view what)
    {
        const auto& log = Kit().log;
        return std::count_if(log.begin(), log.end(), [what](const std::string& l) { return l.starts_with(what); });
    }
    static std::string Heard() { return ScriptedSound::Get().HeardKeys(); }

private:
    int argc_ = 1;
    char name_[8] = "pelorin";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TApplication> app_;
};

// Keys as a row writes them: "Tab", "Shift+Tab", "Alt+E", "7", "#".
void postKeys(std::string_view keys)
{
    while (!keys.empty()) {
        const std::size_t comma = keys.find(", ");
        std::string_view key = keys.substr(0, comma);
        keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 2);
        unsigned shift = ssNone;
        for (const auto& [prefix, bit] : {std::pair{"Shift+", ssShift}, {"Alt+", ssAlt}, {"Ctrl+", ssCtrl}})
            if (key.starts_with(prefix)) {
                shift |= bit;
                key.remove_prefix(std::string_view(prefix).size());
            }
        constexpr std::pair<std::string_view, TKey> named[] = {
            {"Tab", TKey::Tab},   {"Return", TKey::Return}, {"Esc", TKey::Escape}, {"Space", TKey::Space},
            {"Left", TKey::Left}, {"Right", TKey::Right},   {"Up", TKey::Up},      {"Down", TKey::Down},
        };
        const auto found = std::find_if(std::begin(named), std::end(named), [&](const auto& n) { return n.first == key; });
        if (found != std::end(named)) {
            Keypad::Kit().PostKey(found->second, shift);
        } else {
            const char c = key[0] >= 'A' && key[0] <= 'Z' ? static_cast<char>(key[0] - 'A' + 'a') : key[0];
            Keypad::Kit().PostKey(TKey::Other, shift, static_cast<char32_t>(c));
        }
    }
}

void firstShowIsCentredWithTheFocusInTheDialBox()
{
    const struct {
        TRect screen;
        const char* move;
    } screens[] = {
        {{0, 0, 1280, 1024}, "move 578,388"},
        {{1280, 0, 1920, 1080}, "move 2178,416"},   // a second monitor, right of the first
        {{0, -768, 1024, 768}, "move 450,-508"},    // one above it
        {{0, 0, 100, 200}, "move 0,0"},             // smaller than the window: its corner shows
    };
    for (const auto& s : screens) {
        Keypad keypad;
        Keypad::Kit().screen = s.screen;
        keypad.Create();
        keypad.Run();
        const std::vector<std::string>& log = Keypad::Kit().log;
        const auto at = [&](std::string_view line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
        CHECK_SAYS(keypad.Logged(s.move), s.move);
        CHECK(at(s.move) < at("show"));
        CHECK(at("show") < at("focus ToDial"));
        CHECK(at("caption Pelorin") < at("show"));
        CHECK(Keypad::Kit().Focused() == Form1->ToDial);
        // Shown again, it stays where the user left it.
        Form1->Show();
        CHECK_EQ(Keypad::LoggedTimes("move"), 1);
    }
}

void keyboard()
{
    const struct {
        const char* name;
        const char* from;
        const char* keys;
        const char* dial;    // the dial box's text before
        const char* focused; // empty: the window has closed
        const char* heard;
        const char* dialAfter = nullptr; // the dial box's text after, if not as before
    } rows[] = {
        {"Tab to Dial", "ToDial", "Tab", "", "Button10", ""},
        {"Tab through to key 1", "ToDial", "Tab, Tab, Tab", "", "Button1", ""},
        {"Tab from 9 to star", "Button9", "Tab", "", "ButtonAst", ""},
        {"Tab from star to 0", "ButtonAst", "Tab", "", "Button0", ""},
        {"Tab wraps from pound", "ButtonPound", "Tab", "", "ToDial", ""},
        {"Shift+Tab from the dial box", "ToDial", "Shift+Tab", "", "ButtonPound", ""},
        {"Right from 1", "Button1", "Right", "", "Button2", ""},
        {"Down from 1 goes in tab order", "Button1", "Down", "", "Button2", ""},
        {"Right from 9 to star", "Button9", "Right", "", "ButtonAst", ""},
        {"Right wraps from pound", "ButtonPound", "Right", "", "Button1", ""},
        {"Left wraps from 1", "Button1", "Left", "", "ButtonPound", ""},
        {"Up from 0 to star", "Button0", "Up", "", "ButtonAst", ""},
        {"Right from Exit to the group box", "Button11", "Right", "", "GroupBox1", ""},
        {"Tab from the group box to its first key", "GroupBox1", "Tab", "", "Button1", ""},
        {"Shift+Tab from the group box to Exit", "GroupBox1", "Shift+Tab", "", "Button11", ""},
        {"Down from the group box wraps", "GroupBox1", "Down", "", "ToDial", ""},
        {"Left from Dial", "Button10", "Left", "", "ToDial", ""},
        {"arrows in the dial box are the edit's", "ToDial", "Right, Down, Left", "36", "ToDial", ""},
        {"Enter in the dial box dials", "ToDial", "Return", "36", "ToDial", "36"},
        {"Shift+Enter does not dial", "ToDial", "Shift+Return", "36", "ToDial", ""},
        {"Enter on a key presses it", "Button5", "Return", "36", "Button5", "5"},
        {"Enter on Dial dials", "Button10", "Return", "36", "Button10", "36"},
        {"Enter on the group box dials", "GroupBox1", "Return", "36", "GroupBox1", "36"},
        {"Enter on Exit ends", "Button11", "Return", "36", "", ""},
        {"Space presses a key", "Button7", "Space", "", "Button7", "7"},
        {"Space twice presses it twice", "Button7", "Space, Space", "", "Button7", "77"},
        {"e on a key ends", "Button5", "E", "", "", ""},
        {"E on Dial ends", "Button10", "Shift+E", "", "", ""},
        {"e on the group box ends", "GroupBox1", "E", "", "", ""},
        {"e in the dial box is typed", "ToDial", "E", "36", "ToDial", "", "36e"},
        {"digits in the dial box are typed", "ToDial", "7, #", "", "ToDial", "", "7#"},
        {"Alt+E in the dial box ends", "ToDial", "Alt+E", "", "", ""},
        {"Alt+E on a key ends", "Button3", "Alt+E", "", "", ""},
        {"Ctrl+E does nothing", "Button3", "Ctrl+E", "", "Button3", ""},
        {"digits on a key play nothing", "Button5", "7, 5, #", "", "Button5", ""},
        {"Escape does not close", "ToDial", "Esc", "", "ToDial", ""},
        {"Escape on a key does nothing", "Button4", "Esc, Return", "", "Button4", "4"},
    };
    for (const auto& r : rows) {
        Keypad keypad;
        keypad.Create();
        Form1->Show();
        Form1->ToDial->SetText(r.dial);
        Form1->FindControl(r.from)->SetFocus();
        postKeys(r.keys);
        keypad.Run();
        const std::string said = r.name;
        CHECK_SAYS(Keypad::Heard() == r.heard, said + ": heard \"" + Keypad::Heard() + "\"");
        if (*r.focused) {
            CHECK_SAYS(Keypad::Kit().Visible(), said);
            const TControl* focused = Keypad::Kit().Focused();
            CHECK_SAYS(focused && focused->Name() == r.focused, said + ": focus on " + (focused ? focused->Name() : "none"));
        } else {
            CHECK_SAYS(!Keypad::Kit().Visible() && keypad.Logged("quit"), said + ": the window is still open");
        }
        CHECK_SAYS(Form1 == nullptr || Form1->ToDial->Text() == (r.dialAfter ? r.dialAfter : r.dial), said);
    }
}

// The user's clicks and a screen reader's presses made while a tone plays
// wait for it, and come after it in the order they were made.
void inputDuringAToneWaitsItsTurn()
{
    Keypad keypad(true);
    keypad.Create();
    ScriptedToolkit& kit = Keypad::Kit();
    kit.PostClick("Button1");
    kit.PostClick("Button2");
    kit.PostReaderPress("Button3");
    kit.PostClick("Button4");
    kit.PostReaderPress("Button5");
    keypad.Run();
    CHECK_EQ(Keypad::Heard(), std::string("12345"));
    const auto heard = ScriptedSound::Get().HeardTones();
    for (std::size_t i = 1; i < heard.size(); ++i)
        CHECK(heard[i].from >= heard[i - 1].to);
}

// A program stopped in the middle of a tone (a debugger, Ctrl+Z) for 5 s
// goes on: no box, the tone plays to its end, and the key clicked meanwhile
// plays after it.
void aStoppedProgramGoesOn()
{
    Keypad keypad(true);
    ScriptedSound& sound = ScriptedSound::Get();
    sound.AddFile("8.WAV", '8', 24000, 560); // 3 s of tone
    keypad.Create();
    int looks = 0;
    Keypad::Kit().onLook = [&](std::chrono::milliseconds look) {
        if (!Keypad::Playing())
            return;
        if (++looks == 50) // 1 s into the tone
            sound.Jump(std::chrono::seconds(5));
        else
            sound.Advance(look);
    };
    Keypad::Kit().PostClick("Button8");
    Keypad::Kit().PostClick("Button6");
    keypad.Run();
    CHECK_EQ(Keypad::LoggedTimes("box"), 0L);
    std::string keys;
    std::chrono::microseconds eight{};
    for (const auto& tone : sound.HeardTones()) {
        if (keys.empty() || keys.back() != tone.key)
            keys += tone.key;
        if (tone.key == '8')
            eight += std::chrono::duration_cast<std::chrono::microseconds>(tone.to - tone.from);
    }
    CHECK_EQ(keys, std::string("86"));
    CHECK_SAYS(eight == std::chrono::seconds(3), "heard " + std::to_string(eight.count() / 1000) + " ms of the 8");
}

// Keys typed during a dial go to the dial box after it; the dial plays the
// text it started with.
void typingDuringADialWaits()
{
    Keypad keypad(true);
    keypad.Create();
    Form1->Show();
    Form1->ToDial->SetText("12");
    Form1->ToDial->SetFocus();
    ScriptedToolkit& kit = Keypad::Kit();
    kit.PostKey(TKey::Return);
    kit.PostChars("9");
    keypad.Run();
    CHECK_EQ(Keypad::Heard(), std::string("12"));
    CHECK_EQ(Form1->ToDial->Text(), std::string("129"));
}

// Exit during a tone: the window closes once the tone is over; what was
// clicked after Exit is dropped.
void exitDuringAToneClosesAfterIt()
{
    Keypad keypad(true);
    keypad.Create();
    ScriptedToolkit& kit = Keypad::Kit();
    kit.PostClick("Button5");
    kit.PostClick("Button11");
    kit.PostClick("Button6");
    keypad.Run();
    CHECK_EQ(Keypad::Heard(), std::string("5"));
    CHECK(!kit.Visible() && keypad.Logged("quit"));
    CHECK(!Application->Terminated());
}

// The close box and a quit signal end the program at once, even during a
// tone or a dial: the tone stops, nothing held plays, no box is shown.
void closeBoxAndQuitEndAtOnce()
{
    const struct {
        const char* name;
        bool dial;
        ScriptedEvent::Kind end;
    } cases[] = {
        {"the close box during a tone", false, ScriptedEvent::CloseBox},
        {"a quit during a tone", false, ScriptedEvent::Quit},
        {"the close box during a dial", true, ScriptedEvent::CloseBox},
        {"a quit during a dial", true, ScriptedEvent::Quit},
    };
    for (const auto& c : cases) {
        Keypad keypad(true);
        keypad.Create();
        ScriptedToolkit& kit = Keypad::Kit();
        Form1->ToDial->SetText("567");
        kit.PostClick(c.dial ? "Button10" : "Button5");
        kit.PostClick("Button6");
        kit.Post({c.end, {}});
        kit.PostClick("Button7");
        keypad.Run();
        CHECK_SAYS(Keypad::Heard() == "5", c.name + std::string(": heard ") + Keypad::Heard());
        const auto heard = ScriptedSound::Get().HeardTones();
        CHECK_SAYS(!heard.empty() && heard[0].to - heard[0].from < std::chrono::milliseconds(100), c.name);
        CHECK_SAYS(Application->Terminated() && keypad.Logged("quit"), c.name);
        CHECK_SAYS(Keypad::LoggedTimes("box") == 0, c.name);
    }
}

void closeBoxWhenIdleCloses()
{
    Keypad keypad;
    keypad.Create();
    Keypad::Kit().PostCloseBox();
    Keypad::Kit().PostClick("Button5");
    keypad.Run();
    CHECK(keypad.Logged("hide") && keypad.Logged("quit"));
    CHECK_EQ(Keypad::Heard(), std::string());
}

// A handler's error is shown in one box, titled with the program's name;
// nothing behind the box runs meanwhile, and the focus goes back after it.
void errorBoxAndFocusAfterIt()
{
    Keypad keypad;
    keypad.Create();
    ScriptedSound::Get().Reset(); // no tone files at all
    ScriptedToolkit& kit = Keypad::Kit();
    kit.whileBox = [] { Form1->Button1->Clicked(); };
    kit.PostClick("Button5");
    keypad.Run();
    const std::string box = "box Pelorin|" + TEventGate::BoxText(MCIErrorText(mciFileNotFound, "5.WAV"));
    CHECK_SAYS(keypad.Logged(box), box);
    const auto& log = kit.log;
    const auto shown = std::find(log.begin(), log.end(), box);
    CHECK(Keypad::LoggedTimes("box") == 1);
    CHECK(shown != log.end() && shown + 2 < log.end() && shown[1] == "activate" && shown[2] == "focus Button5");
    CHECK(Keypad::Kit().Visible());
}

// The error edge: a handler's error in one box, its text ending in one full
// stop; an abort in silence; the next handler runs.
void errorEdge()
{
    const struct {
        const char* message;
        const char* shown; // null: no box
        bool abort = false;
    } rows[] = {
        {"The line is busy", "The line is busy."},
        {"The line is busy.", "The line is busy."},
        {"", ""},
        {"Wait...", "Wait..."},
        {"", nullptr, true},
    };
    for (const auto& r : rows) {
        Keypad keypad;
        keypad.Create();
        bool after = false;
        Gate().Dispatch([&] {
            if (r.abort)
                throw EAbort();
            throw Exception(r.message);
        });
        Gate().Dispatch([&] { after = true; });
        CHECK_EQ(Keypad::LoggedTimes("box"), r.shown ? 1L : 0L);
        if (r.shown)
            CHECK_SAYS(keypad.Logged(std::string("box Pelorin|") + r.shown), r.shown);
        CHECK(after);
    }
}

// A start that fails (no sound device) says so in a box titled
// "Anwendungsfehler" that names the error's class, and makes no window.
void failedStartIsReported()
{
    Keypad keypad(false, {.opens = false});
    try {
        keypad.Create();
        CHECK(!"the window was made");
    } catch (const std::exception& e) {
        TApplication::ReportStartupFailure(e);
    }
    CHECK(Form1 == nullptr);
    const std::string box =
        "box Anwendungsfehler|EMCIDeviceError: " + MCIErrorText(mciDeviceOpenFailed, {}, "no scripted device");
    CHECK_SAYS(keypad.Logged(box), box);
}

constexpr TestCase kCases[] = {
    {"the first show is centred, the focus in the dial box", firstShowIsCentredWithTheFocusInTheDialBox},
    {"keyboard", keyboard},
    {"input during a tone waits its turn", inputDuringAToneWaitsItsTurn},
    {"a stopped program goes on", aStoppedProgramGoesOn},
    {"typing during a dial waits", typingDuringADialWaits},
    {"Exit during a tone closes after it", exitDuringAToneClosesAfterIt},
    {"the close box and a quit end at once", closeBoxAndQuitEndAtOnce},
    {"the close box when idle closes", closeBoxWhenIdleCloses},
    {"an error box, and the focus after it", errorBoxAndFocusAfterIt},
    {"the error edge", errorEdge},
    {"a failed start is reported", failedStartIsReported},
};

} // namespace

int main(int argc, char** argv)
{
    return RunCases(kCases, argc, argv);
}
