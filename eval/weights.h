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

// A piece in hand by kind (pawn, knight, bishop, rook, queen), beyond the hand value it counts with.
inline int ZH_HAND_BONUS[5] = {-32, -14, -66, 26, 28};

// Drops against the king: by the attacker's hand (none, below ZH_SMALL_HAND, below ZH_BIG_HAND,
// more) and the squares next to the king that the attacker attacks and no other piece of the
// king's side defends (0..8), what the attacker gains.
inline constexpr int ZH_SMALL_HAND = 300, ZH_BIG_HAND = 700;
inline int ZH_DROP_DANGER[4][9] = {
    {-186, -71, 70, 122, 226, 0, 0, 0, 0},
    {-126, 45, 166, 223, 255, 0, 0, 0, 0},
    {-76, 134, 217, 238, 248, 246, 0, 0, 0},
    {-124, 58, 205, 241, 226, 224, 0, 0, 0},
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

// ---------------------------------------------------------------------------
// Normal chess, by phase where a value differs: [opening, middlegame, endgame]
// ---------------------------------------------------------------------------

inline int PAWN_VALUE = 100;
inline int KNIGHT_VALUE = 310;
inline int BISHOP_VALUE[3] = {325, 325, 310};
inline int ROOK_VALUE = 500;
inline int QUEEN_VALUE = 900;

// Piece-square tables; Black reads each mirrored.
inline int PAWN_PST[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    5, 10, 15, 20, 20, 15, 10, 5,
    4, 8, 12, 16, 16, 12, 8, 4,
    3, 6, 9, 14, 14, 9, 6, 3,
    2, 4, 6, 12, 12, 6, 4, 2,
    1, 2, 3, 10, 10, 3, 2, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
};
inline int KNIGHT_PST[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -10, 0, 5, 5, 5, 5, 0, -10,
    -10, 0, 5, 10, 10, 5, 0, -10,
    -10, 0, 5, 10, 10, 5, 0, -10,
    -10, 0, 5, 5, 5, 5, 0, -10,
    -10, 0, 0, 3, 3, 0, 0, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
};
inline int BISHOP_PST[64] = {
    -2, -2, -2, -2, -2, -2, -2, -2,
    -2, 8, 5, 5, 5, 5, 8, -2,
    -2, 3, 3, 5, 5, 3, 3, -2,
    -2, 2, 5, 4, 4, 5, 2, -2,
    -2, 2, 5, 4, 4, 5, 2, -2,
    -2, 3, 3, 5, 5, 3, 3, -2,
    -2, 8, 5, 5, 5, 5, 8, -2,
    -2, -2, -2, -2, -2, -2, -2, -2,
};
inline int KING_PST_MG[64] = {
    -55, -55, -89, -89, -89, -89, -55, -55,
    -34, -34, -55, -55, -55, -55, -34, -34,
    -21, -21, -34, -34, -34, -34, -21, -21,
    -13, -13, -21, -21, -21, -21, -13, -13,
    -8, -8, -13, -13, -13, -13, -8, -8,
    -5, -5, -8, -8, -8, -8, -5, -5,
    -3, -5, -6, -6, -6, -6, -5, -3,
    2, 14, 0, 0, 0, 9, 14, 2,
};
inline int KING_PST_EG[64] = {
    -5, -3, -1, 0, 0, -1, -3, -5,
    -3, 10, 10, 10, 10, 10, 10, -3,
    -1, 10, 25, 25, 25, 25, 10, -1,
    0, 10, 25, 30, 30, 25, 10, 0,
    0, 10, 25, 30, 30, 25, 10, 0,
    -1, 10, 25, 25, 25, 25, 10, -1,
    -3, 10, 10, 10, 10, 10, 10, -3,
    -5, -3, -1, 0, 0, -1, -3, -5,
};

// Closeness to the enemy king by king distance 0..8 (a piece is never at 0; 8 only toward a
// missing king). Pawns, knights, bishops, rooks and queens before the endgame; bishops in the
// opening have their own.
inline int PAWN_TROPISM[9] = {0, 15, 10, 7, 2, 0, 0, 0, 0};
inline int KNIGHT_TROPISM[9] = {0, 14, 9, 6, 1, 0, 0, 0, 0};
inline int SLIDER_TROPISM[9] = {0, 10, 6, 4, 2, 0, 0, 0, 0};
inline int QUEEN_TROPISM[9] = {0, 16, 12, 7, 2, 0, 0, 0, 0};
inline int BISHOP_TROPISM_OPENING[9] = {0, 12, 7, 5, 0, 0, 0, 0, 0};

// Mobility: each square a knight, bishop, rook or queen attacks that no own piece holds and no
// enemy pawn attacks.
inline int KNIGHT_MOBILITY[3] = {3, 4, 4};
inline int BISHOP_MOBILITY[3] = {3, 4, 4};
inline int ROOK_MOBILITY[3] = {1, 2, 4};
inline int QUEEN_MOBILITY[3] = {0, 1, 2};

// Attacks on the king before the endgame. Its zone is its square and the squares next to it; each
// knight, bishop, rook or queen that attacks the zone adds its units, and each square of the zone
// that the side attacks one more. With two attackers or more the units (up to 15) read KING_ATTACK.
inline int KNIGHT_ATTACK_UNITS = 2;
inline int BISHOP_ATTACK_UNITS = 2;
inline int ROOK_ATTACK_UNITS = 3;
inline int QUEEN_ATTACK_UNITS = 5;
inline int KING_ATTACK[16] = {0, 0, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 78, 91, 105, 120};

inline int IMBALANCE = 120;                 // the minor-piece and queen imbalance
inline int UNSTOPPABLE = 800;               // a passed pawn the enemy king cannot catch
inline int QUEEN_OUT_EARLY = -10;           // in the opening, a queen off d1 before the minor pieces

// Pawns: a weak pawn (no own pawn beside or behind it), an isolated one (instead), and what each
// loses more on a half-open file; doubled pawns, for each own pawn beside it on its file.
inline int WEAK_PAWN[3] = {-3, -5, -8};
inline int ISOLATED_PAWN[3] = {-5, -8, -13};
inline int WEAK_PAWN_OPEN_FILE[3] = {-3, -4, -3};
inline int ISOLATED_PAWN_OPEN_FILE[3] = {-8, -8, -8};
inline int DOUBLED_PAWN[3] = {-2, -2, -3};

// Passed pawns: the pawn table's value counted again this many times, a bonus, more unless the
// pawn is isolated, less without an own pawn on the file to its left, and on a rook file in the
// endgame; a connected passer per rank (and on the seventh beside one on the sixth or beyond).
inline int PASSED_PST_TIMES[3] = {2, 2, 3};
inline int PASSED_PAWN[3] = {5, 20, 30};
inline int PASSED_NOT_ISOLATED[3] = {10, 10, 12};
inline int PASSED_LEFT_FILE_EMPTY[3] = {0, -5, -7};
inline int PASSED_ROOK_FILE_PST_TIMES = 2;
inline int PASSED_ROOK_FILE = 12;
inline int CONNECTED_PASSER_RANK = 7;
inline int CONNECTED_PASSERS_SEVENTH = 50;

// Passed pawns past the opening (the opening row or slot is not read): a bonus by relative rank
// (1..8); for each rank beyond the second, the pawn loses this much when the square before it is
// taken, gains this much when no piece stands before it, and in the endgame gains this much for
// each king step between the enemy king and the square before it, and for each step of its own
// king's (a penalty).
inline int PASSED_RANK[3][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 5, 12, 25, 45, 0},
    {0, 0, 5, 12, 25, 45, 75, 0},
};
inline int PASSED_BLOCKED[3] = {0, -3, -5};
inline int PASSED_FREE_PATH[3] = {0, 2, 5};
inline int PASSER_ENEMY_KING = 4;
inline int PASSER_OWN_KING = -2;

