#pragma once

#include <string>

// Writes into one WAV what dialling `text` plays with the tone files in `dir`:
// one file after another by the key table, every other character passed
// over. The output takes the first file's rate and channels. Throws
// std::runtime_error naming a file that cannot be read or written.
void RenderDial(const std::u32string& text, const std::string& dir, const std::string& out);
