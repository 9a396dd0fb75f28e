// Placeholder until the loop lands.
int run_engine();
int run_engine() { return 0; }