// The kings in the middlegame: their terms give way to the endgame's king table and the passed
// pawns' king steps as the material of both sides (knights and bishops 1, rooks 2, queens 4)
// falls from the first value to the second.
inline int KING_TAPER_FULL = 20;
inline int KING_TAPER_EMPTY = 4;

// Both bishops, on squares of both colours.
inline int BISHOP_PAIR[3] = {20, 30, 45};

// Rooks: on the seventh rank, and a second one there beside the first; on a file without own
// pawns, more when the enemy has none there either, and a second one on the first's file.
inline int ROOK_SEVENTH[3] = {8, 8, 12};
inline int ROOKS_ON_SEVENTH[3] = {0, 10, 10};
inline int ROOK_HALF_OPEN = 5;
inline int ROOK_OPEN = 3;
inline int ROOKS_ON_FILE[3] = {10, 12, 10};

// The king before the endgame (the endgame slot is not read): castled long, short; moved from
// e1 without castling, and more with no own pawn on its file; on the d or e file; the pawn
// shield on its file and on each neighbour file (the value for a pawn right before the king,
// less by the same for every rank further, and the value with no pawn before it).
inline int CASTLED_LONG[3] = {12, 15, 0};
inline int CASTLED_SHORT[3] = {20, 25, 0};
inline int KING_MOVED[3] = {-15, -10, 0};
inline int KING_MOVED_OPEN_FILE[3] = {-10, -15, 0};
inline int KING_IN_CENTRE[3] = {-7, -10, 0};
inline int SHIELD_PAWN[3] = {7, 9, 0};
inline int SHIELD_MISSING[3] = {-14, -22, 0};
inline int SIDE_SHIELD_PAWN[3] = {4, 8, 0};
inline int SIDE_SHIELD_MISSING[3] = {-8, -16, 0};

