// Dialling: the text of ToDial is played key by key, left to right; a
// character that is no key is passed over without a pause.

#include "app/main.h"
#include "dialing/dialrule.h"

void TForm1::Button10Click(TObject*)
{
    std::string digit; // released on every way out
    // The length is taken once: the loop does not follow later edits.
    const std::size_t n = ToDial->Text().size();
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            Hack(static_cast<int>(i), digit);
            if (digit.size() == 1 && Dials(static_cast<unsigned char>(digit[0]), kKeys[k]))
                (this->*kKeyHandlers[k])(Form1);
        }
    }
}

// The one character at `position` (from 1) of the current text, or empty past its end.
void TForm1::Hack(int position, std::string& out)
{
    // Text() is the edit's current text, read without a copy, and `out` keeps
    // its one-character buffer, so a long dial string costs no copies.
    const std::string& text = ToDial->Text();
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) {
        out.clear();
        return;
    }
    out.assign(1, text[static_cast<std::size_t>(position) - 1]);
}
