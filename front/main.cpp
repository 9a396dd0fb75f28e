// The program's entry: no arguments, straight into the engine.
int run_engine();
int main() { return run_engine(); }
