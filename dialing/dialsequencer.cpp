// Dialling: the text of ToDial is played key by key, left to right; a
// character that is no key is passed over without a pause.

#include "app/edit.h"
#include "app/main.h"
#include "dialing/dialrule.h"

void TForm1::Button10Click(QObject*)
{
    QString digit; // released on every way out
    // The length is taken once: the loop does not follow later edits.
    const qsizetype n = ToDial->Text().size();
    for (qsizetype i = 1; i <= n; ++i) {
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            Hack(static_cast<int>(i), digit);
            if (digit.size() == 1 && Dials(digit[0].unicode(), kKeys[k]))
                (this->*kKeyHandlers[k])(Form1);
        }
    }
}

// The one character at `position` (from 1) of the current text, or empty past its end.
void TForm1::Hack(int position, QString& out)
{
    // Text() is the edit's current text, read without a copy, and `out` keeps
    // its one-character buffer, so a long dial string costs no copies.
    const QString& text = ToDial->Text();
    if (position < 1 || position > text.size()) {
        out.clear();
        return;
    }
    out.resize(1);
    out[0] = text[position - 1];
}
