// The keypad as a screen reader meets it on Windows, through MSAA from another
// process: each control's name, role and description, Press on keys and Dial,
// the error box's text, a press behind the box, the focus after OK. Prints
// what a reader reads for each control (READS lines) and PASS lines; exits 1
// at the first failure. Run by a11y_test.sh; it judges what was heard.

#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Ends the process, so callers use what they checked right after the call, as press does with its
// iterator.
void fail(const std::string& what)
{
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
    std::exit(1);
}

std::string utf8(const wchar_t* w)
{
    if (!w)
        return {};
    // The length -1 makes the count include the closing null: "Dial" gives n = 5 and a string of
    // 4. A failed call (0) and an empty text (1) both end as an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

struct Object {
    HWND hwnd = nullptr;
    IAccessible* acc = nullptr; // kept for the walk; the process ends after it
};

// Stands for the object itself, not one of its child elements, in the MSAA calls that take a child
// id.
VARIANT self()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

using Getter = HRESULT (STDMETHODCALLTYPE IAccessible::*)(VARIANT, BSTR*);
// Reads any of the string properties, chosen by a pointer to its getter. A failed call gives an
// empty string, and so does one that succeeds with a null BSTR, since utf8 accepts null.
std::string text(IAccessible* acc, Getter get)
{
    BSTR b = nullptr;
    if (FAILED((acc->*get)(self(), &b)))
        return {};
    std::string s = utf8(b);
    SysFreeString(b);
    return s;
}

// A role may also come as a string. That, like a failed call, gives -1, which matches none of the
// expected roles.
LONG role(IAccessible* acc)
{
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(acc->get_accRole(self(), &v)) && v.vt == VT_I4 ? v.lVal : -1;
}

// On failure no bits are set, so a control whose state can't be read counts as not being the
// default.
LONG state(IAccessible* acc)
{
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(acc->get_accState(self(), &v)) && v.vt == VT_I4 ? v.lVal : 0;
}

std::string roleText(LONG r)
{
    // Starts empty, so a role without a text reads as an empty string.
    wchar_t buffer[128] = L"";
    GetRoleTextW(static_cast<DWORD>(r), buffer, 128);
    return utf8(buffer);
}

// The caller owns the reference that comes back; null means that no object could be had.
IAccessible* accessibleOf(HWND hwnd)
{
    IAccessible* acc = nullptr;
    // The GUID itself: with a static mingw-w64 link, IID_IAccessible names a thunk.
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&acc))))
        return nullptr;
    return acc;
}

// Gathers the handles first, so the accessibility calls are made after the enumeration is over.
// TRUE keeps it going.
BOOL CALLBACK collect(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// Every control of the window, by the name a reader reads.
std::map<std::string, Object> controlsOf(HWND window)
{
    std::vector<HWND> children;
    // This also reaches windows nested inside other controls, such as those in a group box.
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&children));
    std::map<std::string, Object> named;
    for (HWND child : children) {
        IAccessible* acc = accessibleOf(child);
        if (!acc)
            fail("no accessible object for a control");
        const std::string name = text(acc, &IAccessible::get_accName);
        std::printf("READS: %s | %s | description '%s' | value '%s' | action '%s' | shortcut '%s'%s\n", name.c_str(),
                    roleText(role(acc)).c_str(), text(acc, &IAccessible::get_accDescription).c_str(),
                    text(acc, &IAccessible::get_accValue).c_str(), text(acc, &IAccessible::get_accDefaultAction).c_str(),
                    text(acc, &IAccessible::get_accKeyboardShortcut).c_str(),
                    state(acc) & STATE_SYSTEM_DEFAULT ? " | default" : "");
        // Where two controls share a name, the later one replaces the earlier in the map, though
        // both have had their READS line.
        named[name] = {child, acc};
    }
    return named;
}

// Polls up to 100 times, 100 ms apart, so it gives up after about ten seconds. Find returns a null
// handle for as long as there is nothing to see.
template <class Find> HWND waitFor(const char* what, Find find)
{
    for (int i = 0; i < 100; ++i) {
        if (HWND h = find())
            return h;
        Sleep(100);
    }
    fail(what);
    return nullptr;
}

// Carries the owner into the enumeration and the box found out of it, through the single LPARAM.
struct BoxSearch {
    HWND owner, box;
};

BOOL CALLBACK findBox(HWND h, LPARAM p)
{
    auto* s = reinterpret_cast<BoxSearch*>(p);
    wchar_t cls[16] = L"";
    GetClassNameW(h, cls, 16);
    // #32770 is the class of the system's dialog boxes. TRUE moves on to the next window, while
    // FALSE below ends the search at the first match.
    if (GetWindow(h, GW_OWNER) != s->owner || !IsWindowVisible(h) || std::wstring(cls) != L"#32770")
        return TRUE;
    s->box = h;
    return FALSE;
}

// The message box over the window, if one is shown.
HWND boxOf(HWND window)
{
    BoxSearch search{window, nullptr};
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    return search.box;
}

// Succeeds once the control accepts the action, which says nothing about a tone being heard.
void press(const std::map<std::string, Object>& controls, const std::string& name)
{
    const auto it = controls.find(name);
    if (it == controls.end())
        fail("no control named " + name);
    if (FAILED(it->second.acc->accDoDefaultAction(self())))
        fail("Press on " + name + " failed");
}

} // namespace

