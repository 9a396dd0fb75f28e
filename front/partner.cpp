// Bughouse partner talk: announcements, requests and the drop-threat check (not built yet: accepted quietly).
#include "front.h"
#include "loop.h"

// partner_command: a partner announcement.
void partner_command(const char*) {}

// ptell_command: a message relayed from the partner.
void ptell_command(const char*) {}

// drop_threat_check: warns the partner of drops that would hurt us; reset starts a new game.
void drop_threat_check(int) {}
