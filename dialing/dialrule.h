#pragma once

// Which key a character of a dial string plays: the key it equals exactly,
// character for character (so "a" and look-alike signs play nothing).

#include "tones/keytable.h"

#include <optional>
#include <vector>

constexpr bool Dials(char32_t character, const Key& key)
{
    return character == static_cast<char32_t>(static_cast<unsigned char>(key.character));
}

constexpr std::optional<std::size_t> DialedKey(char32_t character)
{
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (Dials(character, kKeys[i]))
            return i;
    return std::nullopt;
}

// The keys a dial string plays, in order; every other character is passed over.
template <class Characters> std::vector<std::size_t> DialedKeys(const Characters& text)
{
    std::vector<std::size_t> keys;
    for (const auto c : text)
        if (const auto key = DialedKey(static_cast<char32_t>(c)))
            keys.push_back(*key);
    return keys;
}