// A d2 or e2 pawn that never moved with its square ahead taken; with the kings on different
// wings, the rear rank of the own pawns on the three files about the enemy king (a storm), and
// no enemy pawn on the own king's file or on each neighbour file.
inline int BLOCKED_CENTRE[3] = {-7, -5, -5};
inline int PAWN_STORM[3] = {1, 3, 3};
inline int KING_FILE_OPEN[3] = {-6, -8, -8};
inline int KING_SIDE_FILE_OPEN[3] = {-4, -6, -6};

// ---------------------------------------------------------------------------
// Suicide and giveaway (on top of the material of the variant's piece values)
// ---------------------------------------------------------------------------

// One table for every kind (kings read half of it).
inline int SUICIDE_PST[64] = {
    -20, -10, -10, -10, -10, -10, -10, -20,
    -10, 0, 3, 5, 5, 3, 0, -10,
    -10, 2, 15, 15, 15, 15, 2, -10,
    -10, 7, 15, 25, 25, 15, 7, -10,
    -10, 7, 15, 25, 25, 15, 7, -10,
    -10, 2, 15, 15, 15, 15, 2, -10,
    -10, 0, 3, 5, 5, 3, 0, -10,
    -20, -10, -10, -10, -10, -10, -10, -20,
};
inline int SUICIDE_EXPOSED_PAWN = 30;  // subtracted: a pawn that can be made to capture into a lone attacker
inline int SUICIDE_PAWN_FREE = 8;      // the square before the pawn is empty
inline int SUICIDE_WEAK_PAWN = -8;
inline int SUICIDE_ISOLATED_PAWN = -20;  // instead of weak
inline int SUICIDE_WEAK_OPEN_FILE = -5;
inline int SUICIDE_ISOLATED_OPEN_FILE = -13;
inline int SUICIDE_DOUBLED_PAWN = -15;   // for each other own pawn on the file
inline int SUICIDE_PASSED_RANK = 3;      // a passed pawn, by its rank ...
inline int SUICIDE_PASSED_PAWN = 24;     // ... and besides
inline int SUICIDE_PASSED_ROOK_FILE_RANK = 2;
inline int SUICIDE_PASSED_NOT_ISOLATED = 6;
inline int SUICIDE_PASSED_LEFT_FILE_EMPTY = -20;
// Each empty square a piece reaches (knight and king steps, rook and bishop rays; the queen both).
inline int SUICIDE_KNIGHT_MOBILITY = 4;
inline int SUICIDE_KING_MOBILITY = 4;
inline int SUICIDE_ROOK_MOBILITY = 4;
inline int SUICIDE_QUEEN_MOBILITY = 4;
inline int SUICIDE_BISHOP_MOBILITY = 4;

// ---------------------------------------------------------------------------
// Losers (on top of the material of the variant's piece values)
// ---------------------------------------------------------------------------

// One table for every kind (knights and kings count it twice; a king's only on a crowded board).
inline int LOSERS_PST[64] = {
    -20, -15, -15, -15, -15, -15, -15, -20,
    -15, 0, 3, 5, 5, 3, 0, -15,
    -15, 0, 15, 15, 15, 15, 0, -15,
    -15, 0, 15, 30, 30, 15, 0, -15,
    -15, 0, 15, 30, 30, 15, 0, -15,
    -15, 0, 15, 15, 15, 15, 0, -15,
    -15, 0, 3, 5, 5, 3, 0, -15,
    -20, -15, -15, -15, -15, -15, -15, -20,
};
inline int LOSERS_PAWN_RANK = 8;         // a pawn by its rank ...
inline int LOSERS_PAWN = -16;            // ... and besides, when neither weak nor isolated
inline int LOSERS_WEAK_PAWN = -24;       // instead
inline int LOSERS_ISOLATED_PAWN = -36;   // instead
inline int LOSERS_PAWN_FREE = 4;         // the square before the pawn is empty
inline int LOSERS_WEAK_OPEN_FILE = -5;
inline int LOSERS_ISOLATED_OPEN_FILE = -13;
inline int LOSERS_DOUBLED_PAWN = -8;     // for each other own pawn on the file
inline int LOSERS_PASSED_RANK = 10;      // a passed pawn, by its rank ...
inline int LOSERS_PASSED_PAWN = 5;       // ... and besides
inline int LOSERS_PASSED_SEVENTH = 50;
inline int LOSERS_PASSED_ROOK_FILE_RANK = 2;
inline int LOSERS_PASSED_NOT_ISOLATED = 24;
inline int LOSERS_PASSED_LEFT_FILE_EMPTY = -5;
inline int LOSERS_KNIGHT_MOBILITY = 4;
inline int LOSERS_KING_MOBILITY = 1;
inline int LOSERS_ROOK_MOBILITY = 4;
inline int LOSERS_QUEEN_MOBILITY = 2;    // for each of the rook and bishop rays
inline int LOSERS_BISHOP_MOBILITY = 4;
inline int LOSERS_NO_PAWNS = 200;        // a side whose pawns are all gone
