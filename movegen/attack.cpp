// Placeholder until the attack tests land.
#include "movegen.h"

int is_attacked(int, int) { return 0; }
int is_attacked_no_king(int, int) { return 0; }
int in_check() { return 0; }
int check_legal(const Move*, int, int) { return 1; }
int gives_check(const Move*, int) { return 0; }
int count_attackers(int, int) { return 0; }
