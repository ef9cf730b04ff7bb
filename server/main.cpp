// The dedicated server's console entry.
int main() { return 0; }
