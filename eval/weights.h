// The weights of the evaluations, by variant: every value that a term adds, in White's favour.
#pragma once

// The tuner (bench/tune.cpp) rewrites the values between "= " and ";" of the names it tunes and
// leaves everything else of this file as it stands. Tables of squares are written rank 8 first,
// files a..h, as White sees the board; Black reads the mirrored square. Values are the ones the
// evaluation adds for White (a penalty is negative), in hundredths of a pawn.

// ---------------------------------------------------------------------------
// Crazyhouse and bughouse
// ---------------------------------------------------------------------------

// The value of a piece on the board by kind: pawn, knight, bishop, rook, queen.
inline int ZH_BOARD_VALUE[5] = {100, 210, 230, 250, 450};

// Piece-square tables. The side whose opponent holds little in hand has these shrunk (see
// zh_hand_scaling).
inline int ZH_PAWN_PST[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    25, 30, 30, 35, 35, 35, 30, 25,
    12, 18, 18, 27, 27, 18, 18, 18,
    0, 0, 10, 20, 20, 10, 5, 5,
    0, 0, 0, 14, 14, 0, 0, 0,
    0, 0, 0, 7, 7, 5, 5, 0,
    25, 25, 35, 5, 5, 50, 45, 30,
    0, 0, 0, 0, 0, 0, 0, 0,
};
inline int ZH_BLACK_PAWN_A2 = 30;  // Black's pawn on a2, which the mirrored table would give a7's value
inline int ZH_KNIGHT_PST[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 15, 25, 25, 25, 25, 15, -10,
    -10, 15, 25, 35, 35, 35, 15, -10,
    -10, 10, 25, 20, 25, 25, 10, -10,
    -10, 0, 20, 20, 20, 20, 0, -10,
    -10, 0, 15, 15, 15, 15, 0, -10,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -20, -35, -10, -10, -10, -10, -35, -20,
};
inline int ZH_BISHOP_PST[64] = {
    -5, -5, -10, -5, -5, -10, -5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, 5, 6, 15, 15, 6, 5, -5,
    -5, 3, 15, 10, 10, 15, 3, -5,
    -5, 3, 15, 10, 10, 15, 3, -5,
    -5, 5, 6, 15, 15, 6, 5, -5,
    -5, 10, 5, 10, 10, 5, 10, -5,
    -5, -5, -10, -5, -5, -10, -5, -5,
};
inline int ZH_ROOK_PST[64] = {
    10, 15, 20, 25, 25, 20, 15, 10,
    0, 10, 15, 20, 20, 15, 10, 0,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -20, -20, -20, -30, -30, -20, -20, -20,
    -20, -20, -20, -20, -20, -20, -20, -20,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0, 0, 0, 7, 10, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2,
};
inline int ZH_QUEEN_PST[64] = {
    5, 5, 5, 10, 10, 5, 5, 5,
    0, 0, 3, 3, 3, 3, 3, 0,
    -30, -30, -30, -30, -30, -30, -30, -30,
    -60, -40, -40, -60, -60, -40, -40, -60,
    -40, -40, -40, -40, -40, -40, -40, -40,
    -15, -15, -15, -10, -10, -15, -15, -15,
    0, 0, 0, 7, 10, 5, 0, 0,
    0, 0, 0, 5, 0, 0, 0, 0,
};
inline int ZH_KING_PST[64] = {
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -500, -500, -500, -500, -500, -500, -500, -500,
    -450, -450, -450, -450, -450, -450, -450, -450,
    -400, -400, -400, -350, -350, -400, -400, -400,
    -350, -300, -300, -250, -250, -300, -300, -350,
    -250, -200, -150, -100, -100, -150, -200, -250,
    -100, 7, 4, 0, 10, 4, 7, -100,
};

// Closeness to the enemy king by kind (pawn, knight, bishop, rook, queen) and king distance 0..7
// (0 is never met). The configuration file may replace distances 1..7.
inline int ZH_TROPISM[5][8] = {
    {0, 40, 20, 10, 3, 1, 1, 0},
    {0, 50, 70, 35, 10, 2, 1, 0},
    {0, 50, 25, 15, 5, 2, 2, 2},
    {0, 50, 40, 15, 5, 1, 1, 0},
    {0, 100, 60, 20, 5, 2, 0, 0},
};

