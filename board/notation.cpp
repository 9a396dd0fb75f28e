// Placeholder until move notation lands.
#include <cctype>
#include <cstdio>

#include "board.h"

int looks_like_move(const char* t) {
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (!t[0] || !t[1] || !t[2] || !t[3]) return 0;
    return letter(t[0]) && (digit(t[1]) || t[1] == '@') && letter(t[2]) && digit(t[3]);
}
void move_to_coord(const Move&, char* text) { text[0] = '\0'; }
int parse_move(const char*, Move&) { return 0; }
void move_to_san(const Move&, char* text) { text[0] = '\0'; }
