// The forced-win lines of tests/data/search/forced-wins.txt, read for the search and proof tests.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace forced_wins {

// One line: the side to move wins in `moves` moves, and `solutions` are all the first moves that do.
struct WinLine {
    std::string variant, fen, holding;
    int moves = 0;
    std::vector<std::string> solutions;
};

inline std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// read: every line of the file; lines_read counts the well-formed ones, so that a cut file fails.
inline std::vector<WinLine> read(int& lines_read) {
    std::vector<WinLine> rows;
    std::ifstream in(std::string(VEKNA_TEST_DATA) + "/search/forced-wins.txt");
    lines_read = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (size_t at = 0;;) {
            size_t next = line.find(" ; ", at);
            fields.push_back(trim(line.substr(at, next == std::string::npos ? std::string::npos : next - at)));
            if (next == std::string::npos) break;
            at = next + 3;
        }
        if (fields.size() != 5) continue;
        lines_read++;
        WinLine row{fields[0], fields[1], fields[2], std::stoi(fields[3]), {}};
        std::istringstream moves(fields[4]);
        for (std::string m; moves >> m;) row.solutions.push_back(m);
        rows.push_back(row);
    }
    return rows;
}

// same_text: equal up to case (drops are written with either case of the piece letter).
inline bool same_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// is_solution: the move is one of the line's winning first moves.
inline bool is_solution(const WinLine& row, const std::string& move) {
    for (const std::string& s : row.solutions)
        if (same_text(s, move)) return true;
    return false;
}

}  // namespace forced_wins