// King safety (zh_king_safety) by the enemy's hand in hundreds (row 0..14) and the attacked
// neighbours of the king (column 0..8), as the attacker gains it. The configuration file may
// replace it.
inline int ZH_KING_SAFETY[15][9] = {
    {-5, 5, 10, 15, 50, 80, 150, 150, 150},
    {-5, 15, 20, 25, 70, 150, 200, 200, 200},
    {-5, 15, 30, 30, 100, 200, 300, 300, 300},
    {-10, 20, 40, 40, 100, 200, 300, 300, 400},
    {-10, 30, 50, 80, 150, 300, 400, 400, 500},
    {-10, 35, 60, 100, 200, 250, 400, 400, 500},
    {-10, 40, 70, 110, 210, 300, 500, 500, 600},
    {-10, 45, 75, 125, 215, 300, 500, 600, 700},
    {-10, 60, 90, 130, 240, 350, 500, 600, 700},
    {-15, 60, 95, 145, 260, 350, 500, 600, 700},
    {-15, 60, 100, 150, 270, 350, 500, 600, 700},
    {-15, 60, 110, 160, 280, 400, 600, 700, 800},
    {-20, 70, 115, 165, 290, 400, 600, 700, 800},
    {-20, 80, 120, 170, 300, 450, 700, 800, 900},
    {-20, 80, 125, 175, 310, 450, 700, 800, 900},
};

// The king and the centre.
inline int ZH_KING_LEFT_HOME = -30;   // the king moved from e1 without castling
inline int ZH_BLOCKED_CENTRE = -15;   // a d2 or e2 pawn that never moved, with its square ahead taken

// King patterns (zh_king_patterns).
inline int ZH_SHIELD_MISSING[3] = {-24, -35, -24};  // no own pawn diagonally left, ahead, diagonally right
inline int ZH_SHIELD_SECOND[3] = {31, 35, 31};      // after castling, own pawns two ranks ahead
inline int ZH_DEVELOP_E_PAWN = 30;     // the e-pawn moved, the d-pawn not
inline int ZH_DEVELOP_CENTRE = 75;     // both centre pawns moved
inline int ZH_DEVELOP_G1 = 40;         // with both centre pawns moved: the g1 knight's square left
inline int ZH_DEVELOP_B1 = 35;         // ... the b1 square
inline int ZH_DEVELOP_C1 = 30;         // ... the c1 square
inline int ZH_WEDGED_PAWN = -30;       // no own g2 pawn, an enemy pawn on f3 or e4
inline int ZH_BEFORE_KING = -35;       // an enemy pawn or bishop right before the king
inline int ZH_BEFORE_KING_HELD = 150;  // ... and the enemy attacks it: subtracted, shrunk with the enemy's hand
inline int ZH_E3_F2_PAWN = 10;         // e3 under fire: an own f2 pawn
inline int ZH_E3_OWN_PAWN = 20;        // e3 under fire: an own pawn on e3
inline int ZH_E3_ENEMY_PAWN = -15;     // e3 under fire: an enemy pawn on e3
inline int ZH_KNIGHT_G2 = -20;         // an enemy knight on g2
inline int ZH_KNIGHT_G2_HELD = -60;    // ... that the enemy defends, instead
inline int ZH_G2_ROOK_G1 = 10;         // ... with an own rook on g1
inline int ZH_G2_BISHOP_F1 = 10;       // ... with an own bishop on f1
inline int ZH_BISHOP_H3 = -20;         // an enemy bishop on h3, no own g2 pawn
inline int ZH_BISHOP_H3_KNIGHT = -60;  // ... and an enemy knight on g2, instead
inline int ZH_BISHOP_H3_MATE = -140;   // ... and the own king on f1, g1 or h1, instead
inline int ZH_CHECK = 50;              // the enemy king in check, shrunk with the own hand
