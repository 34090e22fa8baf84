// Entry point placeholder; the runner arrives next.
int main() { return 0; }
