// A control's accessible object: the standard one of its window class, which
// knows its place, state and focus, overridden where the layout says more than
// the window does (a key's name "five" and description "JKL", not its caption
// "5") and where a standard object may say too little (the role, Press).

#include "ui/win32/accessible.h"

#include "base/win32/utf16.h"
#include "ui/controls.h"
#include "ui/win32/peers.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>

namespace {

// A press a screen reader asked for; handled once its call has returned, so
// that the reader does not wait for the tone.
constexpr UINT kPress = WM_APP + 1;
// Windows tells subclasses apart by procedure and id together, so a second MakeAccessible on the
// same window updates the entry and does not stack another.
constexpr UINT_PTR kSubclassId = 2;

// A COM object counts its own references, so the smart pointer must give one back through Release
// and never delete the object.
struct ComRelease {
    void operator()(IUnknown* p) const { p->Release(); }
};

// Questions carry a child id: CHILDID_SELF means the window itself. Anything else, a VARIANT of
// another type included, is left to the standard object.
bool isSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The string is allocated with SysAllocString because the caller takes it over and frees it. Empty
// text still yields a valid, empty BSTR and S_OK; only a failed allocation gives a null one.
HRESULT give(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocString(Wide(text).c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Goes by the control's C++ type, not its window class: push buttons and group boxes are both
// BUTTON windows, yet need different roles. Whatever is none of the three, a label for one, counts
// as static text.
LONG roleOf(const TControl& control)
{
    if (dynamic_cast<const TButton*>(&control))
        return ROLE_SYSTEM_PUSHBUTTON;
    if (dynamic_cast<const TEdit*>(&control))
        return ROLE_SYSTEM_TEXT;
    if (dynamic_cast<const TGroupBox*>(&control))
        return ROLE_SYSTEM_GROUPING;
    return ROLE_SYSTEM_STATICTEXT;
}

// Lives by its reference count, not by the window: a reader may keep it after the control is gone.
// So each override asks self() afresh and, on null, leaves the answer to the standard object. A
// dynamic_cast of that null is null too, which is why the type tests need no check of their own.
class Accessible final : public IAccessible {
public:
    // Takes over the caller's reference to the standard object; the caller must not release it.
    Accessible(HWND hwnd, IAccessible* standard) : hwnd_(hwnd), standard_(standard) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // IAccessible derives from IDispatch and IUnknown, so one pointer serves all three, and
        // asking for IUnknown gives the same address each time, as COM's identity rule demands.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            // The pointer handed out is a new reference, which the caller owes a Release.
            AddRef();
            return S_OK;
        }
        // The window behind the object (IOleWindow) and its children are the standard object's.
        if (iid == __uuidof(IOleWindow) || iid == __uuidof(IEnumVARIANT))
            return standard_->QueryInterface(iid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        // The count is read from the local copy, as the members are gone after the delete.
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }

    // Late-bound callers get the standard object's answers.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return standard_->GetTypeInfoCount(n); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override
    {
        return standard_->GetTypeInfo(i, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT n, LCID lcid, DISPID* ids) override
    {
        return standard_->GetIDsOfNames(iid, names, n, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info, UINT* arg) override
    {
        return standard_->Invoke(id, iid, lcid, flags, params, result, info, arg);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // A control without a name of its own in the layout keeps the name the standard object
        // finds.
        if (const TControl* c = self(child); c && !c->AccessibleName().empty())
            return give(c->AccessibleName(), name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (const TControl* c = self(child); c && !c->AccessibleDescription().empty())
            return give(c->AccessibleDescription(), description);
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        const TControl* c = self(child);
        if (!c)
            return standard_->get_accRole(child, role);
        // The standard object checks its own out pointer; here the answer is written directly, so
        // null has to be caught first.
        if (!role)
            return E_POINTER;
        role->vt = VT_I4;
        role->lVal = roleOf(*c);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        // The standard object fills in the state first; the default bit is then added to its
        // flags, so focus and the like are kept.
        const HRESULT r = standard_->get_accState(child, state);
        // The button type is a number in the low bits, not a flag, hence the mask:
        // BS_DEFPUSHBUTTON is 1, and BS_AUTOCHECKBOX, 3, has that bit set too. The style is read
        // at each question, so a change of default button shows at once.
        if (SUCCEEDED(r) && state && state->vt == VT_I4 && dynamic_cast<const TButton*>(self(child)) &&
            (GetWindowLongW(hwnd_, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            state->lVal |= STATE_SYSTEM_DEFAULT;
        return r;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        // An empty edit answers with an empty string and S_OK; it does not fall through to the
        // standard object.
        if (auto* edit = dynamic_cast<const TEdit*>(self(child)))
            return give(edit->Text(), value);
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        // A null BSTR is by convention an empty string, so it clears the edit.
        if (dynamic_cast<const TEdit*>(self(child)))
            return SetWindowTextW(hwnd_, value ? value : L"") ? S_OK : E_FAIL;
        return standard_->put_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        if (dynamic_cast<const TButton*>(self(child)))
            return give("Press", action);
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        // S_OK means only that the press was queued; the click has not happened yet when the
        // reader gets its answer.
        if (dynamic_cast<const TButton*>(self(child)))
            return PressLater(hwnd_) ? S_OK : E_FAIL;
        return standard_->accDoDefaultAction(child);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* n) override { return standard_->get_accChildCount(n); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override
    {
        return standard_->get_accKeyboardShortcut(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override { return standard_->accSelect(how, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override
    {
        return standard_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return standard_->put_accName(child, name);
    }

private:
    // Private, so that only Release can destroy the object: it cannot be put on the stack or
    // deleted from outside.
    ~Accessible() = default;

    // The control, when the question is about the window itself and it still exists.
    const TControl* self(const VARIANT& child) const
    {
        // The window is tested before its user data is read, since the object may outlive it.
        return isSelf(child) && IsWindow(hwnd_) ? ControlOf(hwnd_) : nullptr;
    }

    // Starts at one, the reference of whoever called new; answer() gives that one back.
    LONG refs_ = 1;
    HWND hwnd_;
    std::unique_ptr<IAccessible, ComRelease> standard_;
};

// The object for a WM_GETOBJECT, or 0 to let the window class answer.
LRESULT answer(HWND hwnd, WPARAM wParam)
{
    // COM is set up at the first question: without a screen reader it costs nothing.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread had already set COM up in another mode; COM is usable
    // then, so only other failures stop here. The result is static, so a failure is remembered for
    // later questions.
    if (FAILED(com) && com != RPC_E_CHANGED_MODE)
        return 0;
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))))
        return 0;
    auto* object = new Accessible(hwnd, standard);
    const LRESULT r = LresultFromObject(__uuidof(IAccessible), wParam, object);
    // LresultFromObject holds what references it needs, so the creator's goes now. If it failed,
    // this is the last one, and the object and the standard one inside it are freed here.
    object->Release();
    // Negative results are error codes, not answers; turned into 0, they send the message on to
    // the window class.
    return r > 0 ? r : 0;
}

LRESULT CALLBACK accessibleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_GETOBJECT:
        // Object ids are signed 32-bit numbers, and OBJID_CLIENT is negative (-4). Cutting lParam
        // to 32 bits first makes the test hold in a 64-bit program whether the upper half came as
        // zeros or as sign bits.
        if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT)
            if (const LRESULT r = answer(hwnd, wParam))
                return r;
        break;
    case kPress:
        // The control is looked up on arrival, not when the press was posted. The message lies
        // outside the ranges isInput() tests, so the loop dispatches it even while the gate holds
        // the user's keys and clicks.
        if (auto* button = dynamic_cast<TButton*>(ControlOf(hwnd)))
            button->Clicked();
        return 0;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

} // namespace

void MakeAccessible(HWND hwnd)
{
    SetWindowSubclass(hwnd, accessibleProc, kSubclassId, 0);
}

bool PressLater(HWND button)
{
    // Posted, not sent: SendMessageW would run the click, tone included, before returning. False
    // means that the message could not be queued.
    return PostMessageW(button, kPress, 0, 0) != 0;
}