int main()
{
    // COM has to be initialised on this thread before it uses accessible objects.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND window = waitFor("no window Pelorin", [] { return FindWindowW(nullptr, L"Pelorin"); });
    const auto controls = controlsOf(window);

    struct Expected {
        const char* name;
        LONG role;
        const char* description;
    };
    // An empty description is checked too: "one" must have none, while "two" must read "ABC".
    constexpr Expected kExpected[] = {
        {"Dial string", ROLE_SYSTEM_TEXT, ""}, {"Dial", ROLE_SYSTEM_PUSHBUTTON, ""},
        {"Exit", ROLE_SYSTEM_PUSHBUTTON, ""},  {"Keypad", ROLE_SYSTEM_GROUPING, ""},
        {"one", ROLE_SYSTEM_PUSHBUTTON, ""},   {"two", ROLE_SYSTEM_PUSHBUTTON, "ABC"},
        {"three", ROLE_SYSTEM_PUSHBUTTON, "DEF"}, {"four", ROLE_SYSTEM_PUSHBUTTON, "GHI"},
        {"five", ROLE_SYSTEM_PUSHBUTTON, "JKL"},  {"six", ROLE_SYSTEM_PUSHBUTTON, "MNO"},
        {"seven", ROLE_SYSTEM_PUSHBUTTON, "PQRS"}, {"eight", ROLE_SYSTEM_PUSHBUTTON, "TUV"},
        {"nine", ROLE_SYSTEM_PUSHBUTTON, "WXYZ"}, {"zero", ROLE_SYSTEM_PUSHBUTTON, "OPR"},
        {"star", ROLE_SYSTEM_PUSHBUTTON, ""},  {"pound", ROLE_SYSTEM_PUSHBUTTON, ""},
        {"ABC", ROLE_SYSTEM_STATICTEXT, ""},
    };
    for (const Expected& e : kExpected) {
        const auto it = controls.find(e.name);
        if (it == controls.end())
            fail(std::string("no control named ") + e.name);
        IAccessible* acc = it->second.acc;
        if (role(acc) != e.role)
            fail(std::string(e.name) + " is a " + roleText(role(acc)) + ", not a " + roleText(e.role));
        if (text(acc, &IAccessible::get_accDescription) != e.description)
            fail(std::string(e.name) + " is described as '" + text(acc, &IAccessible::get_accDescription) +
                 "', not '" + e.description + "'");
        if (e.role == ROLE_SYSTEM_PUSHBUTTON && text(acc, &IAccessible::get_accDefaultAction) != "Press")
            fail(std::string(e.name) + " has no Press action");
    }
    // The loop above has already found "Dial", so at() can't throw here.
    if (!(state(controls.at("Dial").acc) & STATE_SYSTEM_DEFAULT))
        fail("Dial is not announced as the default button");
    std::printf("PASS: the keys, the dial box, Dial, Exit and the keypad group have their names, roles and descriptions\n");

    // six is pressed while five plays: like a click, it waits for five to end.
    press(controls, "five");
    press(controls, "six");
    // Leaves time for five and the waiting six before the dial box is filled and Dial is pressed.
    Sleep(800);
    BSTR digits = SysAllocString(L"12#");
    if (FAILED(controls.at("Dial string").acc->put_accValue(self(), digits)))
        fail("the dial box takes no value");
    // put_accValue doesn't take over the string, so it is freed here.
    SysFreeString(digits);
    // Reads the value back, since a successful put alone doesn't show that the text arrived.
    if (text(controls.at("Dial string").acc, &IAccessible::get_accValue) != "12#")
        fail("the dial box reads '" + text(controls.at("Dial string").acc, &IAccessible::get_accValue) + "'");
    press(controls, "Dial");
    Sleep(1000);
    std::printf("PASS: Press on five and six, and on Dial with 12# in the dial box\n");

    // seven has no tone file: the error box.
    press(controls, "seven");
    const HWND box = waitFor("no error box", [window] { return boxOf(window); });
    std::string message;
    // The box's controls are read, and printed, like those of the main window. The message is the
    // one whose name contains the missing tone's file name.
    for (const auto& [name, object] : controlsOf(box))
        if (name.find("7.WAV") != std::string::npos)
            message = name;
    // The emptiness check comes first because back() needs at least one character. The final full
    // stop shows that the end of the message was read.
    if (message.empty() || message.back() != '.')
        fail("the box reads '" + message + "', not its message");
    std::printf("PASS: the error box reads its message: %s\n", message.c_str());
    // The call itself must still succeed, or press ends the walk: the refusal may not show as an
    // error.
    press(controls, "four"); // refused behind the box
    Sleep(600);
    // Wine's own object for the box's OK has no default action: OK is pressed as its key would.
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    Sleep(800);
    // The box counts as closed whether it was destroyed or only hidden.
    if (IsWindow(box) && IsWindowVisible(box))
        fail("the box is still open after OK");
    // The focus belongs to a thread of another process, so it is asked for by thread id. cbSize
    // must be set before the call. If the call fails, the zeroed struct leads to "nothing".
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    IAccessible* focused = info.hwndFocus ? accessibleOf(info.hwndFocus) : nullptr;
    const std::string focus = focused ? text(focused, &IAccessible::get_accName) : "nothing";
    if (focus != "Dial string")
        fail("after OK the focus is on " + focus + ", not back in the dial box");
    std::printf("PASS: after OK the focus is back in the dial box\n");
    return 0;
}
